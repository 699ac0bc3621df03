// Ratings and flags written into 1,000 JPEGs of one folder, as a batch mark
// writes them, one photo after another: the folder holds only those 1,000
// photos, or the same 1,000 among 20,000 files. Each run writes into a folder
// made for it, so the batch pays for whatever the writes do with the folder
// once per run as well as for every photo. Time is wall time for the batch;
// `msPerMark` the same per photo.

#include "files/xmp_sidecar_writer.h"
#include "gui_thread_probes.h"
#include "library_fixtures.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <chrono>
#include <cstdlib>

namespace {

using namespace vornel;
using library::CullFlag;
using library::LibraryPhoto;
using library::PhotoCullState;

constexpr int kMarkedPhotos = 1000;

LibraryPhoto jpegAt(const QString &path) {
  LibraryPhoto photo;
  photo.id = path;
  photo.url = QUrl::fromLocalFile(path);
  photo.filename = path.section(u'/', -1);
  photo.ext = photo.filename.section(u'.', -1).toLower();
  photo.isRaw = false;
  return photo;
}

void BM_MarkBatchInFolder(benchmark::State &state) {
  bench::application();
  const int folderFiles = static_cast<int>(state.range(0));
  QTemporaryDir dir;
  const QString folder = dir.filePath("photos");
  QStringList names;
  for (int i = 0; i < folderFiles; ++i) names << QStringLiteral("DSC_%1.JPG").arg(i, 5, 10, QLatin1Char('0'));
  if (!test::writeFiles(folder, names, test::makeExifJpeg(QStringLiteral("2024:03:01 10:00:00")))) std::abort();
  // The marked photos are spread over the whole folder.
  QList<LibraryPhoto> marked;
  for (int i = 0; i < kMarkedPhotos; ++i)
    marked << jpegAt(QDir(folder).filePath(names[i * (folderFiles / kMarkedPhotos)]));

  int generation = 0;
  double seconds = 0;
  for (auto _ : state) {
    ++generation;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kMarkedPhotos; ++i)
      if (!bridge::XmpSidecarWriter::write(PhotoCullState((i + generation) % 6, CullFlag((i + generation) % 3)),
                                           marked[i]))
        std::abort();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["msPerMark"] = benchmark::Counter(seconds * 1e3 / kMarkedPhotos, benchmark::Counter::kAvgIterations);
}

// One batch a run, in a new folder each time.
BENCHMARK(BM_MarkBatchInFolder)
    ->Arg(1000)
    ->Arg(20000)
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
