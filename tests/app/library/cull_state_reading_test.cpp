#include "library/cull_state_reading.h"

#include "held_file_opens.h"
#include "library_fixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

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

// A library's first scan asks for a photo's marks on several pool threads at
// once (its grid cell, its filter, its sort): the file is read once, the
// others taking that read's marks.
TEST(CullStateReading, ThreadsAskingForAFileBeingReadWaitForThatReadRatherThanReadItToo) {
  QTemporaryDir folder;
  ASSERT_TRUE(test::writeFiles(folder.path(), {"IMG_1.JPG"}, test::makeExifJpeg(std::nullopt)));
  const LibraryPhoto photo = markedJpegIn(folder);
  test::HeldFileOpens opens(QFile::encodeName(photo.id).toStdString());
  std::optional<PhotoCullState> first;
  std::thread reader([&] { first = readCullStateCached(photo); });
  opens.awaitFirstOpen();
  constexpr int askers = 3;
  std::vector<std::optional<PhotoCullState>> answers(askers);
  std::vector<std::thread> asking;
  for (auto &answer : answers)
    asking.emplace_back([&photo, &answer] {
      test::HeldFileOpens::asking();
      answer = readCullStateCached(photo);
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
            readCullStateCached(photo);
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
