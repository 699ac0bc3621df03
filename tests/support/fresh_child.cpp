#include "support/fresh_child.h"

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vornel::test {

namespace {

// In the child, a call that comes before the one it was started for: its
// work is done as it was in the test's own run, so that the rest of the test
// finds what it found there. This process has run the current test alone,
// so a fork of it inherits no other test's threads.
int status_of_forked(const std::function<void()> &work) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    work();
    ::_exit(0);
  }
  int status = 0;
  return ::waitpid(child, &status, 0) == child ? status : -1;
}

// How many threads this process runs.
int thread_count() {
  DIR *tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) return -1;
  int count = 0;
  while (const dirent *entry = ::readdir(tasks))
    if (entry->d_name[0] != '.') ++count;
  ::closedir(tasks);
  return count;
}

}  // namespace

int child_status(const std::function<void()> &work) {
  if (thread_count() == 1) return status_of_forked(work);
  return fresh_child_status(work);
}

int fresh_child_status(const std::function<void()> &work) {
  std::optional<int> status;
  const auto any_end = [&status](int ended) {
    status = ended;
    return true;
  };
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(work(), any_end, "");
  GTEST_FLAG_SET(death_test_style, style);
  if (status) return *status;
  return in_fresh_child() ? status_of_forked(work) : -1;
}

bool in_fresh_child() { return !GTEST_FLAG_GET(internal_run_death_test).empty(); }

}  // namespace vornel::test
