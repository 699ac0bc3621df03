#include "library/store/library_export_sheet_source.h"

#include "library/graded_thumb_cache.h"
#include "library/store/library_store.h"
#include "library/thumbnail_provider.h"
#include "session/edit_session.h"

#include <QUrl>

namespace vornel::library {

LibraryExportSheetSource::LibraryExportSheetSource(LibraryStore &library, QObject *parent)
    : ExportSheetSource(parent), library_(library) {
  session::EditSession &session = library.session();
  for (auto signal : {&session::EditSession::photoIdChanged, &session::EditSession::photoPathChanged,
                      &session::EditSession::photoNameChanged, &session::EditSession::photoSizeChanged,
                      &session::EditSession::docChanged})
    connect(&session, signal, this, &ExportSheetSource::openPhotoChanged);
}

exporting::SheetPhoto LibraryExportSheetSource::openPhoto() const {
  const session::EditSession &session = library_.session();
  // The sheet announces the size of the file: the photo as cropped.
  const QSize photo(static_cast<int>(session.photoWidth()), static_cast<int>(session.photoHeight()));
  const QSize cropped = session.doc().crop.outputSize(photo);
  return {session.photoId(), session.photoPath(), session.photoName(), cropped.width(), cropped.height()};
}

std::optional<QImage> LibraryExportSheetSource::openPhotoPreview() const {
  const session::EditSession &session = library_.session();
  if (auto frame = session.currentReadbackImage()) return frame;
  // Drawn on the display surface, the photo has no read-back frame; its
  // graded thumbnail shows its look as last committed, where the file's own
  // thumbnail would show none of its edits.
  if (const auto path = session.photoPath()) return library_.gradedThumbCache().image(*path);
  return std::nullopt;
}

std::optional<QImage> LibraryExportSheetSource::gradedThumbnail(const LibraryPhoto &photo) const {
  return library_.gradedThumbCache().image(photo.id);
}

QFuture<QImage> LibraryExportSheetSource::fileThumbnail(const QString &path, int maxPixel) {
  return library_.thumbnails().thumbnail(QUrl::fromLocalFile(path), maxPixel);
}

}  // namespace vornel::library
