// The peak resident memory of a process that does one photo's work through
// the C interface. Each scenario runs in a fresh child process (this program
// started again with a scenario argument), whose peak the parent reads with
// getrusage. Counters: "peak MB" is that peak; "B/px" is the peak above an
// idle session's, per pixel of the 24 MP photo — the figure the engine's
// memory budget for large photos is made of.
//
// One call each after the open: the open alone, a full-size render, a present
// into a 2560 x 1600 surface, a JPEG and a 16-bit TIFF export, for a 24 MP
// JPEG and a 24 MP DNG; and two whole edits: open and export the DNG; open,
// render, present and export the JPEG.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "photo_fixtures.h"
#include "support/test_surface.h"

namespace {

using namespace vornel::bench;

constexpr const char *kChildFlag = "--vornel-peak-scenario=";

std::string edit_request() { return std::string(R"({"photoId":"ffi-1",)") + kRecipe; }

std::string export_request(const char *name) {
  return edit_request() + R"(,"path":")" + (bench_dir() / name).string() + "\"}";
}

// What a scenario does to the open photo, in a session of its own.
using Steps = std::function<void(VornelSession *)>;

void run_on_photo(const std::string &photo, const Steps &steps) {
  VornelSession *session = vornel_session_create();
  if (!photo.empty()) call(vornel_session_open(session, ("{\"path\":\"" + photo + "\"}").c_str()));
  steps(session);
  vornel_session_free(session);
}

void nothing(VornelSession *) {}

void render_full_size(VornelSession *session) {
  const std::string request = edit_request() + R"(,"maxEdge":)" + std::to_string(kWidth) + "}";
  call(vornel_session_render(session, request.c_str()));
}

void present(VornelSession *session) {
  vornel::test::TestSurface surface;
  call(vornel_session_attach_surface(session, surface.layer(), R"({"width":2560,"height":1600})"));
  call(vornel_session_present(session, (edit_request() + R"(,"width":0,"height":0})").c_str()));
  vornel_session_detach_surface(session);
}

void export_jpeg(VornelSession *session) { call(vornel_session_export(session, export_request("peak.jpg").c_str())); }

void export_tiff(VornelSession *session) { call(vornel_session_export(session, export_request("peak.tif").c_str())); }

void whole_edit(VornelSession *session) {
  vornel::test::TestSurface surface;
  call(vornel_session_attach_surface(session, surface.layer(), R"({"width":2560,"height":1600})"));
  call(vornel_session_render(session, (edit_request() + R"(,"maxEdge":1800})").c_str()));
  call(vornel_session_histogram(session, (edit_request() + "}").c_str()));
  call(vornel_session_present(session, (edit_request() + R"(,"width":0,"height":0})").c_str()));
  export_jpeg(session);
  vornel_session_detach_surface(session);
}

enum class Photo { None, Jpeg, Dng };

struct Scenario {
  Photo photo;
  Steps steps;
};

const std::map<std::string, Scenario> &scenarios() {
  static const std::map<std::string, Scenario> table = {
      {"idle", {Photo::None, nothing}},
      {"jpeg-open", {Photo::Jpeg, nothing}},
      {"jpeg-render", {Photo::Jpeg, render_full_size}},
      {"jpeg-present", {Photo::Jpeg, present}},
      {"jpeg-export-jpeg", {Photo::Jpeg, export_jpeg}},
      {"jpeg-export-tiff", {Photo::Jpeg, export_tiff}},
      {"jpeg-edit", {Photo::Jpeg, whole_edit}},
      {"dng-open", {Photo::Dng, nothing}},
      {"dng-render", {Photo::Dng, render_full_size}},
      {"dng-export-jpeg", {Photo::Dng, export_jpeg}},
      {"dng-export-tiff", {Photo::Dng, export_tiff}},
  };
  return table;
}

std::string photo_path(Photo photo) {
  switch (photo) {
    case Photo::Jpeg: return jpeg_path();
    case Photo::Dng: return dng_path();
    case Photo::None: break;
  }
  return {};
}

// Runs this program as a child on the scenario and answers its peak in MB.
double child_peak_mb(const std::string &scenario) {
  // The photo is made here, so that its making does not count in the child.
  const std::string photo = photo_path(scenarios().at(scenario).photo);
  const std::string flag = kChildFlag + scenario;
  const pid_t child = ::fork();
  if (child == 0) {
    ::execl("/proc/self/exe", "peak_memory", flag.c_str(), photo.c_str(), static_cast<char *>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void peak_of(benchmark::State &state, const std::string &scenario) {
  static const double idle_mb = child_peak_mb("idle");
  double peak = 0;
  for (auto _ : state) {
    peak = child_peak_mb(scenario);
    if (peak < 0 || idle_mb < 0) return state.SkipWithError("the child process failed");
  }
  state.counters["peak MB"] = peak;
  state.counters["B/px"] = (peak - idle_mb) * 1024 * 1024 / (kMegapixels * 1e6);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 3 && std::strncmp(argv[1], kChildFlag, std::strlen(kChildFlag)) == 0) {
    const auto found = scenarios().find(argv[1] + std::strlen(kChildFlag));
    if (found == scenarios().end()) return 2;
    run_on_photo(argv[2], found->second.steps);
    std::filesystem::remove_all(bench_dir());  // this child's exports
    return 0;
  }
  for (const auto &[name, scenario] : scenarios()) {
    if (scenario.photo == Photo::None) continue;
    benchmark::RegisterBenchmark(("BM_Peak/" + name).c_str(),
                                 [name = name](benchmark::State &state) { peak_of(state, name); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
