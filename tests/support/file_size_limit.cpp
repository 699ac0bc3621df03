/*
 * Swaps the process's file size limit and its SIGXFSZ handling, saving both for the destructor to
 * restore.
 */
#include "support/file_size_limit.h"

#include <gtest/gtest.h>

namespace vornel::test {

FileSizeLimit::FileSizeLimit(off_t bytes) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  EXPECT_EQ(::sigaction(SIGXFSZ, &ignore, &previousAction_), 0);
  EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &previousLimit_), 0);
  // The hard limit stays as it was: an unprivileged process could not raise it again.
  const rlimit limit{static_cast<rlim_t>(bytes), previousLimit_.rlim_max};
  EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
}

FileSizeLimit::~FileSizeLimit() {
  ::setrlimit(RLIMIT_FSIZE, &previousLimit_);
  ::sigaction(SIGXFSZ, &previousAction_, nullptr);
}

}  // namespace vornel::test
