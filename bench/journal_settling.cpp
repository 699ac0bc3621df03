// What a start costs for a journal of rewrites whose photos lie on a disk
// that is not mounted: every entry read, its photo looked for and the entry
// left for the next start. 10,000 and 100,000 entries, each start a process
// of its own, as each start of the program reads its journal afresh. Time is
// wall time per start; counters: `startCpuS`, the start's own CPU time, and
// `lines`, what it said on standard error.

#include "base/file_replacement.h"
#include "engine/base/journal_entries_fixture.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Start {
  bool ended = false;
  double cpu_seconds = 0;
  long lines = 0;
};

double seconds(const timeval &time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; }

// Settles the journal of the data folder `data` in a child, as a start does.
Start start_with(const fs::path &data) {
  int said[2];
  if (::pipe(said) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    ::dup2(said[1], STDERR_FILENO);
    vornel::files::settle_backups_left();
    ::_exit(0);
  }
  ::close(said[1]);
  Start start;
  char chunk[1 << 14];
  for (ssize_t got; (got = ::read(said[0], chunk, sizeof chunk)) > 0;)
    start.lines += std::count(chunk, chunk + got, '\n');
  ::close(said[0]);
  int status = 0;
  rusage used{};
  if (child < 0 || ::wait4(child, &status, 0, &used) != child) return start;
  start.ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  start.cpu_seconds = seconds(used.ru_utime) + seconds(used.ru_stime);
  return start;
}

void BM_SettleEntriesOfADiskAway(benchmark::State &state) {
  const fs::path data = fs::temp_directory_path() /
                        ("vornel-journal-bench-" + std::to_string(::getpid()) + "-" + std::to_string(state.range(0)));
  fs::remove_all(data);
  if (!vornel::test::write_unreachable_entries(data, static_cast<std::size_t>(state.range(0)))) {
    state.SkipWithError("the journal could not be written");
    fs::remove_all(data);
    return;
  }
  double cpu = 0;
  long lines = 0;
  for (auto _ : state) {
    const Start start = start_with(data);
    if (!start.ended) state.SkipWithError("the start did not end");
    cpu += start.cpu_seconds;
    lines += start.lines;
  }
  state.counters["startCpuS"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
  state.counters["lines"] = benchmark::Counter(double(lines), benchmark::Counter::kAvgIterations);
  fs::remove_all(data);
}
BENCHMARK(BM_SettleEntriesOfADiskAway)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
