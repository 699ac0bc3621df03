#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "photos/library_photo.h"

#include <optional>

namespace vornel::test {

// A tiny JPEG, with an EXIF date and time of capture when one is given
// (in EXIF's own "yyyy:MM:dd HH:mm:ss" form).
QByteArray makeExifJpeg(const std::optional<QString> &dateTimeOriginal);

// Creates the files (with the given bytes) inside the folder, making the
// folders on their way; false when one cannot be written.
bool writeFiles(const QString &folder, const QStringList &relativePaths, const QByteArray &bytes = {});

// A library tree of 10 folders of 10 folders each below `root`, every one of
// the 100 holding 100 photos: 25 RAW-named files paired with JPEGs, 75 lone
// JPEGs (all tiny JPEGs with EXIF dates), 10 XMP sidecars and 3 text files.
// False when a file cannot be written.
bool makeLibraryTree(const QString &root);

// The library's record of the photo file at `path`, with the sidecar the
// folder scan would have paired with it.
library::LibraryPhoto libraryPhotoAt(const QString &path, bool isRaw, std::optional<QString> sidecar = std::nullopt);

}  // namespace vornel::test
