// A mark given at once to many folders of one large JPEG each (a selection
// across a whole card's folders, rated with one key), written by the
// library's mark writer into the real files: the peak resident memory of the
// process that writes them, and the wall time until every mark is on disk.
// Each run is a child process (this program started again), whose peak the
// parent reads with getrusage. Counters: "peak MB", the child's peak; "idle
// MB", a child's that only starts; "threads", the most threads the child ran
// at once.

#include "library/store/cull_writer.h"
#include "library_fixtures.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace {

using namespace vornel;
using library::CullFlag;
using library::PhotoCullState;

constexpr const char *kChildFlag = "--vornel-marks-child=";
constexpr int kFolders = 200;

// A JPEG of noise, which compresses little, of about `megabytes`.
QByteArray largeJpeg(int megabytes) {
  // About 1.2 bytes a pixel at this quality.
  const int height = 2000;
  const int width = megabytes * 1024 * 1024 / height * 5 / 6;
  QImage image(width, height, QImage::Format_RGB32);
  QRandomGenerator noise(7);
  for (int y = 0; y < height; ++y) {
    auto *row = reinterpret_cast<quint32 *>(image.scanLine(y));
    for (int x = 0; x < width; ++x) row[x] = noise.generate() | 0xff000000u;
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 95);
  return bytes;
}

QString photoIn(const QString &root, int folder) {
  return QDir(root).filePath(QStringLiteral("folder%1/DSC_0001.JPG").arg(folder, 3, 10, QLatin1Char('0')));
}

// The threads of this process now.
int threadsNow() {
  int count = 0;
  for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

// In the child: the mark on every folder's photo, as one batch; the exit
// status carries the most threads seen.
int writeMarks(const QString &root, int rating) {
  int argc = 1;
  char name[] = "library_marks_many_folders";
  char *argv[] = {name, nullptr};
  QCoreApplication application(argc, argv);
  QList<library::CullWriter::Mark> marks;
  for (int i = 0; i < kFolders; ++i)
    marks.append({PhotoCullState(rating, CullFlag::pick), test::libraryPhotoAt(photoIn(root, i), false)});
  std::atomic<bool> done = false;
  std::atomic<int> mostThreads = 0;
  std::thread watch([&] {
    while (!done) {
      mostThreads = std::max(mostThreads.load(), threadsNow());
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  {
    library::CullWriter writer;
    writer.enqueue(marks);
    writer.waitForDone();
  }
  done = true;
  watch.join();
  return std::min(mostThreads.load(), 250);
}

struct ChildRun {
  double peakMb = -1;
  int threads = 0;
};

ChildRun runChild(const QString &root, int rating) {
  const std::string flag = kChildFlag + root.toStdString();
  const std::string ratingText = std::to_string(rating);
  const pid_t child = ::fork();
  if (child == 0) {
    ::execl("/proc/self/exe", "library_marks_many_folders", flag.c_str(), ratingText.c_str(),
            static_cast<char *>(nullptr));
    ::_exit(255);
  }
  int status = 0;
  struct rusage usage {};
  if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255)
    return {};
  return {static_cast<double>(usage.ru_maxrss) / 1024.0, WEXITSTATUS(status)};  // kilobytes on Linux
}

void BM_MarkOnePhotoInEachOf200Folders(benchmark::State &state) {
  const int megabytes = static_cast<int>(state.range(0));
  QTemporaryDir dir;
  const QByteArray photo = largeJpeg(megabytes);
  for (int i = 0; i < kFolders; ++i) {
    const QString path = photoIn(dir.path(), i);
    if (!QDir().mkpath(QFileInfo(path).path())) std::abort();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(photo) != photo.size()) std::abort();
  }
  // A child that writes nothing: what the process holds before any mark.
  const ChildRun idle = runChild(QStringLiteral("/nonexistent-%1").arg(::getpid()), 0);
  ChildRun run;
  int rating = 0;
  for (auto _ : state) {
    run = runChild(dir.path(), ++rating % 6);
    if (run.peakMb < 0) return state.SkipWithError("the child process failed");
  }
  state.counters["photo MB"] = static_cast<double>(photo.size()) / (1024.0 * 1024.0);
  state.counters["peak MB"] = run.peakMb;
  state.counters["idle MB"] = idle.peakMb;
  state.counters["threads"] = run.threads;
}

BENCHMARK(BM_MarkOnePhotoInEachOf200Folders)
    ->Arg(5)
    ->Arg(20)
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  if (argc == 3 && std::strncmp(argv[1], kChildFlag, std::strlen(kChildFlag)) == 0)
    return writeMarks(QString::fromLocal8Bit(argv[1] + std::strlen(kChildFlag)), std::atoi(argv[2]));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
