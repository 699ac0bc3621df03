#include "support/test_paths.h"

#include <unistd.h>

#include <string>

namespace vornel::test {

std::filesystem::path bin_dir() { return VORNEL_BIN_DIR; }

std::filesystem::path source_dir() { return VORNEL_SOURCE_DIR; }

std::filesystem::path scratch_dir(const char *name) {
  // The process id keeps parallel CTest runs of different tests apart.
  auto dir = std::filesystem::temp_directory_path() /
             ("vornel-test-" + std::to_string(::getpid())) / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace vornel::test
