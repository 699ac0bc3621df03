#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <limits>

namespace vornel::test {
namespace {

// Overflows an int while standard error is captured: the sanitizer reports
// it and ends the process.
void overflow_while_captured() {
  testing::internal::CaptureStderr();
  volatile int largest = std::numeric_limits<int>::max();
  const int past = largest + 1;
  // Reached only when nothing reported the overflow.
  ::_exit(past < 0 ? 2 : 3);
}

// Runs `work` in a plain fork and ends as the fork ended.
void in_forked_child(const std::function<void()> &work) {
  const pid_t child = ::fork();
  if (child == 0) work();
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) ::_exit(4);
  ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 5);
}

// A report raised inside a test that captures standard error reaches the
// standard error the test program started with, from the program itself and
// from a child it forked; the program still fails. The death test starts
// this program afresh, its standard error read back here.
TEST(SanitizerReports, ReachTheStartedStandardErrorWhileATestCapturesIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char *const report = "runtime error: signed integer overflow";
  EXPECT_EXIT(overflow_while_captured(), testing::ExitedWithCode(1), report) << "in the test program";
  EXPECT_EXIT(in_forked_child(overflow_while_captured), testing::ExitedWithCode(1), report) << "in a forked child";
}

}  // namespace
}  // namespace vornel::test
