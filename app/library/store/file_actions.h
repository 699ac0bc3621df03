#pragma once

#include "photos/library_photo.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QFileInfo;

namespace vornel::library {

class FileRevealing;
class GridState;
class LibraryDialogs;
class LibraryStore;

// What the library does with photo files and their saved edits: trash,
// reveal, back up, metadata to and from the file, saving the grade as a
// preset, and files dropped on the window. Asks the user through the
// dialogs and reports through the store's status line.
class FileActions {
 public:
  FileActions(LibraryStore &store, GridState &grid, std::shared_ptr<FileRevealing> revealer,
              std::shared_ptr<LibraryDialogs> dialogs, std::function<QDateTime()> clock);

  void promptSaveCurrentAsPreset();
  void revealFile(const QString &path);
  void revealInFinder(const QString &path);
  void revealEditsInFinder(const QString &path);
  void backUpEdits();
  void saveMetadataToFile(const QString &path);
  void readMetadataFromFile(const QString &path);
  // Whether the user asked for the photo's last write, and is told of it;
  // answers once per request.
  bool takeMetadataSave(const QString &id) { return metadataSaves_.remove(id); }

  bool canDeleteContext() const { return !deletionTargets().isEmpty(); }
  qsizetype rejectedPhotoCount() const;
  void deleteContextPhotos();
  void deletePhotos(const QSet<QString> &paths);
  void deleteRejectedPhotos();

  bool handleDrop(const QList<QUrl> &urls);
  // Counts the refused extension and tells the user which formats open.
  void refuseUnsupported(const QFileInfo &file);

 private:
  // The library's photo at the path (the context photo without one); a file
  // from outside the library is described from disk.
  std::optional<LibraryPhoto> contextLibraryPhoto(const std::optional<QString> &path = std::nullopt) const;
  QList<LibraryPhoto> deletionTargets() const;
  void trashAfterConfirm(const QList<LibraryPhoto> &photos, const QString &title);

  LibraryStore &store_;
  GridState &grid_;
  std::shared_ptr<FileRevealing> revealer_;
  std::shared_ptr<LibraryDialogs> dialogs_;
  std::function<QDateTime()> clock_;
  // Photos whose write the user asked for, and is told the outcome of.
  QSet<QString> metadataSaves_;
};

}  // namespace vornel::library
