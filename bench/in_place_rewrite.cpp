// A photo with a second name rewritten in place, as a mark written into it
// is: its old bytes copied into a backup, the rewrite marked and written
// down in the journal, the new bytes written, then all of that let go. Sizes
// of a small JPEG and of a 48 MB one. Time is wall time per rewrite, CPU the
// whole process's, so that work moved to another thread still counts; the
// process's own data folder holds the journal, as the user's would.

#include "base/file_replacement.h"
#include "base/file_writing.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

void BM_RewriteInPlace(benchmark::State &state) {
  const fs::path folder = fs::temp_directory_path() / ("vornel-in-place-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder / "data");
  ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
  const fs::path photo = folder / "photo.jpg";
  const std::string bytes(static_cast<std::size_t>(state.range(0)), 'o');
  const vornel::files::ContentWriter write = [&bytes](int file) {
    return vornel::files::write_all(file, bytes.data(), bytes.size());
  };
  vornel::files::replace_file(photo.string(), write);
  fs::create_hard_link(photo, folder / "second name.jpg");
  for (auto _ : state)
    if (vornel::files::replace_file(photo.string(), write) != 0) state.SkipWithError("the rewrite failed");
  state.SetBytesProcessed(state.iterations() * state.range(0));
  fs::remove_all(folder);
}

BENCHMARK(BM_RewriteInPlace)
    ->Arg(4 << 20)
    ->Arg(48 << 20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
