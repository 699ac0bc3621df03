/*
 * Carries out the commands that touch files: saving a preset, trashing, revealing, backing up
 * edits, exchanging marks with a photo's file, and taking drops. Photo commands turn a path into a
 * LibraryPhoto through contextLibraryPhoto, and the delete commands all end in trashAfterConfirm.
 * Commands that look at sidecar files on disk flush the recipe store first, since its saves are
 * delayed. The backup and the metadata read run through QtConcurrent and report in an onResult
 * callback, while a metadata save is only queued with the cull writer. Outcomes are told through
 * the store's status.
 */
#include "library/store/file_actions.h"

#include "kit/file_reading_pool.h"
#include "document/recipe_sidecar_store.h"
#include "files/file_contents.h"
#include "kit/future_result.h"
#include "library/cull_store.h"
#include "library/file_revealing.h"
#include "library/folder_model.h"
#include "photos/library_formats.h"
#include "library/store/cull_writer.h"
#include "library/store/grid_state.h"
#include "library/store/library_dialogs.h"
#include "library/store/library_store.h"
#include "library/store/photo_count.h"
#include "presets/preset_store.h"
#include "session/edit_session.h"
#include "basics/app_defaults.h"
#include "basics/workspace_module.h"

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

// Makes the new folder and copies the sidecar folder's contents into it,
// each file like its original (owner, permissions, extended attributes,
// times): nothing on success, else the reason. An existing folder is not reused, so a
// backup never mixes with an earlier one.
std::optional<QString> copyEdits(const QString &source, const QString &destination) {
  // mkdir tests for the name and creates it in one step: an existing folder fails with EEXIST,
  // where mkpath would report success. It makes one level only, so the parent has to exist.
  if (::mkdir(QFile::encodeName(destination).constData(), 0777) != 0)
    return QString::fromLocal8Bit(std::strerror(errno));
  const QDir from(source);
  QDirIterator entries(source, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
  while (entries.hasNext()) {
    const QFileInfo entry(entries.next());
    // The path below the source is kept: with source /s and destination /d, the entry /s/a/b
    // becomes /d/a/b.
    const QString target = destination + QLatin1Char('/') + from.relativeFilePath(entry.filePath());
    if (entry.isDir()) {
      if (!QDir().mkpath(target)) return QStringLiteral("Couldn’t create %1").arg(target);
      continue;
    }
    // A pipe or socket among the edits is no edit.
    if (!entry.isFile()) continue;
    QString failure;
    // The first failure ends the copy with its reason; what was copied before it stays in the
    // destination.
    if (!bridge::copyFileAlike(entry.filePath(), target, &failure)) return failure;
  }
  return std::nullopt;
}

// Only 1 is singular, so a count of 0 also gets the s.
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
  // The open photo may be missing from the order, for instance when a filter hides it; with no
  // place to search from, there is no replacement.
  if (open == order.cend()) return std::nullopt;
  const auto staying = [&](const LibraryPhoto &p) { return !leaving.contains(p.id); };
  // With the order A B C D and B open, trashing B and C gives D, while trashing B, C and D gives
  // A. When B is the last photo the range is empty, which the search handles.
  if (const auto next = std::find_if(open + 1, order.cend(), staying); next != order.cend()) return *next;
  // Steps back before reading, so the open photo itself is not tested and the first photo still
  // is.
  for (auto earlier = open; earlier != order.cbegin();) {
    --earlier;
    if (staying(*earlier)) return *earlier;
  }
  return std::nullopt;
}

}  // namespace

// The revealer and the dialogs may be null, and their uses check for it. An empty clock is
// replaced by the current UTC time, so backUpEdits can call it without a check.
FileActions::FileActions(LibraryStore &store, GridState &grid, std::shared_ptr<FileRevealing> revealer,
                         std::shared_ptr<LibraryDialogs> dialogs, std::function<QDateTime()> clock)
    : store_(store),
      grid_(grid),
      revealer_(std::move(revealer)),
      dialogs_(std::move(dialogs)),
      clock_(clock ? std::move(clock) : [] { return QDateTime::currentDateTimeUtc(); }) {}

void FileActions::promptSaveCurrentAsPreset() {
  if (!store_.session().photoId() || !dialogs_ || store_.refuseWhileOpening()) return;
  // A copy taken before the dialog opens, so the preset gets the grade as it was when the command
  // was given.
  const bridge::EditDoc doc = store_.session().editDoc();
  // The photo's selected preset is offered as the name unless it is empty or the placeholder for
  // no preset.
  const bool named = !doc.selectedPreset.isEmpty() && doc.selectedPreset != bridge::noPresetName;
  const std::optional<QString> name = dialogs_->askName(
      QStringLiteral("Save as Preset"), QStringLiteral("Add the current grade to My Presets — reuse it on any photo."),
      named ? doc.selectedPreset : QStringLiteral("My Preset"), QSize(220, 24));
  if (!name) return;
  const presets::PresetAsset saved =
      store_.presetStore().save(*name, doc.recipe, doc.curves, presets::PresetProvenance::User, std::nullopt);
  // Names the preset by what the store returned, not by what was typed.
  store_.setStatus(QStringLiteral("Saved preset “%1” to My Presets").arg(saved.name), kit::ToastKind::Success);
}

// Without a path the store's context photo is meant; with neither, the result is empty and the
// callers do nothing.
std::optional<LibraryPhoto> FileActions::contextLibraryPhoto(const std::optional<QString> &path) const {
  const std::optional<QString> wanted = path ? path : store_.contextPhotoPath();
  if (!wanted) return std::nullopt;
  for (const LibraryPhoto &photo : store_.folders().photos())
    if (photo.id == *wanted) return photo;
  // A photo outside the listed folders, such as one opened directly, is described from its file
  // instead.
  return LibraryPhoto::ofFile(*wanted);
}

QList<LibraryPhoto> FileActions::deletionTargets() const {
  const QList<LibraryPhoto> selected = grid_.selectedPhotos();
  // Only a selection of two or more counts as a group. A single selected photo gives way to the
  // context photo, which may be a different one.
  if (selected.size() > 1) return selected;
  if (const std::optional<LibraryPhoto> photo = contextLibraryPhoto()) return {*photo};
  return {};
}

qsizetype FileActions::rejectedPhotoCount() const {
  const QList<LibraryPhoto> photos = store_.folders().photos();
  return std::count_if(photos.cbegin(), photos.cend(), [this](const LibraryPhoto &p) {
    return store_.cullStore().state(p.id).flag == CullFlag::reject;
  });
}

void FileActions::deleteContextPhotos() {
  const QList<LibraryPhoto> targets = deletionTargets();
  if (!targets.isEmpty()) trashAfterConfirm(targets, trashTitle(targets));
}

void FileActions::deletePhotos(const QSet<QString> &paths) {
  QList<LibraryPhoto> photos;
  for (const QString &path : paths)
    if (const std::optional<LibraryPhoto> photo = contextLibraryPhoto(path)) photos.append(*photo);
  if (!photos.isEmpty()) trashAfterConfirm(photos, trashTitle(photos));
}

void FileActions::deleteRejectedPhotos() {
  QList<LibraryPhoto> rejected;
  // Goes through the folder list and not the navigation order, so rejected photos that a grid
  // filter hides are included, in line with rejectedPhotoCount.
  for (const LibraryPhoto &photo : store_.folders().photos())
    if (store_.cullStore().state(photo.id).flag == CullFlag::reject) rejected.append(photo);
  if (rejected.isEmpty()) {
    store_.setStatus(QStringLiteral("No rejected photos to delete"), kit::ToastKind::Warning);
    return;
  }
  trashAfterConfirm(
      rejected,
      QStringLiteral("Move %1 rejected photo%2 to the Trash?").arg(rejected.size()).arg(plural(rejected.size())));
}

// The callers make sure the list is not empty and supply the title.
void FileActions::trashAfterConfirm(const QList<LibraryPhoto> &photos, const QString &title) {
  const QString informative = QStringLiteral(
                                  "The file%1 move to the file manager’s Trash. Your saved edits stay in "
                                  "Vornel and return if you put the file back.")
                                  .arg(plural(photos.size()));
  // Without dialogs nothing can be confirmed, so nothing is trashed.
  if (!dialogs_ || !dialogs_->confirmTrash(title, informative)) return;

  QSet<QString> leaving;
  for (const LibraryPhoto &photo : photos) leaving.insert(photo.id);
  const std::optional<QString> openPath = store_.session().displayPhotoPath();
  const bool openLeaves = openPath && leaving.contains(*openPath);
  // Chosen before any file moves, because the search starts from the open photo's place in the
  // navigation order and needs it still listed there.
  const std::optional<LibraryPhoto> replacement =
      openLeaves ? replacementFor(*openPath, store_.navigationPhotos(), leaving) : std::nullopt;

  qsizetype moved = 0;
  for (const LibraryPhoto &photo : photos) {
    // Only the photo file itself: a RAW file's JPEG and XMP companions and
    // the saved edits stay where they are.
    QFile file(photo.url.toLocalFile());
    if (!file.moveToTrash()) {
      store_.setStatus(QStringLiteral("Couldn’t trash %1: %2").arg(photo.filename, file.errorString()),
                       kit::ToastKind::Failure);
      // One file that cannot be moved does not stop the rest; it is not counted and stays
      // selected.
      continue;
    }
    ++moved;
    grid_.deselect(photo.id);
  }

  if (openLeaves) {
    if (replacement) {
      store_.openFile(replacement->url);
    } else {
      // With no photo left to show, Develop gives way to the Library.
      store_.setModule(shell::WorkspaceModule::Library);
    }
  }
  if (moved > 0)
    store_.setStatus(QStringLiteral("Moved ") + photoCount(moved) + QStringLiteral(" to Trash"),
                     kit::ToastKind::Success);
}

void FileActions::revealFile(const QString &path) {
  if (revealer_) revealer_->reveal(path);
}

void FileActions::revealInFinder(const QString &path) {
  if (QFileInfo::exists(path)) {
    revealFile(path);
  } else {
    store_.setStatus(QStringLiteral("Couldn’t find ") + QFileInfo(path).fileName(), kit::ToastKind::Failure);
  }
}

void FileActions::revealEditsInFinder(const QString &path) {
  // An edit still in its write delay has no file yet; without the flush a photo edited a moment
  // ago could be told it has no saved edits.
  store_.recipeStore().flush();
  const QString sidecar = store_.recipeStore().fileURL(path).toLocalFile();
  if (QFileInfo::exists(sidecar)) {
    revealFile(sidecar);
  } else {
    store_.setStatus(QStringLiteral("No saved edits yet for this photo"), kit::ToastKind::Warning);
  }
}

void FileActions::backUpEdits() {
  // Puts delayed saves on disk first, as the backup copies files and would miss them.
  store_.recipeStore().flush();
  const QString source = store_.recipeStore().storageDirectory();
  if (!QFileInfo(source).isDir()) {
    store_.setStatus(QStringLiteral("No saved edits yet to back up"), kit::ToastKind::Warning);
    return;
  }
  if (!dialogs_) return;
  const std::optional<QString> folder = dialogs_->chooseFolder(
      QStringLiteral("Choose a folder to copy your saved edits into."), QStringLiteral("Back Up"));
  if (!folder || folder->isEmpty()) return;

  // The stamp goes into a folder name, and some file systems refuse colons: 2025-03-04T05:06:07Z
  // becomes 2025-03-04T05-06-07Z. It counts whole seconds, so a second backup into the same folder
  // within one second meets an existing name and copyEdits refuses it.
  const QString stamp = clock_().toUTC().toString(Qt::ISODate).replace(QLatin1Char(':'), QLatin1Char('-'));
  const QString name = QStringLiteral("Vornel Edits Backup ") + stamp;
  const QString destination = QDir(*folder).filePath(name);
  store_.setStatus(QStringLiteral("Backing up edits…"), std::nullopt);
  // The copy runs on a pool thread, so the interface stays responsive. The callback holds its own
  // copy of the name because this function has returned by then.
  onResult(&store_, QtConcurrent::run(copyEdits, source, destination),
           [this, name](const std::optional<QString> &error) {
             if (error) {
               store_.setStatus(QStringLiteral("Back up failed: ") + *error, kit::ToastKind::Failure);
             } else {
               store_.setStatus(QStringLiteral("Backed up edits → ") + name, kit::ToastKind::Success);
             }
           });
}

void FileActions::saveMetadataToFile(const QString &path) {
  const std::optional<LibraryPhoto> photo = contextLibraryPhoto(path);
  if (!photo) return;
  store_.recipeStore().flush();
  // Recorded before the mark is queued, so the id is in place whenever the writer's answer
  // arrives.
  metadataSaves_.insert(photo->id);
  // A batch of one mark, holding the state the library has for the photo. The write happens later
  // on a worker thread, so its outcome is not known here.
  store_.cullWriter().enqueue({{store_.cullStore().state(photo->id), *photo}});
}

void FileActions::readMetadataFromFile(const QString &path) {
  const std::optional<LibraryPhoto> photo = contextLibraryPhoto(path);
  if (!photo) return;
  // The read runs on the file reading pool, and the callback keeps its own copy of the photo,
  // since the local one is gone when the result comes.
  onResult(
      &store_, QtConcurrent::run(kit::fileReadingPool(), store_.cullStore().reader(), *photo),
      [this, photo = *photo](const MarksRead &read) {
        // A file that could not be read, or whose rewrite was cut
        // short, says nothing about its marks: clearing them would lose
        // the ones the library holds.
        if (!read.marks) {
          store_.setStatus(
              QStringLiteral("Couldn’t read metadata for ") + photo.filename + QStringLiteral(" — ") +
                  bridge::refusalText(read.cutShort).value_or(QStringLiteral("check Vornel has access to its folder")),
              kit::ToastKind::Failure);
          return;
        }
        // The file's marks take the place of the ones the library held for this photo.
        store_.cullStore().set(*read.marks, photo.id);
        store_.setStatus(QStringLiteral("Read metadata ← ") + photo.filename, kit::ToastKind::Success);
      });
}

// Folders are added as they are met, the first supported file is opened, and later ones are passed
// over. A drop of a folder, a.jpg and b.jpg adds the folder and opens a.jpg. The result is true
// when a file was opened or a folder added; a drop that is only refused gives false.
bool FileActions::handleDrop(const QList<QUrl> &urls) {
  std::optional<QUrl> fileToOpen;
  std::optional<QFileInfo> unsupported;
  int addedFolders = 0;
  for (const QUrl &url : urls) {
    const QFileInfo info(url.toLocalFile());
    if (!info.exists()) continue;
    if (info.isDir()) {
      // A folder that addRoot turns down is left out of the count.
      if (store_.folders().addRoot(url)) ++addedFolders;
      continue;
    }
    const QString ext = info.suffix();
    if (!fileToOpen && LibraryFormats::isSupported(ext)) {
      fileToOpen = url;
    } else if (!unsupported && !LibraryFormats::isSupported(ext) && LibraryFormats::unsupportedName(ext)) {
      // Only the first file of a format that LibraryFormats can name is kept for the refusal;
      // files of unknown kinds are ignored without a message.
      unsupported = info;
    }
  }

  if (fileToOpen) {
    store_.openFile(*fileToOpen);
    return true;
  }
  // Reached only when no file was opened, so a mixed drop gives no word about its folders.
  if (addedFolders > 0) {
    store_.setModule(shell::WorkspaceModule::Library);
    store_.setStatus(addedFolders == 1 ? QStringLiteral("Added folder to library")
                                       : QStringLiteral("Added %1 folders to library").arg(addedFolders),
                     kit::ToastKind::Success);
    return true;
  }
  if (unsupported) refuseUnsupported(*unsupported);
  return false;
}

void FileActions::refuseUnsupported(const QFileInfo &file) {
  const QString key = file.suffix().toLower();
  if (!key.isEmpty()) {
    // Keeps a tally per lower-case suffix in the defaults, so CR2 and cr2 share one entry. A
    // suffix not yet listed reads as 0 and is stored as 1; a file without a suffix is not counted.
    QVariantMap counts = store_.defaults().dictionary(shell::AppStorageKeys::rejectedFormats);
    counts.insert(key, counts.value(key).toLongLong() + 1);
    store_.defaults().setValue(shell::AppStorageKeys::rejectedFormats, counts);
  }
  // Prefers the format's known name, then the suffix in capitals, and for a file without a suffix
  // its file name.
  const QString name = LibraryFormats::unsupportedName(key).value_or(key.isEmpty() ? file.fileName() : key.toUpper());
  store_.setStatus(
      name + (LibraryFormats::isUnsupportedRaw(key)
                  ? QStringLiteral(" isn't supported yet — Vornel reads DNG, Sony ARW, Canon CR3, and Nikon "
                                   "NEF RAW today.")
                  : QStringLiteral(" isn't supported — Vornel opens JPEG, PNG, WebP, and HEIC.")),
      kit::ToastKind::Failure);
}

}  // namespace vornel::library
