// Opening the 24 MP synthetic DNG and exporting it at full size as a JPEG,
// against LibRaw's own `dcraw_emu -T` decoding the same file to a TIFF. The
// two run alternately in each iteration, so that both see the same load; the
// iteration's time is ours, and the counters give the peer's time and our
// time over the peer's. The peer must be on the PATH (Debian's libraw-bin).

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <string>

#include "photo_fixtures.h"

extern char **environ;

namespace {

using namespace vornel::bench;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void open_and_export(const std::string &open, const std::string &export_request) {
  VornelSession *session = vornel_session_create();
  call(vornel_session_open(session, open.c_str()));
  call(vornel_session_export(session, export_request.c_str()));
  vornel_session_free(session);
}

// Runs `dcraw_emu -T path` and answers whether it succeeded.
bool peer_decodes(const std::string &path) {
  const std::string program = "dcraw_emu";
  const std::string tiff = "-T";
  char *const argv[] = {const_cast<char *>(program.c_str()), const_cast<char *>(tiff.c_str()),
                        const_cast<char *>(path.c_str()), nullptr};
  pid_t child = 0;
  if (::posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_OpenAndExportDng24MPAgainstDcrawEmu(benchmark::State &state) {
  const std::string path = dng_path();
  const std::string open = "{\"path\":\"" + path + "\"}";
  const std::string export_request =
      R"({"photoId":"ffi-1","path":")" + (bench_dir() / "dng.jpg").string() + "\"," + kRecipe + "}";
  double ours_total = 0;
  double peer_total = 0;
  for (auto _ : state) {
    const Clock::time_point ours = Clock::now();
    open_and_export(open, export_request);
    const double ours_seconds = seconds_since(ours);
    state.SetIterationTime(ours_seconds);
    ours_total += ours_seconds;

    const Clock::time_point peer = Clock::now();
    if (!peer_decodes(path)) return state.SkipWithError("dcraw_emu -T failed or is not installed");
    peer_total += seconds_since(peer);
  }
  state.counters["peer ms"] = 1e3 * peer_total / static_cast<double>(state.iterations());
  state.counters["ours/peer"] = ours_total / peer_total;
  state.counters["MP/s"] = benchmark::Counter(kMegapixels, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_OpenAndExportDng24MPAgainstDcrawEmu)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(10);

}  // namespace
