#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace vornel::library {

struct FolderItem;

// The library's record of one photo file as it lies on disk. A plain value:
// two records of one file that differ in a date are different values, while
// lists, selections and stores know a photo by `id` alone.
//
// The record itself needs no code of its own, so everything that only reads
// or writes photos' metadata can use it without the scan; the scan's
// operations below live in the library's scan code.
struct LibraryPhoto {
  // What the listing decided about one photo before its dates are read.
  struct Descriptor {
    QUrl primary;
    std::optional<QUrl> pairedJpeg;
    std::optional<QUrl> sidecar;
    bool isRaw = false;

    friend bool operator==(const Descriptor &, const Descriptor &) = default;
  };

  // The cleaned absolute path of `url`, symbolic links not resolved.
  QString id;
  QUrl url;
  QString filename;
  // Content modification time, else birth time, else `distantPast()`.
  QDateTime fileModified;
  // The EXIF date and time of capture, read as local wall-clock time.
  std::optional<QDateTime> captureDate;
  // Lower case.
  QString ext;
  bool isRaw = false;
  std::optional<QUrl> pairedJpegURL;
  // The XMP or ACR sidecar with the same base name.
  std::optional<QUrl> pairedSidecarURL;

  QDateTime sortDate() const { return captureDate.value_or(fileModified); }

  friend bool operator==(const LibraryPhoto &, const LibraryPhoto &) = default;

  // The date of a file whose dates cannot be read: the earliest instant, so
  // such files sort first.
  static QDateTime distantPast() { return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC); }

  // The scan. All are synchronous, safe on any thread, and silent: a folder
  // or file that cannot be read gives nothing, or a photo without dates.

  // The folder's photos, RAW files paired with the JPEG and sidecar of their
  // base name, sorted by file name; empty when the folder cannot be listed.
  static QList<Descriptor> descriptors(const QUrl &directory);
  static LibraryPhoto load(const Descriptor &descriptor);
  // A photo file on its own, outside any listing: a RAW file with the XMP
  // sidecar of its base name beside it.
  static LibraryPhoto ofFile(const QString &path);
  static QList<LibraryPhoto> photos(const QUrl &directory);
  // The photos of every folder of the trees, depth first in pre-order; a
  // folder reached through two trees gives its photos once.
  static QList<LibraryPhoto> photos(const QList<FolderItem> &trees);
  // How many photos the files make once RAW+JPEG pairs are joined.
  static qsizetype displayCount(const QList<QUrl> &files);
  // "2024 3 7" for the capture day in local time, else for today.
  static QString stampDateText(const QUrl &file);
};

inline size_t qHash(const LibraryPhoto::Descriptor &d, size_t seed = 0) {
  return qHashMulti(seed, d.primary, d.pairedJpeg.value_or(QUrl()), d.pairedJpeg.has_value(),
                    d.sidecar.value_or(QUrl()), d.sidecar.has_value(), d.isRaw);
}

inline size_t qHash(const LibraryPhoto &p, size_t seed = 0) {
  return qHashMulti(seed, p.id, p.url, p.filename, p.fileModified, p.captureDate.value_or(QDateTime()),
                    p.captureDate.has_value(), p.ext, p.isRaw, p.pairedJpegURL.value_or(QUrl()),
                    p.pairedJpegURL.has_value(), p.pairedSidecarURL.value_or(QUrl()), p.pairedSidecarURL.has_value());
}

}  // namespace vornel::library
