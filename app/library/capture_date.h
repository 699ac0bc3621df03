#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace vornel::library {

// The EXIF date and time of capture of the file's first image, read as local
// wall-clock time; nothing when the file gives none or exiv2 cannot read it.
// Safe on several threads at once.
std::optional<QDateTime> exifCaptureDate(const QString &path);

// "yyyy:MM:dd HH:mm:ss" as local wall-clock time, strictly; nothing for any
// other text.
std::optional<QDateTime> parseExifDateTime(const QString &text);

// The capture date of a file the caller has just looked at, read from the
// file only when its size or modification time differs from the last read of
// that path: a rescan of an unchanged library reads no file. Safe on several
// threads at once.
std::optional<QDateTime> cachedCaptureDate(const QString &path, qint64 size, const QDateTime &modified);

}  // namespace vornel::library
