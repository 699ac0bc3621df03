#include "library/cull_state_reading.h"

#include "held_file_opens.h"
#include "library_fixtures.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace vornel::library {
namespace {

LibraryPhoto markedJpegIn(const QTemporaryDir &folder) {
  LibraryPhoto photo;
  photo.id = folder.filePath(QStringLiteral("IMG_1.JPG"));
  photo.url = QUrl::fromLocalFile(photo.id);
  return photo;
}

// The mark a rewrite in place cut short leaves on its photo, in the form an
// earlier Vornel wrote, naming a backup that is gone and bytes the photo
// holds neither of: the writer refuses the photo as torn.
QByteArray tornRewriteMark(const QString &backup) {
  const auto line = [](const char *label, const QByteArray &bytes) {
    return QByteArray(label) + QByteArray::number(bytes.size()) + ' ' +
           QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + '\n';
  };
  return "Vornel rewrite 1\n" + line("old: ", "the photo as it was") + line("new: ", "the photo as it was to be") +
         "backup: " + QFile::encodeName(backup);
}

// A library's first scan asks for a photo's marks on several pool threads at
// once (its grid cell, its filter, its sort): the file is read once, the
// others taking that read's marks.
TEST(CullStateReading, ThreadsAskingForAFileBeingReadWaitForThatReadRatherThanReadItToo) {
  QTemporaryDir folder;
  ASSERT_TRUE(test::writeFiles(folder.path(), {"IMG_1.JPG"}, test::makeExifJpeg(std::nullopt)));
  const LibraryPhoto photo = markedJpegIn(folder);
  test::HeldFileOpens opens(QFile::encodeName(photo.id).toStdString());
  std::optional<PhotoCullState> first;
  std::thread reader([&] { first = readMarks(photo).marks; });
  opens.awaitFirstOpen();
  constexpr int askers = 3;
  std::vector<std::optional<PhotoCullState>> answers(askers);
  std::vector<std::thread> asking;
  for (auto &answer : answers)
    asking.emplace_back([&photo, &answer] {
      test::HeldFileOpens::asking();
      answer = readMarks(photo).marks;
    });
  // Each has either read the file itself or waits for the first read.
  opens.awaitArrivals(askers);
  opens.letGo();
  reader.join();
  for (std::thread &thread : asking) thread.join();
  EXPECT_EQ(opens.opens(), 1);
  ASSERT_TRUE(first.has_value());
  for (const auto &answer : answers) EXPECT_EQ(answer, first);
}

// A read that found a photo without a mark does not look again while the
// photo stays as it was. A mark set since through another of its names,
// with nothing of its bytes changed, shows at the next read, and so does
// the mark taken off.
TEST(CullStateReading, AMarkSetSinceAReadFoundThePhotoWithoutOneShowsAtTheNext) {
  QTemporaryDir folder;
  ASSERT_TRUE(test::writeFiles(folder.path(), {"IMG_1.JPG"}, test::makeExifJpeg(std::nullopt)));
  const LibraryPhoto photo = markedJpegIn(folder);
  const QByteArray name = QFile::encodeName(photo.id);
  const QByteArray link = QFile::encodeName(folder.filePath(QStringLiteral("Best of 2026.jpg")));
  ASSERT_EQ(::link(name.constData(), link.constData()), 0);
  // Long past the step of the clock that stamps the file's changes, so that
  // the read remembers the photo.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  const MarksRead unmarked = readMarks(photo);
  ASSERT_TRUE(unmarked.marks.has_value());
  ASSERT_EQ(readMarks(photo), unmarked);

  const QByteArray mark = tornRewriteMark(folder.filePath(QStringLiteral(".vornel-0123456789abcdef.backup")));
  if (::setxattr(link.constData(), "user.vornel.rewrite", mark.constData(), size_t(mark.size()), 0) != 0)
    GTEST_SKIP() << "no user attributes here";
  EXPECT_EQ(readMarks(photo), (MarksRead{std::nullopt, EUCLEAN}));
  ASSERT_EQ(::removexattr(name.constData(), "user.vornel.rewrite"), 0);
  EXPECT_EQ(readMarks(photo), unmarked);
}

// The program leaves reads of a hung disk behind when it quits: a read that
// ends while the process exits must find the marks cache still there.
TEST(CullStateReading, AReadEndingWhileTheProcessExitsFindsTheCacheThere) {
  QTemporaryDir folder;
  ASSERT_TRUE(test::writeFiles(folder.path(), {"IMG_1.JPG"}, test::makeExifJpeg(std::nullopt)));
  const LibraryPhoto photo = markedJpegIn(folder);
  // The child is this program started afresh: a forked one would inherit the
  // bookkeeping of thread pools whose threads it does not have, and its exit
  // would wait for them for ever.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // Exits while a read is inside the photo's file, so that reads are
        // under way as a library's are, whatever the machine's load.
        test::HeldFileOpens opens(QFile::encodeName(photo.id).toStdString());
        std::thread([photo] {
          for (;;) {
            forgetCachedCullState(photo.id);
            readMarks(photo).marks;
          }
        }).detach();
        opens.awaitFirstOpen();
        opens.letGo();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vornel::library
