// Marks read from XMP sidecars as other programs write them:
//   - one darktable sidecar of about 3 MB (a long editing history), read as
//     the cull store reads it;
//   - the ratings of 2,000 RAW photos with such sidecars (a short history
//     each) beside 2,000 without, shown by the cull store: wall time from
//     the load to the merge, nothing cached.

#include "darktable_sidecar.h"
#include "files/xmp_sidecar_writer.h"
#include "gui_thread_probes.h"
#include "library/cull_store.h"
#include "library_fixtures.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

namespace {

using namespace vornel;
using library::CullFlag;
using library::LibraryPhoto;
using library::PhotoCullState;

constexpr int kWithSidecars = 2000;
constexpr int kWithout = 2000;

void BM_DarktableSidecarOf3MB(benchmark::State &state) {
  QTemporaryDir dir;
  const QByteArray sidecar = test::darktableSidecar("3", 6000, 300);
  if (!test::writeFiles(dir.path(), {"DSC_0001.NEF"}, "raw") ||
      !test::writeFiles(dir.path(), {"DSC_0001.xmp"}, sidecar))
    std::abort();
  const LibraryPhoto photo = test::libraryPhotoAt(dir.filePath("DSC_0001.NEF"), true, dir.filePath("DSC_0001.xmp"));
  for (auto _ : state)
    if (bridge::XmpSidecarWriter::tryReadCullState(photo) != PhotoCullState(3, CullFlag::none))
      state.SkipWithError("the sidecar did not read");
  state.counters["MB"] = double(sidecar.size()) / 1e6;
}
BENCHMARK(BM_DarktableSidecarOf3MB)->Unit(benchmark::kMillisecond);

struct Folder {
  QTemporaryDir dir;
  QList<LibraryPhoto> photos;
  QStringList sidecars;

  Folder() {
    for (int i = 0; i < kWithSidecars + kWithout; ++i) {
      const QString base = QStringLiteral("DSC_%1").arg(i, 5, 10, QLatin1Char('0'));
      if (!test::writeFiles(dir.path(), {base + ".NEF"}, "raw")) std::abort();
      std::optional<QString> sidecar;
      if (i < kWithSidecars) {
        if (!test::writeFiles(dir.path(), {base + ".xmp"},
                              test::darktableSidecar(QByteArray::number(i % 5 + 1), 20, 300)))
          std::abort();
        sidecar = dir.filePath(base + ".xmp");
        sidecars << *sidecar;
      }
      photos << test::libraryPhotoAt(dir.filePath(base + ".NEF"), true, sidecar);
    }
  }

  // New modification times, so that a load finds nothing cached.
  void touchAll(int generation) {
    const timespec when{1'700'000'000 + generation, 0};
    const timespec times[2] = {when, when};
    for (const QString &file : std::as_const(sidecars))
      if (::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0) != 0) std::abort();
  }
};

void BM_RatingsOf2000RawWithSidecarsBeside2000Without(benchmark::State &state) {
  bench::application();
  Folder folder;
  int generation = 0;
  for (auto _ : state) {
    state.PauseTiming();
    folder.touchAll(++generation);
    library::CullStore store;
    state.ResumeTiming();
    QElapsedTimer wall;
    wall.start();
    store.load(folder.photos);
    QEventLoop loop;
    QObject::connect(&store, &library::CullStore::statesChanged, &loop, &QEventLoop::quit);
    QTimer::singleShot(120'000, &loop, &QEventLoop::quit);
    loop.exec();
    state.SetIterationTime(double(wall.nsecsElapsed()) / 1e9);
    if (store.states().size() != kWithSidecars) state.SkipWithError("the load missed marks");
  }
}
BENCHMARK(BM_RatingsOf2000RawWithSidecarsBeside2000Without)
    ->UseManualTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
