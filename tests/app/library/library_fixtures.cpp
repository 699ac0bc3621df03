/*
 * Makes the photo files and photo records that library tests work on. The large tree takes a
 * single JPEG built in memory and stores the same bytes under every photo name, so there a RAW
 * file differs from a JPEG by its name alone. Records are filled from the path without touching
 * the disk.
 */
#include "library_fixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDateTime>
#include <QImage>
#include <QUrl>

#include <exiv2/exiv2.hpp>

namespace vornel::test {

QByteArray makeExifJpeg(const std::optional<QString> &dateTimeOriginal) {
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG");
  if (!dateTimeOriginal) return jpeg;

  // Exiv2 edits its own copy of the image, so the result is read back from its io object below;
  // `jpeg` keeps the bytes without the tags.
  auto exif = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(jpeg.constData()),
                                        static_cast<long>(jpeg.size()));
  exif->readMetadata();
  exif->exifData()["Exif.Image.Make"] = "Vornel Test Camera";
  // The date of digitizing differs on purpose: only the capture date counts.
  exif->exifData()["Exif.Photo.DateTimeDigitized"] = "1999:01:01 00:00:00";
  exif->exifData()["Exif.Photo.DateTimeOriginal"] = dateTimeOriginal->toStdString();
  exif->writeMetadata();
  Exiv2::BasicIo &io = exif->io();
  io.open();
  const Exiv2::DataBuf bytes = io.read(io.size());
  // Copies the bytes out, as `bytes` frees its buffer on return.
  return QByteArray(reinterpret_cast<const char *>(bytes.pData_), bytes.size_);
}

bool writeFiles(const QString &folder, const QStringList &relativePaths, const QByteArray &bytes) {
  for (const QString &relative : relativePaths) {
    const QString path = QDir(folder).filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write fails like a file that cannot be opened. Files written earlier in the list
    // stay on disk.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return false;
  }
  return true;
}

bool makeLibraryTree(const QString &root) {
  const QByteArray jpeg = makeExifJpeg(QStringLiteral("2023:08:14 10:20:30"));
  for (int outer = 0; outer < 10; ++outer)
    for (int inner = 0; inner < 10; ++inner) {
      const QString folder = QStringLiteral("%1/trip-%2/day-%3").arg(root).arg(outer).arg(inner);
      QStringList photos, others;
      // The limits nest: IMG_0002 gets all four files, IMG_0012 a JPG and a CR3, IMG_0030 just its
      // JPG. That is 125 photo files and 13 others in each folder.
      for (int i = 0; i < 100; ++i) {
        const QString base = QStringLiteral("IMG_%1").arg(i, 4, 10, QLatin1Char('0'));
        photos << base + ".JPG";
        if (i < 25) photos << base + ".CR3";
        if (i < 10) others << base + ".xmp";
        if (i < 3) others << base + ".txt";
      }
      if (!writeFiles(folder, photos, jpeg) || !writeFiles(folder, others, "<x:xmpmeta/>")) return false;
    }
  return true;
}

library::LibraryPhoto libraryPhotoAt(const QString &path, bool isRaw, std::optional<QString> sidecar) {
  library::LibraryPhoto photo;
  photo.id = path;
  photo.url = QUrl::fromLocalFile(path);
  photo.filename = path.section(u'/', -1);
  // "/a/IMG_1.CR3" gives "cr3". A name without a dot would give the whole name.
  photo.ext = photo.filename.section(u'.', -1).toLower();
  photo.isRaw = isRaw;
  // A fixed time, so that records made for the same path are alike in every run.
  photo.fileModified = QDateTime(QDate(2024, 3, 1), QTime(10, 0));
  if (sidecar) photo.pairedSidecarURL = QUrl::fromLocalFile(*sidecar);
  return photo;
}

}  // namespace vornel::test
