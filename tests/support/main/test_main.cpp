// The main of every test program: GoogleTest's, once sanitizer reports are
// sure to reach the standard error the program started with.

#include <gtest/gtest.h>
#include <sanitizer/common_interface_defs.h>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdint>

// Present only in a program built with a sanitizer.
extern "C" void __sanitizer_set_report_fd(void *fd) __attribute__((weak));

namespace vornel::test {
namespace {

// The standard error the program started with, copied before any test ran.
int started_stderr = -1;

void hand_started_stderr() {
  __sanitizer_set_report_fd(reinterpret_cast<void *>(static_cast<std::intptr_t>(started_stderr)));
}

// A test that captures standard error (GoogleTest's CaptureStderr) points
// descriptor 2 at a file it prints only if the test goes on, and a sanitizer
// report ends the program: written there, it would end it without a word.
// The runtime keeps the descriptor it is handed for the process that handed
// it, and a forked child would write to a file of its own instead: each
// child hands it the copy again.
void keep_sanitizer_reports_on_started_stderr() {
  if (__sanitizer_set_report_fd == nullptr) return;
  started_stderr = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (started_stderr < 0) return;
  hand_started_stderr();
  ::pthread_atfork(nullptr, nullptr, hand_started_stderr);
}

}  // namespace
}  // namespace vornel::test

int main(int argc, char **argv) {
  vornel::test::keep_sanitizer_reports_on_started_stderr();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
