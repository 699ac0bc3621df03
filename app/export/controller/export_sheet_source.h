#pragma once

// What the export sheet reads besides the controller: the photo open in
// Develop and the pictures it can show without rendering. The library store
// answers from the edit session, the graded-thumbnail cache and the file
// thumbnail provider.

#include "photos/library_photo.h"

#include <QFuture>
#include <QImage>
#include <QObject>
#include <QString>

#include <optional>

namespace vornel::exporting {

struct SheetPhoto {
  std::optional<QString> id;    // the engine's; none while no photo is open
  std::optional<QString> path;  // of its file
  QString name;                 // its file name
  qint64 width = 0;             // of what it exports before any resize:
  qint64 height = 0;            // the photo as cropped and turned

  bool operator==(const SheetPhoto &) const = default;
};

class ExportSheetSource : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  virtual SheetPhoto openPhoto() const = 0;
  // The open photo's graded picture as the canvas shows it, else its graded
  // thumbnail, if it has either; never a picture of the photo open before it.
  virtual std::optional<QImage> openPhotoPreview() const = 0;
  // The library photo's graded thumbnail, however old.
  virtual std::optional<QImage> gradedThumbnail(const library::LibraryPhoto &photo) const = 0;
  // The file's own thumbnail, at most `maxPixel` on its longer side; a null
  // image when it has none. Answers on any thread.
  virtual QFuture<QImage> fileThumbnail(const QString &path, int maxPixel) = 0;

 signals:
  // The open photo, its size or its crop changed.
  void openPhotoChanged();
};

}  // namespace vornel::exporting
