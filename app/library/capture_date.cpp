/*
 * Reads a photo's EXIF capture date through exiv2 and remembers the answer by path for the life of
 * the process. A cache miss opens the file, and the text found there goes through the strict
 * parser. Finding no date is an answer too, so such a file is not read again while its size and
 * modification time stay the same.
 */
#include "library/capture_date.h"

#include "files/exiv2_setup.h"
#include "files/regular_file.h"

#include <QFile>
#include <QHash>

#include <exiv2/exiv2.hpp>

#include <iterator>
#include <mutex>

namespace vornel::library {

namespace {

struct CachedDate {
  qint64 size = 0;
  QDateTime modified;
  std::optional<QDateTime> captureDate;
};

struct CaptureDateCache {
  std::mutex mutex;
  QHash<QString, CachedDate> byPath;
};

CaptureDateCache &captureDateCache() {
  static CaptureDateCache instance;
  return instance;
}

}  // namespace

std::optional<QDateTime> parseExifDateTime(const QString &text) {
  // By hand: Qt's format parser costs more than the EXIF read around it.
  static constexpr char16_t form[] = u"0000:00:00 00:00:00";
  // The array's size counts its terminating null, hence 19 characters. This check also keeps the
  // loop's index inside the form.
  if (text.size() != qsizetype(std::size(form) - 1)) return std::nullopt;
  int fields[6] = {};
  int field = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (form[i] != u'0') {
      if (c != form[i]) return std::nullopt;
      // The form has five separators, so the index ends at 5, the seconds.
      ++field;
    } else if (c >= u'0' && c <= u'9') {
      // "2024" builds up as 2, 20, 202, 2024.
      fields[field] = fields[field] * 10 + (c - u'0');
    } else {
      return std::nullopt;
    }
  }
  const QDate date(fields[0], fields[1], fields[2]);
  const QTime time(fields[3], fields[4], fields[5]);
  // Digits in the right places can still name no real moment, such as month 13 or a date of all
  // zeros.
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  return QDateTime(date, time);
}

std::optional<QDateTime> exifCaptureDate(const QString &path) {
  try {
    QFile file;
    if (!bridge::openRegularFile(file, path)) return std::nullopt;
    bridge::ensureExiv2();
    const auto image = Exiv2::ImageFactory::open(bridge::openedFilePath(file));
    image->readMetadata();
    const Exiv2::ExifData &exif = image->exifData();
    const auto found = exif.findKey(Exiv2::ExifKey("Exif.Photo.DateTimeOriginal"));
    if (found == exif.end()) return std::nullopt;
    return parseExifDateTime(QString::fromStdString(found->toString()));
  } catch (const std::exception &) {
    // An exception from exiv2 ends here as no date, which the cache then keeps like any other
    // answer.
    return std::nullopt;
  }
}

std::optional<QDateTime> cachedCaptureDate(const QString &path, qint64 size, const QDateTime &modified) {
  CaptureDateCache &shared = captureDateCache();
  {
    const std::lock_guard lock(shared.mutex);
    const auto found = shared.byPath.constFind(path);
    if (found != shared.byPath.cend() && found->size == size && found->modified == modified) return found->captureDate;
  }
  // Read outside the lock: two threads may read one file at once, which only
  // costs a second read.
  const auto captureDate = exifCaptureDate(path);
  const std::lock_guard lock(shared.mutex);
  // Stored under the caller's size and time, replacing the path's older entry. If the file changes
  // later, a caller that passes its new values misses and reads again.
  shared.byPath.insert(path, {size, modified, captureDate});
  return captureDate;
}

}  // namespace vornel::library
