// Starting, queueing, running and ending exports.

#include "export/controller/export_controller.h"

#include "export/export_naming.h"
#include "export/photo_export.h"
#include "kit/future_result.h"

#include <QDir>
#include <QFileInfo>

namespace vornel::exporting {

using library::LibraryPhoto;

namespace {

const QString queuedText = QStringLiteral("Export queued — will start when the current export finishes");

QString pathOf(const LibraryPhoto &photo) { return photo.url.toLocalFile(); }
QString fileNameOf(const LibraryPhoto &photo) { return QFileInfo(pathOf(photo)).fileName(); }

// The files a batch must never write over: its photos and the open photo,
// known by their resolved paths so that another spelling still matches.
QSet<QString> resolvedPaths(const QList<LibraryPhoto> &photos, const std::optional<OpenPhoto> &open) {
  // The set holds canonical paths, and canonicalFilePath is empty for a file that does not exist,
  // so a missing photo adds no entry. The open photo is added even when it is not part of the
  // batch.
  QSet<QString> paths;
  const auto add = [&](const QString &path) {
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (!resolved.isEmpty()) paths.insert(resolved);
  };
  for (const LibraryPhoto &photo : photos) add(pathOf(photo));
  if (open) add(open->path);
  return paths;
}

}  // namespace

// State of one batch, shared through a shared_ptr by the callbacks that carry the run from photo
// to photo. The options are a copy taken at the start, so a later change in the sheet does not
// reach photos still waiting. `next` moves on when a photo is taken up and the three counters when
// it is settled, so their sum trails `next` by one while a photo is exporting.
struct ExportController::BatchRun {
  QList<LibraryPhoto> photos;
  QString folder;
  ExportOptionsM options;
  QSet<QString> taken{};
  QSet<QString> photoFiles{};
  qint64 next = 0;
  qint64 exported = 0;
  qint64 skipped = 0;
  qint64 failed = 0;
  // The first photo that failed and why, said with the summary.
  std::optional<QString> firstFailure{};
};

// Zero counts other than the exported one are left out: 3 exported, 1 skipped, 0 failed and a
// cancel read "Exported 3 photos · 1 skipped · cancelled".
QString batchSummary(qint64 exported, qint64 skipped, qint64 failed, bool cancelled) {
  QStringList parts{QStringLiteral("Exported %1 photo%2").arg(exported).arg(exported == 1 ? "" : "s")};
  if (skipped > 0) parts.append(QStringLiteral("%1 skipped").arg(skipped));
  if (failed > 0) parts.append(QStringLiteral("%1 failed").arg(failed));
  if (cancelled) parts.append(QStringLiteral("cancelled"));
  return parts.join(QStringLiteral(" · "));
}

// There is one slot, so a second request made during the same export replaces the first. The
// status line is set without a toast.
void ExportController::queue(std::function<void(ExportController &)> start) {
  queuedStart_ = std::move(start);
  if (ExportLibrary *owner = library()) owner->setStatus(queuedText, std::nullopt);
}

void ExportController::startSingleExport() {
  ExportLibrary *owner = library();
  if (!owner) return;
  const auto open = owner->openPhoto();
  if (!open) return;
  // The wait comes before the dialog, so the user is asked for a file when the export can really
  // begin. The queued start runs this whole method again and so takes the photo open, and the
  // options set, at that later time.
  if (isExporting_) {
    queue([](ExportController &controller) { controller.startSingleExport(); });
    return;
  }
  if (!dialogs_) return;
  const QString stem = ExportNaming::stem(open->name);
  const QString suggested = ExportNaming::filename(stem.isEmpty() ? QStringLiteral("export") : stem, options_.suffix,
                                                   options_.fileExtension());
  const auto target = dialogs_->chooseSaveFile(suggested, options_.nameFilter(), options_.fileExtension());
  // Nothing has been changed up to here, so a cancelled dialog leaves the controller as it was.
  if (!target || target->isEmpty()) return;

  // Set before the export is asked for, so that another start queues from now on; `finish` clears
  // it.
  assign(isExporting_, true);
  assign(cancelRequested_, false);
  assign(progress_, std::optional<Progress>(Progress{0, 1, QFileInfo(*target).fileName()}));
  kit::onAnswer(this, owner->exportOpenPhoto(*target, options_),
                [this, target = *target](const ExportFailure &failure) {
                  if (failure)
                    finish(std::nullopt, QStringLiteral("Export failed: ") + *failure, true);
                  else
                    finish(target, QStringLiteral("Exported → ") + QFileInfo(target).fileName(), false);
                });
}

void ExportController::startBatchExport() {
  if (presentation_.kind != Presentation::Kind::Batch || !library()) return;
  startBatch(presentation_.photos);
}

void ExportController::startBatch(const QList<LibraryPhoto> &photos) {
  if (photos.isEmpty()) return;
  if (isExporting_) {
    // The photo list is captured by value and stays what it was when queued, while the folder and
    // the options are taken when the batch starts.
    queue([photos](ExportController &controller) { controller.startBatchExport(photos); });
    return;
  }
  startBatchExport(photos);
}

// Does not look at `isExporting_` itself: `startBatch` checks it, and `finish` clears it before it
// runs a queued start. A new caller has to make the same check.
void ExportController::startBatchExport(const QList<LibraryPhoto> &photos) {
  ExportLibrary *owner = library();
  if (!owner || !dialogs_) return;
  const qint64 count = photos.size();
  const QString message =
      QStringLiteral("Choose a folder for %1 exported photo%2").arg(count).arg(count == 1 ? "" : "s");
  const auto folder = dialogs_->chooseFolder(message, QStringLiteral("Export Here"));
  if (!folder || folder->isEmpty()) return;

  assign(isExporting_, true);
  assign(cancelRequested_, false);
  assign(progress_, std::optional<Progress>(Progress{0, count, {}}));
  // The open photo's pending edit is committed before the sidecar store is flushed, and both
  // happen before `exportClosedPhoto` loads the first recipe.
  const auto open = owner->openPhoto();
  if (open) owner->commitOpenPhoto(QStringLiteral("Edit"));
  owner->recipeStore().flush();

  auto run = std::make_shared<BatchRun>(BatchRun{photos, *folder, options_});
  run->photoFiles = resolvedPaths(photos, open);
  // Later, on the GUI thread: the dialog has closed and the status has shown.
  QMetaObject::invokeMethod(
      this, [this, run] { runNextPhoto(run); }, Qt::QueuedConnection);
}

// Takes up one photo at a time: the export's answer reaches `photoDone`, which calls back here for
// the next one.
void ExportController::runNextPhoto(std::shared_ptr<BatchRun> run) {
  // Photos the clash policy skips are counted here, one after another; the
  // first photo to export leaves the loop until its export answers.
  for (;;) {
    ExportLibrary *owner = library();
    // A cancel is noticed between photos, so an export already under way runs to its end and is
    // counted.
    if (!owner || cancelRequested_ || run->next >= run->photos.size()) {
      finishBatch(run);
      return;
    }
    const LibraryPhoto photo = run->photos[run->next];
    // Published before `next` moves on, so the number counts the photos already dealt with: for
    // the third of 12 it is 2.
    assign(progress_, std::optional<Progress>(Progress{run->next, run->photos.size(), fileNameOf(photo)}));
    ++run->next;

    const QString path = pathOf(photo);
    const auto target = ExportNaming::resolve(
        run->folder, ExportNaming::stem(path), run->options.suffix, run->options.fileExtension(),
        run->options.collision, run->taken, [](const QString &candidate) { return QFileInfo::exists(candidate); },
        [&](const QString &candidate) {
          // A candidate that does not exist yet resolves to an empty path and cannot be one of the
          // photos. One that reaches a photo through a symbolic link resolves to that photo's own
          // path and is caught.
          const QString resolved = QFileInfo(candidate).canonicalFilePath();
          return !resolved.isEmpty() && run->photoFiles.contains(resolved);
        });
    if (!target) {
      ++run->skipped;
      continue;
    }

    // Asked again for each photo, because another one may have been opened since the run began.
    const auto open = owner->openPhoto();
    if (open && open->path == path) {
      // The open photo is exported from its current document; it keeps the
      // batch's format so that its file holds what its name says.
      kit::onAnswer(
          this, owner->exportOpenPhoto(*target, run->options),
          [this, run, name = fileNameOf(photo)](const ExportFailure &failure) { photoDone(run, name, failure); });
    } else {
      exportClosedPhoto(run, photo, *target);
    }
    return;
  }
}

void ExportController::exportClosedPhoto(std::shared_ptr<BatchRun> run, const LibraryPhoto &photo,
                                         const QString &target) {
  // `runNextPhoto` has checked the library just before this call, so the pointer is used without a
  // check here.
  ExportLibrary *owner = library();
  const QString path = pathOf(photo);
  // Read before the file is opened and captured by value, so the export uses the recipe as it
  // stood now, or the default when `editDocOr` finds none.
  const bridge::EditDoc doc = bridge::editDocOr(owner->recipeStore().load(path), owner->defaultRecipe());
  bridge::GradingEngine &engine = owner->engine();

  kit::onAnswer(this, engine.open(path),
                [this, run, photo, target, doc, &engine](bridge::EngineResult<bridge::PhotoMeta> meta) {
                  // A photo that cannot be opened counts as failed and the run goes on; there is
                  // nothing to close.
                  if (!meta) {
                    photoDone(run, fileNameOf(photo), meta.error().description());
                    return;
                  }
                  // Copied out because `meta` is gone by the time the inner callback runs.
                  const QString id = meta->id;
                  kit::onAnswer(this,
                                exportWithMetadata(engine, exportRequest(id, doc, photo.isRaw, target, run->options),
                                                   pathOf(photo), run->options),
                                [this, run, id, &engine, name = fileNameOf(photo)](const ExportFailure &failure) {
                                  // The photo was opened only for this export; a failed close changes nothing.
                                  engine.closePhoto(id);
                                  // Comes after the close is requested, since `photoDone` may go
                                  // on to open the next photo.
                                  photoDone(run, name, failure);
                                });
                });
}

// Settles one photo as failed or exported and continues the run. The first failure is kept as
// "name: reason"; later ones show up in the count alone.
void ExportController::photoDone(std::shared_ptr<BatchRun> run, const QString &name, const ExportFailure &failure) {
  ++(failure ? run->failed : run->exported);
  if (failure && !run->firstFailure) run->firstFailure = name + QStringLiteral(": ") + *failure;
  runNextPhoto(run);
}

void ExportController::finishBatch(std::shared_ptr<BatchRun> run) {
  // A cancel that came while the last photo was exporting still counts.
  const bool cancelled = cancelRequested_;
  const qint64 total = run->photos.size();
  assign(progress_, std::optional<Progress>(Progress{run->exported + run->skipped + run->failed, total, {}}));
  QString summary = batchSummary(run->exported, run->skipped, run->failed, cancelled);
  if (run->firstFailure) summary += QStringLiteral(" — ") + *run->firstFailure;
  // The folder becomes the last export path if at least one file was written. Skipped photos alone
  // do not make the outcome a warning.
  finish(run->exported > 0 ? std::optional<QString>(run->folder) : std::nullopt, summary, run->failed > 0 || cancelled);
}

// Single exports and batches both end here. Without a path, `lastExportPath_` keeps its earlier
// value.
void ExportController::finish(const std::optional<QString> &path, const QString &summary, bool failedOrCancelled) {
  assign(isExporting_, false);
  assign(progress_, std::optional<Progress>());
  assign(cancelRequested_, false);
  if (path) assign(lastExportPath_, path);
  assign(summary_, std::optional<QString>(summary));
  // The kind follows the outcome, not the words: a file named "failed_shots"
  // is still a success.
  const kit::ToastKind kind = failedOrCancelled ? kit::ToastKind::Warning : kit::ToastKind::Celebratory;
  if (ExportLibrary *owner = library()) owner->setStatus(summary, kind);
  // Runs last, with `isExporting_` already cleared; otherwise the start would find an export
  // running and queue itself again. The slot is emptied before the call, so the start runs once
  // and may itself queue another.
  if (auto start = std::exchange(queuedStart_, {})) start(*this);
}

}  // namespace vornel::exporting
