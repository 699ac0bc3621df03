#include "library/cull_state_reading.h"

#include "library_fixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/wait.h>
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
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::thread([photo] {
      for (;;) {
        forgetCachedCullState(photo.id);
        readCullStateCached(photo);
      }
    }).detach();
    // Long enough for the reads to be under way, as a library's are.
    ::usleep(50'000);
    std::exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child ended with status " << status;
}

}  // namespace
}  // namespace vornel::library
