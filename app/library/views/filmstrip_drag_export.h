#pragma once

// Dragging the open photo out of the filmstrip as a freshly exported file.
// Drop targets on this desktop take only a file that already exists, so the
// file is written as the drag begins and the drag itself starts once it is
// there.

#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

class QMimeData;
class QWidget;

namespace vornel::library {

class LibraryStore;

// The private folder the dragged files are written into (mode 0700), made
// on first use and removed with the application, like the system's own
// per-user temporary folder.
class DragExportFolder {
 public:
  DragExportFolder();
  const QString &path() const { return path_; }
  bool isValid() const { return dir_.isValid(); }

  // The program's folder: made on first use, removed as the program ends.
  static DragExportFolder &shared();

 private:
  QTemporaryDir dir_;
  QString path_;
};

class FilmstripDragExport : public QObject {
  Q_OBJECT

 public:
  // Without a folder of its own it uses the shared one, made at the first drag.
  FilmstripDragExport(LibraryStore &library, QWidget *source, DragExportFolder *folder = nullptr);
  ~FilmstripDragExport() override;

  // Exports the open photo, with a busy cursor meanwhile; the drag starts
  // when the file is written, unless the button went up or another photo
  // opened first.
  void begin();
  // The button went up: a drag still waiting for its file is abandoned and
  // the file deleted.
  void buttonReleased();
  bool isPreparing() const { return pending_.has_value(); }

  // Runs the drag with the data carrying the file; a QDrag by default.
  std::function<void(QMimeData *data)> startDrag;

 signals:
  // The drag was abandoned or could not be made.
  void abandoned();

 private:
  struct Pending {
    QString photoPath;
    QString folder;
    bool released = false;
  };
  void finished(const QString &file, const std::optional<QString> &failure);
  void endBusy();

  LibraryStore &library_;
  QWidget *source_;
  DragExportFolder *folder_;
  std::optional<Pending> pending_;
  bool busy_ = false;
};

}  // namespace vornel::library
