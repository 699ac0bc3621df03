// The peak resident memory of a process that does one photo's work through
// the C interface: open and export a 24 MP DNG; open, render, present and
// export a 24 MP JPEG. Each run happens in a fresh child process (this
// program started again with a scenario argument), whose peak the parent
// reads with getrusage; the counter "peak MB" is that peak.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "photo_fixtures.h"
#include "support/test_surface.h"

namespace {

using namespace vornel::bench;

constexpr const char* kChildFlag = "--vornel-peak-scenario=";

void open_and_export_dng(const std::string& photo) {
  VornelSession* session = vornel_session_create();
  call(vornel_session_open(session, ("{\"path\":\"" + photo + "\"}").c_str()));
  const std::string out = (bench_dir() / "peak-dng.jpg").string();
  call(vornel_session_export(session, (R"({"photoId":"ffi-1","path":")" + out + "\"," + kRecipe + "}").c_str()));
  vornel_session_free(session);
}

void edit_and_export_jpeg(const std::string& photo) {
  VornelSession* session = vornel_session_create();
  vornel::test::TestSurface surface;
  call(vornel_session_open(session, ("{\"path\":\"" + photo + "\"}").c_str()));
  call(vornel_session_attach_surface(session, surface.layer(), R"({"width":2560,"height":1600})"));
  const std::string edit = std::string(R"({"photoId":"ffi-1",)") + kRecipe;
  call(vornel_session_render(session, (edit + R"(,"maxEdge":1800})").c_str()));
  call(vornel_session_histogram(session, (edit + "}").c_str()));
  call(vornel_session_present(session, (edit + R"(,"width":0,"height":0})").c_str()));
  const std::string out = (bench_dir() / "peak-jpeg.jpg").string();
  call(vornel_session_export(session, (edit + R"(,"path":")" + out + "\"}").c_str()));
  vornel_session_free(session);
}

// Runs this program as a child on the scenario and answers its peak in MB.
double child_peak_mb(const std::string& scenario, const std::string& photo) {
  const std::string flag = kChildFlag + scenario;
  const pid_t child = ::fork();
  if (child == 0) {
    ::execl("/proc/self/exe", "peak_memory", flag.c_str(), photo.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void peak_of(benchmark::State& state, const std::string& scenario, const std::string& photo) {
  double peak = 0;
  for (auto _ : state) {
    peak = child_peak_mb(scenario, photo);
    if (peak < 0) return state.SkipWithError("the child process failed");
  }
  state.counters["peak MB"] = peak;
}

void BM_PeakOpenAndExportDng24MP(benchmark::State& state) { peak_of(state, "dng", dng_path()); }
BENCHMARK(BM_PeakOpenAndExportDng24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PeakEditAndExportJpeg24MP(benchmark::State& state) { peak_of(state, "jpeg", jpeg_path()); }
BENCHMARK(BM_PeakEditAndExportJpeg24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strncmp(argv[1], kChildFlag, std::strlen(kChildFlag)) == 0) {
    const std::string scenario = argv[1] + std::strlen(kChildFlag);
    if (scenario == "dng") open_and_export_dng(argv[2]);
    if (scenario == "jpeg") edit_and_export_jpeg(argv[2]);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
