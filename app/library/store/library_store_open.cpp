#include "library/store/library_store.h"

#include "kit/future_result.h"
#include "library/library_formats.h"
#include "library/recent_items_store.h"
#include "library/store/photo_open_panel.h"
#include "library/thumbnail_provider.h"
#include "session/answer_on.h"
#include "session/edit_session.h"

#include <QDir>
#include <QFileInfo>

namespace vornel::library {

using kit::onResult;

namespace {

QString cleanPath(const QUrl &url) { return QDir::cleanPath(url.toLocalFile()); }

bool isRawPhoto(const LibraryPhoto &photo) {
  return photo.isRaw || LibraryFormats::isRaw(QFileInfo(photo.url.path()).suffix());
}

}  // namespace

void LibraryStore::openFile(const QUrl &url) {
  const QString path = cleanPath(url);
  // A name typed into the open panel or handed over on the command line
  // skips the format filter; the engine's decoders would take some other
  // formats, but only as a preview, not as the photo.
  const QFileInfo info(path);
  const QString ext = info.suffix();
  if (!LibraryFormats::isSupported(ext)) {
    refuseUnsupported(info);
    return;
  }
  const QUrl file = QUrl::fromLocalFile(path);
  setModule(shell::WorkspaceModule::Develop);
  setTransient(QStringLiteral("Opening…"));
  recentItems_->record(file);
  if (session_->photoId()) {
    session_->commit(QStringLiteral("Edit"));
    assign(previousDevelopDoc_, std::optional<bridge::EditDoc>(session_->doc()),
           &LibraryStore::previousDevelopDocChanged);
  }
  // Every pending sidecar of the photo that was open is on disk before
  // another one opens.
  recipeStore_.flush();
  agent_.dismissIfDone();
  const bool isRaw = LibraryFormats::isRaw(ext);
  const int generation = session_->beginOpen(path);
  if (isRaw) showOpeningPreview(file, generation);
  session::answerOn(this, engine_->open(path),
                    [this, generation, path](bridge::EngineResult<bridge::PhotoMeta> answer) {
                      finishOpen(generation, path, std::move(answer));
                    });
}

void LibraryStore::showOpeningPreview(const QUrl &file, int generation) {
  onResult(this, thumbnails_.thumbnail(file, openingPreviewPixels, ThumbnailPriority::opening),
           [this, generation](const QImage &image) {
             // Once the photo is loaded its own frames take over.
             if (image.isNull() || !session_->isCurrentOpen(generation) || !session_->pendingPhotoPath()) return;
             session_->setOpeningPreview(image, generation);
           });
}

void LibraryStore::finishOpen(int generation, const QString &path, bridge::EngineResult<bridge::PhotoMeta> answer) {
  const bool current = session_->isCurrentOpen(generation);
  if (!answer) {
    if (!current) return;
    session_->failOpen(generation);
    setStatus(QStringLiteral("Open failed: ") + answer.error().description(), kit::ToastKind::Failure);
    return;
  }
  if (!current) {
    // A newer open made this one stale: nothing shows it, so the engine lets
    // go of it now rather than holding its image for the rest of the run.
    const QString &id = answer->id;
    if (id != session_->photoId() && id != session_->referencePhotoId()) engine_->closePhoto(id);
    return;
  }
  session_->finalizeEditingSession();
  session_->loadPhoto(*answer, path, LibraryPhoto::stampDateText(QUrl::fromLocalFile(path)));
  selectOnly(path);
  preheatAdjacentRawPreviews(path);
  statusClear_.stop();
  assign(statusMessage_, QString(), &LibraryStore::statusMessageChanged);
}

void LibraryStore::preheatAdjacentRawPreviews(const QString &path) {
  const QList<LibraryPhoto> photos = navigationPhotos();
  qsizetype at = -1;
  for (qsizetype i = 0; i < photos.size() && at < 0; ++i) {
    if (photos[i].id == path) at = i;
  }
  if (at < 0) return;
  QList<QUrl> files;
  for (const qsizetype offset : {-2, -1, 1, 2}) {
    const qsizetype i = at + offset;
    if (i >= 0 && i < photos.size() && isRawPhoto(photos[i])) files.append(photos[i].url);
  }
  // One after the other, so the neighbours never crowd out the grid's own
  // requests; the provider's cache keeps what they bring.
  auto next = std::make_shared<std::function<void(qsizetype)>>();
  *next = [this, files, weakNext = std::weak_ptr(next)](qsizetype i) {
    if (i >= files.size()) return;
    onResult(this, thumbnails_.thumbnail(files[i], openingPreviewPixels, ThumbnailPriority::prefetch),
             [i, keep = weakNext.lock()](const QImage &) { (*keep)(i + 1); });
  };
  (*next)(0);
}

void LibraryStore::openInDevelop(const QString &path) {
  if (QFileInfo::exists(path)) {
    openFile(QUrl::fromLocalFile(path));
    return;
  }
  setStatus(QStringLiteral("Couldn’t find ") + QFileInfo(path).fileName(), kit::ToastKind::Failure);
}

void LibraryStore::openAdjacent(int offset) {
  const QList<LibraryPhoto> photos = navigationPhotos();
  if (photos.isEmpty()) return;
  if (const std::optional<QString> &open = session_->photoPath()) {
    for (qsizetype i = 0; i < photos.size(); ++i) {
      if (photos[i].id != *open) continue;
      const qsizetype target = i + offset;
      if (target >= 0 && target < photos.size()) openFile(photos[target].url);
      return;
    }
  }
  openFile(photos.first().url);
}

void LibraryStore::developContextPhoto() {
  const std::optional<QString> target = contextPhotoPath();
  if (target && target != session_->photoPath()) {
    openInDevelop(*target);
  } else if (session_->photoId()) {
    setModule(shell::WorkspaceModule::Develop);
  }
}

bool LibraryStore::canDevelopContextPhoto() const {
  return contextPhotoPath().has_value() || session_->photoId().has_value();
}

void LibraryStore::openPhoto() {
  if (!openPanel_) return;
  if (const std::optional<QUrl> chosen = openPanel_->choosePhoto()) openFile(*chosen);
}

void LibraryStore::openRecent(const QUrl &url) {
  if (const std::optional<QUrl> resolved = recentItems_->beginAccess(url)) {
    handleDrop({*resolved});
    return;
  }
  setStatus(QStringLiteral("Vornel lost access to ") + QFileInfo(url.path()).fileName() +
                QStringLiteral(" — reselect it to restore access"),
            kit::ToastKind::Failure);
}

}  // namespace vornel::library
