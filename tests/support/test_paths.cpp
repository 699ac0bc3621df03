#include "support/test_paths.h"

#include "support/fresh_child.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace vornel::test {

std::filesystem::path bin_dir() { return VORNEL_BIN_DIR; }

std::filesystem::path source_dir() { return VORNEL_SOURCE_DIR; }

namespace {

// One folder per test process: the process id keeps parallel CTest runs of
// different tests apart, and the whole folder goes when the process ends, so
// thousands of runs leave nothing behind in the temporary folder. A child
// that a test started afresh works in the folder of that test's process,
// which removes it.
const std::filesystem::path &process_scratch_root() {
  // Never destroyed, so the exit handler can still read it.
  static const auto *root = [] {
    const bool fresh_child = in_fresh_child();
    auto *path = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                           ("vornel-test-" + std::to_string(fresh_child ? ::getppid() : ::getpid())));
    if (!fresh_child)
      std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(process_scratch_root(), ignored);
      });
    return path;
  }();
  return *root;
}

}  // namespace

std::filesystem::path scratch_dir(const char *name) {
  auto dir = process_scratch_root() / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

std::string read_file(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace vornel::test
