// A whole edit against the floor plain codecs set, each side a process of its
// own, alternating in every iteration so that both see the same load:
// - a 5120 x 2880 progressive JPEG opened, edited and exported at full size
//   as a quality 92 JPEG, against `vips copy in.jpg out.jpg[Q=92]`;
// - an 8 MP DNG opened and exported at full size as a JPEG, against
//   `dcraw_emu -T` decoding it to a TIFF.
// Our side is this program started again with a child argument; its RAW
// decoder process counts with it (processor time and peak memory added).
// The iteration's time is ours; the counters give our wall time, processor
// time and peak memory over the peer's. The peers must be on the PATH
// (Debian's libvips-tools and libraw-bin); the JPEG fixture is made
// progressive by `vips` too.
//
// VORNEL_BENCH_JPEG and VORNEL_BENCH_RAW name other photos to use.

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "photo_fixtures.h"

extern char **environ;

namespace {

using namespace vornel::bench;
using Clock = std::chrono::steady_clock;

constexpr const char *kChildFlag = "--vornel-export-child";
constexpr const char *kFixtureFlag = "--vornel-make-fixtures";

// What one process cost: wall and processor seconds, peak resident MB.
struct Cost {
  double wall = 0;
  double cpu = 0;
  double peak_mb = 0;
};

double seconds(const timeval &t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// Runs the program to its end; nothing when it fails or cannot start. Our
// child reports its RAW decoder's processor seconds and peak kB on stdout.
std::optional<Cost> run(const std::vector<std::string> &args, bool ours) {
  std::vector<char *> argv;
  for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
  argv.push_back(nullptr);
  int out[2];
  if (::pipe(out) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const Clock::time_point start = Clock::now();
  pid_t child = 0;
  const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string said;
  char buffer[256];
  for (ssize_t got; spawned == 0 && (got = ::read(out[0], buffer, sizeof buffer)) > 0;)
    said.append(buffer, static_cast<std::size_t>(got));
  ::close(out[0]);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  struct rusage usage {};
  if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  Cost cost{std::chrono::duration<double>(Clock::now() - start).count(),
            seconds(usage.ru_utime) + seconds(usage.ru_stime), static_cast<double>(usage.ru_maxrss) / 1024.0};
  if (ours) {
    double decoder_cpu = 0, decoder_kb = 0;
    std::istringstream(said) >> decoder_cpu >> decoder_kb;
    cost.cpu += decoder_cpu;
    cost.peak_mb += decoder_kb / 1024.0;
  }
  return cost;
}

// A photo-like 5120 x 2880 picture: broad gradients, soft shapes and a
// little sensor noise, made progressive (4:4:4, quality 92) by vips.
void make_progressive_jpeg(const std::filesystem::path &dir) {
  constexpr std::uint32_t width = 5120, height = 2880;
  vornel::RgbF32Image image = vornel::RgbF32Image::blank(width, height);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const float u = static_cast<float>(x) / width, v = static_cast<float>(y) / height;
      const float noise = static_cast<float>(((x * 2654435761u) ^ (y * 40503u)) >> 24) / 255.0f * 0.03f;
      const float shapes = 0.15f * std::sin(9.0f * u + 4.0f * std::sin(5.0f * v)) * std::cos(7.0f * v - 3.0f * u);
      float *p = image.row(y) + 3 * x;
      p[0] = 0.25f + 0.5f * u * (1 - v) + shapes + noise;
      p[1] = 0.3f + 0.4f * v + 0.5f * shapes + noise;
      p[2] = 0.55f - 0.3f * u + 0.7f * shapes + noise;
    }
  auto bytes = encode_with_options(image, {vornel::color::ColorProfile::srgb(), vornel::ExportFormat::jpeg(98)});
  if (!bytes) throw std::runtime_error("fixture JPEG failed");
  const auto baseline = dir / "baseline.jpg";
  std::ofstream(baseline, std::ios::binary)
      .write(reinterpret_cast<const char *>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
  if (!run({"vips", "copy", baseline.string(), (dir / "photo.jpg").string() + "[Q=92,interlace,no_subsample]"}, false))
    throw std::runtime_error("vips could not make the progressive fixture");
}

// An 8 MP synthetic DNG with ramps and fine detail.
void make_eight_megapixel_dng(const std::filesystem::path &dir) {
  vornel::test::SyntheticDngOptions options;
  options.width = 3456;
  options.height = 2304;
  options.scene = [](std::uint32_t x, std::uint32_t y) {
    auto detail = static_cast<std::uint16_t>(((x / 3) ^ (y / 5)) & 0xff);
    return std::array<std::uint16_t, 3>{static_cast<std::uint16_t>(x * 3 + detail),
                                        static_cast<std::uint16_t>(y * 5 + detail),
                                        static_cast<std::uint16_t>((x + y) * 2 + detail)};
  };
  vornel::test::write_file((dir / "photo.dng").string(), vornel::test::make_synthetic_dng(options).bytes);
}

// The photos, made once by a child process: a process's peak memory counts
// the memory of the process that started it, so this one stays small.
const std::filesystem::path &fixtures() {
  static const std::filesystem::path dir = [] {
    const std::filesystem::path made = bench_dir();
    if (!run({"/proc/self/exe", kFixtureFlag, made.string()}, false))
      throw std::runtime_error("the fixture photos could not be made");
    return made;
  }();
  return dir;
}

std::string photo(const char *variable, const char *name) {
  if (const char *given = std::getenv(variable)) return given;
  return (fixtures() / name).string();
}

// The RAW decoder this process started: its processor seconds and peak kB,
// read before this process ends (the decoder then ends on its own).
std::pair<double, double> decoder_cost() {
  const std::string parent = std::to_string(::getpid());
  std::pair<double, double> cost{0, 0};
  DIR *proc = ::opendir("/proc");
  if (!proc) return cost;
  while (const dirent *entry = ::readdir(proc)) {
    const std::string pid = entry->d_name;
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream status("/proc/" + pid + "/status");
    std::string line, ppid;
    double peak_kb = 0;
    while (std::getline(status, line)) {
      if (line.rfind("PPid:", 0) == 0) ppid = line.substr(line.find_first_not_of(" \t", 5));
      if (line.rfind("VmHWM:", 0) == 0) peak_kb = std::atof(line.c_str() + 6);
    }
    if (ppid != parent) continue;
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string skip;
    for (int field = 3; field < 14; ++field) fields >> skip;  // state .. cmajflt
    double user = 0, system = 0;
    fields >> user >> system;
    cost.first += (user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    cost.second += peak_kb;
  }
  ::closedir(proc);
  return cost;
}

// The child: open, edit and export at full size, then report the decoder.
int export_child(const std::string &photo, const std::string &out) {
  VornelSession *session = vornel_session_create();
  call(vornel_session_open(session, ("{\"path\":\"" + photo + "\"}").c_str()));
  const std::string request =
      std::string(R"({"photoId":"ffi-1","path":")") + out + R"(","jpegQuality":92,)" + kRecipe + "}";
  call(vornel_session_export(session, request.c_str()));
  const auto [cpu, peak_kb] = decoder_cost();
  vornel_session_free(session);
  std::printf("%f %f\n", cpu, peak_kb);
  return 0;
}

void against(benchmark::State &state, const std::string &photo, const std::vector<std::string> &peer) {
  const std::string out = (bench_dir() / "ours.jpg").string();
  Cost ours_total, peer_total;
  for (auto _ : state) {
    const auto ours = run({"/proc/self/exe", kChildFlag, photo, out}, true);
    if (!ours) return state.SkipWithError("our export failed");
    const auto theirs = run(peer, false);
    if (!theirs) return state.SkipWithError("the peer failed or is not installed");
    state.SetIterationTime(ours->wall);
    ours_total.wall += ours->wall;
    ours_total.cpu += ours->cpu;
    ours_total.peak_mb = std::max(ours_total.peak_mb, ours->peak_mb);
    peer_total.wall += theirs->wall;
    peer_total.cpu += theirs->cpu;
    peer_total.peak_mb = std::max(peer_total.peak_mb, theirs->peak_mb);
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["peer ms"] = 1e3 * peer_total.wall / iterations;
  state.counters["wall/peer"] = ours_total.wall / peer_total.wall;
  state.counters["cpu/peer"] = ours_total.cpu / peer_total.cpu;
  state.counters["peak MB"] = ours_total.peak_mb;
  state.counters["peer peak MB"] = peer_total.peak_mb;
  state.counters["peak/peer"] = ours_total.peak_mb / peer_total.peak_mb;
}

void BM_JpegEditExportAgainstVipsCopy(benchmark::State &state) {
  const std::string jpeg = photo("VORNEL_BENCH_JPEG", "photo.jpg");
  against(state, jpeg, {"vips", "copy", jpeg, (bench_dir() / "vips.jpg").string() + "[Q=92]"});
}
BENCHMARK(BM_JpegEditExportAgainstVipsCopy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_RawExportAgainstDcrawEmu(benchmark::State &state) {
  const std::string raw = photo("VORNEL_BENCH_RAW", "photo.dng");
  against(state, raw, {"dcraw_emu", "-T", raw});
}
BENCHMARK(BM_RawExportAgainstDcrawEmu)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace

int main(int argc, char **argv) {
  if (argc == 4 && std::strcmp(argv[1], kChildFlag) == 0) return export_child(argv[2], argv[3]);
  if (argc == 3 && std::strcmp(argv[1], kFixtureFlag) == 0) {
    make_progressive_jpeg(argv[2]);
    make_eight_megapixel_dng(argv[2]);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(bench_dir());
  return 0;
}
