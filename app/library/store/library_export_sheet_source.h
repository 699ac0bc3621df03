#pragma once

// The export sheet's view of the library: the photo open in Develop from the
// edit session, graded thumbnails from the library's cache and file
// thumbnails from its provider.

#include "export/controller/export_sheet_source.h"

namespace vornel::library {

class LibraryStore;

class LibraryExportSheetSource final : public exporting::ExportSheetSource {
  Q_OBJECT

 public:
  explicit LibraryExportSheetSource(LibraryStore &library, QObject *parent = nullptr);

  exporting::SheetPhoto openPhoto() const override;
  std::optional<QImage> openPhotoPreview() const override;
  std::optional<QImage> gradedThumbnail(const LibraryPhoto &photo) const override;
  QFuture<QImage> fileThumbnail(const QString &path, int maxPixel) override;

 private:
  LibraryStore &library_;
};

}  // namespace vornel::library
