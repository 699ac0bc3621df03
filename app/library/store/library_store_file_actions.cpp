// Saving the grade as a preset, moving photos to the trash, revealing photos
// and their saved edits, and backing the edits up.

#include "bridge/xmp_sidecar_writer.h"
#include "kit/future_result.h"
#include "library/library_formats.h"
#include "library/store/library_dialogs.h"
#include "library/store/library_store.h"
#include "library/store/photo_count.h"
#include "session/edit_session.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace vornel::library {

using kit::onResult;

namespace {

// Makes the new folder and copies the sidecar folder's contents into it:
// nothing on success, else the reason. An existing folder is not reused, so a
// backup never mixes with an earlier one.
std::optional<QString> copyEdits(const QString &source, const QString &destination) {
  if (::mkdir(QFile::encodeName(destination).constData(), 0777) != 0)
    return QString::fromLocal8Bit(std::strerror(errno));
  const QDir from(source);
  QDirIterator entries(source, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
  while (entries.hasNext()) {
    const QFileInfo entry(entries.next());
    const QString target = destination + QLatin1Char('/') + from.relativeFilePath(entry.filePath());
    if (entry.isDir()) {
      if (!QDir().mkpath(target)) return QStringLiteral("Couldn’t create %1").arg(target);
      continue;
    }
    QFile file(entry.filePath());
    if (!file.copy(target)) return file.errorString();
  }
  return std::nullopt;
}

QString plural(qsizetype count) { return count == 1 ? QString() : QStringLiteral("s"); }

QString trashTitle(const QList<LibraryPhoto> &photos) {
  if (photos.size() == 1) return QStringLiteral("Move “%1” to the Trash?").arg(photos.first().filename);
  return QStringLiteral("Move %1 photos to the Trash?").arg(photos.size());
}

// The photo to show once the open one is trashed: the next one left in the
// navigation order, else the nearest earlier one.
std::optional<LibraryPhoto> replacementFor(const QString &openPath, const QList<LibraryPhoto> &order,
                                           const QSet<QString> &leaving) {
  const auto open = std::find_if(order.cbegin(), order.cend(), [&](const LibraryPhoto &p) { return p.id == openPath; });
  if (open == order.cend()) return std::nullopt;
  const auto staying = [&](const LibraryPhoto &p) { return !leaving.contains(p.id); };
  if (const auto next = std::find_if(open + 1, order.cend(), staying); next != order.cend()) return *next;
  for (auto earlier = open; earlier != order.cbegin();) {
    --earlier;
    if (staying(*earlier)) return *earlier;
  }
  return std::nullopt;
}

}  // namespace

void LibraryStore::promptSaveCurrentAsPreset() {
  if (!session_->photoId() || !dialogs_) return;
  const bridge::EditDoc doc = session_->doc();
  const bool named = !doc.selectedPreset.isEmpty() && doc.selectedPreset != bridge::noPresetName;
  const std::optional<QString> name = dialogs_->askName(
      QStringLiteral("Save as Preset"), QStringLiteral("Add the current grade to My Presets — reuse it on any photo."),
      named ? doc.selectedPreset : QStringLiteral("My Preset"), QSize(220, 24));
  if (!name) return;
  const presets::PresetAsset saved =
      presetStore_.save(*name, doc.recipe, doc.curves, presets::PresetProvenance::User, std::nullopt);
  setStatus(QStringLiteral("Saved preset “%1” to My Presets").arg(saved.name), kit::ToastKind::Success);
}

std::optional<LibraryPhoto> LibraryStore::contextLibraryPhoto(const std::optional<QString> &path) const {
  const std::optional<QString> wanted = path ? path : contextPhotoPath();
  if (!wanted) return std::nullopt;
  for (const LibraryPhoto &photo : folders_->photos())
    if (photo.id == *wanted) return photo;
  const QFileInfo file(*wanted);
  LibraryPhoto::Descriptor descriptor;
  descriptor.primary = QUrl::fromLocalFile(*wanted);
  descriptor.isRaw = LibraryFormats::isRaw(file.suffix().toLower());
  const QString xmp = file.dir().filePath(file.completeBaseName() + QStringLiteral(".xmp"));
  if (descriptor.isRaw && QFileInfo::exists(xmp)) descriptor.sidecar = QUrl::fromLocalFile(xmp);
  return LibraryPhoto::load(descriptor);
}

QList<LibraryPhoto> LibraryStore::deletionTargets() const {
  const QList<LibraryPhoto> selected = selectedGridPhotos();
  if (selected.size() > 1) return selected;
  if (const std::optional<LibraryPhoto> photo = contextLibraryPhoto()) return {*photo};
  return {};
}

qsizetype LibraryStore::rejectedPhotoCount() const {
  const QList<LibraryPhoto> photos = folders_->photos();
  return std::count_if(photos.cbegin(), photos.cend(),
                       [this](const LibraryPhoto &p) { return cullStore_.state(p.id).flag == CullFlag::reject; });
}

void LibraryStore::deleteContextPhotos() {
  const QList<LibraryPhoto> targets = deletionTargets();
  if (!targets.isEmpty()) trashAfterConfirm(targets, trashTitle(targets));
}

void LibraryStore::deletePhotos(const QSet<QString> &paths) {
  QList<LibraryPhoto> photos;
  for (const QString &path : paths)
    if (const std::optional<LibraryPhoto> photo = contextLibraryPhoto(path)) photos.append(*photo);
  if (!photos.isEmpty()) trashAfterConfirm(photos, trashTitle(photos));
}

void LibraryStore::deleteRejectedPhotos() {
  QList<LibraryPhoto> rejected;
  for (const LibraryPhoto &photo : folders_->photos())
    if (cullStore_.state(photo.id).flag == CullFlag::reject) rejected.append(photo);
  if (rejected.isEmpty()) {
    setStatus(QStringLiteral("No rejected photos to delete"), kit::ToastKind::Warning);
    return;
  }
  trashAfterConfirm(
      rejected,
      QStringLiteral("Move %1 rejected photo%2 to the Trash?").arg(rejected.size()).arg(plural(rejected.size())));
}

void LibraryStore::trashAfterConfirm(const QList<LibraryPhoto> &photos, const QString &title) {
  const QString informative = QStringLiteral(
                                  "The file%1 move to the file manager’s Trash. Your saved edits stay in "
                                  "Vornel and return if you put the file back.")
                                  .arg(plural(photos.size()));
  if (!dialogs_ || !dialogs_->confirmTrash(title, informative)) return;

  QSet<QString> leaving;
  for (const LibraryPhoto &photo : photos) leaving.insert(photo.id);
  const std::optional<QString> openPath = session_->photoPath();
  const bool openLeaves = openPath && leaving.contains(*openPath);
  const std::optional<LibraryPhoto> replacement =
      openLeaves ? replacementFor(*openPath, navigationPhotos(), leaving) : std::nullopt;

  qsizetype moved = 0;
  for (const LibraryPhoto &photo : photos) {
    // Only the photo file itself: a RAW file's JPEG and XMP companions and
    // the saved edits stay where they are.
    QFile file(photo.url.toLocalFile());
    if (!file.moveToTrash()) {
      setStatus(QStringLiteral("Couldn’t trash %1: %2").arg(photo.filename, file.errorString()),
                kit::ToastKind::Failure);
      continue;
    }
    ++moved;
    QSet<QString> selection = gridSelections_;
    selection.remove(photo.id);
    setGridSelections(selection);
    if (gridSelection_ == photo.id) setGridSelection(std::nullopt);
  }

  if (openLeaves) {
    if (replacement) {
      openFile(replacement->url);
    } else {
      setModule(shell::WorkspaceModule::Library);
    }
  }
  if (moved > 0)
    setStatus(QStringLiteral("Moved ") + photoCount(moved) + QStringLiteral(" to Trash"), kit::ToastKind::Success);
}

void LibraryStore::revealInFinder(const QString &path) {
  if (QFileInfo::exists(path)) {
    revealFile(path);
  } else {
    setStatus(QStringLiteral("Couldn’t find ") + QFileInfo(path).fileName(), kit::ToastKind::Failure);
  }
}

void LibraryStore::revealContextInFinder() {
  if (const std::optional<QString> path = contextPhotoPath()) revealInFinder(*path);
}

void LibraryStore::revealEditsInFinder(const QString &path) {
  recipeStore_.flush();
  const QString sidecar = recipeStore_.fileURL(path).toLocalFile();
  if (QFileInfo::exists(sidecar)) {
    revealFile(sidecar);
  } else {
    setStatus(QStringLiteral("No saved edits yet for this photo"), kit::ToastKind::Warning);
  }
}

void LibraryStore::revealEditsInFinder() {
  if (const std::optional<QString> path = contextPhotoPath()) revealEditsInFinder(*path);
}

void LibraryStore::backUpEdits() {
  recipeStore_.flush();
  const QString source = recipeStore_.storageDirectory();
  if (!QFileInfo(source).isDir()) {
    setStatus(QStringLiteral("No saved edits yet to back up"), kit::ToastKind::Warning);
    return;
  }
  if (!dialogs_) return;
  const std::optional<QString> folder = dialogs_->chooseFolder(
      QStringLiteral("Choose a folder to copy your saved edits into."), QStringLiteral("Back Up"));
  if (!folder || folder->isEmpty()) return;

  const QString stamp = clock_().toUTC().toString(Qt::ISODate).replace(QLatin1Char(':'), QLatin1Char('-'));
  const QString name = QStringLiteral("Vornel Edits Backup ") + stamp;
  const QString destination = QDir(*folder).filePath(name);
  setStatus(QStringLiteral("Backing up edits…"), std::nullopt);
  onResult(this, QtConcurrent::run(copyEdits, source, destination), [this, name](const std::optional<QString> &error) {
    if (error) {
      setStatus(QStringLiteral("Back up failed: ") + *error, kit::ToastKind::Failure);
    } else {
      setStatus(QStringLiteral("Backed up edits → ") + name, kit::ToastKind::Success);
    }
  });
}

void LibraryStore::saveMetadataToFile(const QString &path) {
  const std::optional<LibraryPhoto> photo = contextLibraryPhoto(path);
  if (!photo) return;
  recipeStore_.flush();
  metadataSaves_.insert(photo->id);
  cullWriter_.enqueue(cullStore_.state(photo->id), *photo);
}

void LibraryStore::saveMetadataToFile() {
  if (const std::optional<QString> path = contextPhotoPath()) saveMetadataToFile(*path);
}

void LibraryStore::readMetadataFromFile(const QString &path) {
  const std::optional<LibraryPhoto> photo = contextLibraryPhoto(path);
  if (!photo) return;
  onResult(this, QtConcurrent::run(&bridge::XmpSidecarWriter::tryReadCullState, *photo),
           [this, photo = *photo](const std::optional<PhotoCullState> &state) {
             // A file that could not be read says nothing about its marks:
             // clearing them would lose the ones the library holds.
             if (!state) {
               setStatus(QStringLiteral("Couldn’t read metadata for ") + photo.filename +
                             QStringLiteral(" — check Vornel has access to its folder"),
                         kit::ToastKind::Failure);
               return;
             }
             cullStore_.set(*state, photo.id);
             setStatus(QStringLiteral("Read metadata ← ") + photo.filename, kit::ToastKind::Success);
           });
}

void LibraryStore::readMetadataFromFile() {
  if (const std::optional<QString> path = contextPhotoPath()) readMetadataFromFile(*path);
}

}  // namespace vornel::library
