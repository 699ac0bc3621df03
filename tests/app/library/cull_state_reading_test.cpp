#include "library/cull_state_reading.h"

#include "library_fixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace vornel::library {
namespace {

// The program leaves reads of a hung disk behind when it quits: a read that
// ends while the process exits must find the marks cache still there.
TEST(CullStateReading, AReadEndingWhileTheProcessExitsFindsTheCacheThere) {
  QTemporaryDir folder;
  ASSERT_TRUE(test::writeFiles(folder.path(), {"IMG_1.JPG"}, test::makeExifJpeg(std::nullopt)));
  LibraryPhoto photo;
  photo.id = folder.filePath(QStringLiteral("IMG_1.JPG"));
  photo.url = QUrl::fromLocalFile(photo.id);
  // The child is this program started afresh: a forked one would inherit the
  // bookkeeping of thread pools whose threads it does not have, and its exit
  // would wait for them for ever.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::thread([photo] {
          for (;;) {
            forgetCachedCullState(photo.id);
            readCullStateCached(photo);
          }
        }).detach();
        // Long enough for the reads to be under way, as a library's are.
        ::usleep(50'000);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vornel::library
