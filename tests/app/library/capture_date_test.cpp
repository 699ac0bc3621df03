/*
 * Checks how a photo gets its date: from the capture time in its EXIF data, taken as local
 * wall-clock time, or else from the file's modification time. The fixture writes small files into
 * a temporary folder and loads them as photos, so the tests cover parsing, sorting, the date cache
 * and reading from several threads. The time zone is state of the whole process, so the test that
 * changes it restores it through a scope object.
 */
#include "library/capture_date.h"
#include "photos/library_photo.h"

#include "library_fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <thread>
#include <vector>

namespace vornel::library {
namespace {

using test::makeExifJpeg;
using test::writeFiles;

// Restores the process's time zone after a test moves it.
class TimeZoneScope {
 public:
  // Tells an unset TZ from an empty one, since the two are restored differently. The text is
  // copied because later setenv() calls may overwrite what getenv() returned.
  TimeZoneScope() : saved(std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt) {}
  ~TimeZoneScope() {
    // tzset() must follow, or the C library may go on using the zone it read before.
    saved ? ::setenv("TZ", saved->c_str(), 1) : ::unsetenv("TZ");
    ::tzset();
  }
  void set(const char *zone) {
    ::setenv("TZ", zone, 1);
    ::tzset();
  }

 private:
  std::optional<std::string> saved;
};

class CaptureDateTest : public ::testing::Test {
 protected:
  QUrl write(const QString &name, const QByteArray &bytes) {
    EXPECT_TRUE(writeFiles(folder.path(), {name}, bytes));
    return QUrl::fromLocalFile(QDir(folder.path()).filePath(name));
  }
  static LibraryPhoto loaded(const QUrl &url) { return LibraryPhoto::load({url, std::nullopt, std::nullopt, false}); }

  QTemporaryDir folder;
};

TEST_F(CaptureDateTest, ReadsTheCaptureTimeAsLocalWallClockTime) {
  TimeZoneScope zone;
  const QByteArray jpeg = makeExifJpeg(QStringLiteral("2021:06:05 14:03:09"));
  std::vector<qint64> instants;
  // POSIX zone strings carry their own offsets and daylight saving rules, so no zone database is
  // needed. The second is five hours behind UTC, and four in June.
  for (const char *tz : {"UTC0", "EST5EDT,M3.2.0,M11.1.0"}) {
    SCOPED_TRACE(tz);
    zone.set(tz);
    // The zone's first three letters name the file, UTC.JPG then EST.JPG, so the second zone reads
    // a path that has no cached date yet.
    const LibraryPhoto photo = loaded(write(QString::fromLatin1(tz).left(3) + ".JPG", jpeg));
    ASSERT_TRUE(photo.captureDate);
    EXPECT_EQ(photo.captureDate->date(), QDate(2021, 6, 5));
    EXPECT_EQ(photo.captureDate->time(), QTime(14, 3, 9));
    EXPECT_EQ(photo.sortDate(), *photo.captureDate);
    EXPECT_EQ(LibraryPhoto::stampDateText(photo.url), "2021 6 5");
    // 14:03:09 on the wall is 14:03:09 UTC in the first zone and 18:03:09 UTC in the second.
    instants.push_back(photo.captureDate->toSecsSinceEpoch());
  }
  // Wall-clock time, not a fixed instant: four hours apart in June.
  EXPECT_EQ(instants[1] - instants[0], 4 * 3600);
}

TEST_F(CaptureDateTest, AFileWithoutCaptureDateSortsByItsFileDate) {
  // Two ways to have no capture date: an image without one, and bytes that are no image at all.
  for (const QByteArray &bytes : {makeExifJpeg(std::nullopt), QByteArray("not an image")}) {
    const LibraryPhoto photo = loaded(write("plain.JPG", bytes));
    EXPECT_FALSE(photo.captureDate);
    EXPECT_EQ(photo.sortDate(), photo.fileModified);
    const QDate today = QDate::currentDate();
    EXPECT_EQ(LibraryPhoto::stampDateText(photo.url),
              QStringLiteral("%1 %2 %3").arg(today.year()).arg(today.month()).arg(today.day()));
  }
}

TEST(ExifDateText, ParsesOnlyTheExactForm) {
  EXPECT_EQ(parseExifDateTime("2024:03:07 09:05:00"), QDateTime(QDate(2024, 3, 7), QTime(9, 5)));
  // Separators, zero padding and length must all match, and the fields must form a real date and
  // time: month 13, 30 February and minute 60 fail although their shape is right.
  for (const char *text : {"2024-03-07 09:05:00", "2024:03:07", "2024:3:7 9:5:0", "2024:13:07 09:05:00",
                           "2024:03:07 09:05:00Z", "", "    :  :     :  :  ", "0000:00:00 00:00:00",
                           "2024:02:30 09:05:00", "2024:03:07 09:60:00", "2024:03:07+09:05:00"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parseExifDateTime(QString::fromLatin1(text)));
  }
}

TEST_F(CaptureDateTest, ARewrittenFileIsReadAgain) {
  const QUrl url = write("IMG_1.JPG", makeExifJpeg(QStringLiteral("2020:01:02 03:04:05")));
  // This load also puts the first date in the cache, which the rewrite below has to outdate.
  ASSERT_EQ(loaded(url).captureDate, QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
  // Bytes after the image keep it readable and change its size, so the cached
  // date no longer applies even when the modification time looks the same.
  write("IMG_1.JPG", makeExifJpeg(QStringLiteral("2022:11:12 13:14:15")) + QByteArray(16, '\0'));
  EXPECT_EQ(loaded(url).captureDate, QDateTime(QDate(2022, 11, 12), QTime(13, 14, 15)));
}

TEST_F(CaptureDateTest, ReadsFromSeveralThreadsAtOnce) {
  const QByteArray jpeg = makeExifJpeg(QStringLiteral("2019:12:31 23:59:58"));
  QList<QUrl> urls;
  for (int i = 0; i < 16; ++i) urls << write(QStringLiteral("IMG_%1.JPG").arg(i), jpeg);
  std::vector<std::thread> threads;
  // Not std::vector<bool>, whose packed elements share bytes: each thread writes its own int
  // without a lock.
  std::vector<int> found(urls.size(), 0);
  for (qsizetype i = 0; i < urls.size(); ++i)
    threads.emplace_back([&, i] { found[i] = exifCaptureDate(urls[i].toLocalFile()).has_value(); });
  for (std::thread &thread : threads) thread.join();
  EXPECT_EQ(std::count(found.begin(), found.end(), 1), urls.size());
}

}  // namespace
}  // namespace vornel::library
