#pragma once

#include <filesystem>
#include <string>

namespace vornel::test {

// Where the build put the engine library, vornel-rawd and the other programs.
std::filesystem::path bin_dir();
// The checkout's root, for fixtures kept in the tree.
std::filesystem::path source_dir();
// A fresh empty folder, unique to this process and name, removed with the
// rest of the process's scratch folders when the process ends.
std::filesystem::path scratch_dir(const char *name);
// The whole file as bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path &path);

}  // namespace vornel::test
