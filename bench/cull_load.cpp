// Ratings and flags of 10,000 photos read from their XMP by the cull store:
// 5,000 RAW-named files (70 KB each, so a content fingerprint reads a full
// prefix) with XMP sidecars and 5,000 tiny JPEGs with embedded XMP.
//   - the first load, nothing cached;
//   - a reload of the unchanged list;
//   - a reload after one rating write, which reads that one file again;
//   - an edited-state scan of the same photos, 1,000 of them with recipe
//     sidecars.
// Time is wall time from the call to the merge; the CPU column is the whole
// process's CPU time, all threads. Counters: `mergeMs`, the CPU time of the
// longest event on the GUI thread (the merge); `kBRead`, what the process
// read from files during the call.

#include "document/recipe_sidecar_store.h"
#include "files/xmp_sidecar_writer.h"
#include "gui_thread_probes.h"
#include "library/cull_store.h"
#include "library/edited_state_store.h"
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

#include <exiv2/exiv2.hpp>

#include <memory>

namespace {

using namespace vornel;
using library::CullFlag;
using library::LibraryPhoto;
using library::PhotoCullState;

constexpr int kRawPhotos = 5000;
constexpr int kJpegPhotos = 5000;
constexpr int kEditedPhotos = 1000;
constexpr qsizetype kRawFileBytes = 70 * 1024;

const char *const kLabels[] = {"", "Pick", "Rejected"};

PhotoCullState marksOf(int i) { return PhotoCullState(i % 6, CullFlag(i % 3)); }

QByteArray sidecarText(int i) {
  const PhotoCullState marks = marksOf(i);
  return QByteArray(
             R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">)"
             R"(<rdf:Description xmlns:xmp="http://ns.adobe.com/xap/1.0/" xmp:Rating=")") +
         QByteArray::number(marks.rating) + R"(" xmp:Label=")" + kLabels[i % 3] + R"("/></rdf:RDF></x:xmpmeta>)";
}

// The tiny JPEG with the photo's marks, and its number to keep the content
// of every photo its own.
QByteArray jpegWithXmp(const QByteArray &plain, int i) {
  auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(plain.constData()),
                                         static_cast<long>(plain.size()));
  image->readMetadata();
  image->xmpData()["Xmp.xmp.Rating"] = std::to_string(marksOf(i).rating);
  if (i % 3) image->xmpData()["Xmp.xmp.Label"] = kLabels[i % 3];
  image->xmpData()["Xmp.xmp.Nickname"] = "photo " + std::to_string(i);
  image->writeMetadata();
  Exiv2::BasicIo &io = image->io();
  io.open();
  const Exiv2::DataBuf bytes = io.read(io.size());
  return QByteArray(reinterpret_cast<const char *>(bytes.pData_), bytes.size_);
}

// What this process has read from files (and pipes) so far, in bytes.
qint64 bytesRead() {
  QFile io(QStringLiteral("/proc/self/io"));
  if (!io.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray &line : io.readAll().split('\n'))
    if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
  return 0;
}

// Runs the GUI thread's event loop until the signal comes; a minute at most.
template <typename Sender, typename Signal>
bool waitFor(const Sender *sender, Signal signal) {
  QEventLoop loop;
  QObject::connect(sender, signal, &loop, &QEventLoop::quit);
  bool timedOut = false;
  QTimer::singleShot(60000, &loop, [&] {
    timedOut = true;
    loop.quit();
  });
  loop.exec();
  return !timedOut;
}

// The photo folder and the recipe folder, made once for the program.
struct Library {
  QTemporaryDir dir;
  QList<LibraryPhoto> photos;
  // The files whose stamps the marks cache compares.
  QStringList marksFiles;
  qsizetype markedPhotos = 0;
  std::unique_ptr<bridge::RecipeSidecarStore> recipes;
  const bridge::Recipe defaultRecipe{{"exposure", 0.0}, {"contrast", 0.0}};

  Library() {
    const QString folder = dir.filePath("photos");
    for (int i = 0; i < kRawPhotos; ++i) {
      const QString base = QStringLiteral("IMG_%1").arg(i, 5, 10, QLatin1Char('0'));
      QByteArray raw = "raw photo " + QByteArray::number(i) + ' ';
      raw = raw.repeated(kRawFileBytes / raw.size() + 1).left(kRawFileBytes);
      if (!test::writeFiles(folder, {base + ".CR3"}, raw) || !test::writeFiles(folder, {base + ".xmp"}, sidecarText(i)))
        std::abort();
      photos << test::libraryPhotoAt(QDir(folder).filePath(base + ".CR3"), true, QDir(folder).filePath(base + ".xmp"));
      marksFiles << QDir(folder).filePath(base + ".xmp");
      if (!marksOf(i).isEmpty()) ++markedPhotos;
    }
    const QByteArray plain = test::makeExifJpeg(QStringLiteral("2024:03:01 10:00:00"));
    for (int i = 0; i < kJpegPhotos; ++i) {
      const QString name = QStringLiteral("DSC_%1.JPG").arg(i, 5, 10, QLatin1Char('0'));
      if (!test::writeFiles(folder, {name}, jpegWithXmp(plain, i))) std::abort();
      photos << test::libraryPhotoAt(QDir(folder).filePath(name), false);
      marksFiles << QDir(folder).filePath(name);
      if (!marksOf(i).isEmpty()) ++markedPhotos;
    }
    // Every tenth photo edited: half of them RAW, half JPEG.
    recipes = std::make_unique<bridge::RecipeSidecarStore>(dir.filePath("recipes"));
    for (int i = 0; i < kEditedPhotos; ++i) {
      bridge::EditDoc doc;
      doc.recipe = {{"exposure", 0.1 + i / 1000.0}, {"contrast", 0.2}, {"saturation", -0.1}, {"temperature", 0.05}};
      recipes->save(doc, std::nullopt, std::nullopt, std::nullopt, photos[i * 10].id);
    }
    recipes->flush();
  }

  // New modification times for every marks file, so the next load finds
  // nothing in the cache.
  void touchAll(int generation) {
    const timespec when{1'700'000'000 + generation, 0};
    const timespec times[2] = {when, when};
    for (const QString &file : std::as_const(marksFiles))
      if (::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0) != 0) std::abort();
  }
};

Library &library() {
  bench::application();
  static Library instance;
  return instance;
}

struct CallFigures {
  double wallSeconds = 0;
  qint64 bytes = 0;
  std::int64_t longestEventNs = 0;
};

CallFigures loadAndMerge(library::CullStore &store, const QList<LibraryPhoto> &photos) {
  bench::TimedApplication &app = bench::application();
  app.longestEventNs = 0;
  const qint64 readBefore = bytesRead();
  QElapsedTimer wall;
  wall.start();
  store.load(photos);
  if (!waitFor(&store, &library::CullStore::statesChanged)) std::abort();
  CallFigures figures;
  figures.wallSeconds = double(wall.nsecsElapsed()) / 1e9;
  figures.bytes = bytesRead() - readBefore;
  figures.longestEventNs = app.longestEventNs;
  return figures;
}

void report(benchmark::State &state, std::int64_t longestEventNs, qint64 bytes) {
  state.counters["mergeMs"] = benchmark::Counter(double(longestEventNs) / 1e6, benchmark::Counter::kAvgIterations);
  state.counters["kBRead"] = benchmark::Counter(double(bytes) / 1024, benchmark::Counter::kAvgIterations);
}

void BM_CullLoadFirst(benchmark::State &state) {
  Library &lib = library();
  int generation = 0;
  std::int64_t longest = 0;
  qint64 bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    lib.touchAll(++generation);
    library::CullStore store;
    state.ResumeTiming();
    const CallFigures figures = loadAndMerge(store, lib.photos);
    state.SetIterationTime(figures.wallSeconds);
    longest += figures.longestEventNs;
    bytes += figures.bytes;
    if (store.states().size() != lib.markedPhotos) state.SkipWithError("the load missed marks");
  }
  report(state, longest, bytes);
}
BENCHMARK(BM_CullLoadFirst)->UseManualTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CullReloadUnchanged(benchmark::State &state) {
  Library &lib = library();
  library::CullStore store;
  loadAndMerge(store, lib.photos);
  std::int64_t longest = 0;
  qint64 bytes = 0;
  for (auto _ : state) {
    const CallFigures figures = loadAndMerge(store, lib.photos);
    state.SetIterationTime(figures.wallSeconds);
    longest += figures.longestEventNs;
    bytes += figures.bytes;
  }
  report(state, longest, bytes);
}
BENCHMARK(BM_CullReloadUnchanged)
    ->UseManualTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// A rating written to one RAW photo's sidecar, as the store writes it, then
// the reload its change brings: `kBRead` is about one sidecar's size.
void BM_CullReloadAfterRatingWrite(benchmark::State &state) {
  Library &lib = library();
  library::CullStore store;
  loadAndMerge(store, lib.photos);
  const LibraryPhoto &rated = lib.photos[1];
  std::int64_t longest = 0;
  qint64 bytes = 0;
  int rating = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const PhotoCullState written(++rating % 5 + 1, CullFlag::pick);
    if (!bridge::XmpSidecarWriter::write(written, rated)) std::abort();
    state.ResumeTiming();
    const CallFigures figures = loadAndMerge(store, lib.photos);
    state.SetIterationTime(figures.wallSeconds);
    longest += figures.longestEventNs;
    bytes += figures.bytes;
    if (store.state(rated.id) != written) state.SkipWithError("the reload missed the written rating");
  }
  report(state, longest, bytes);
  state.counters["sidecarKB"] = double(QFileInfo(rated.pairedSidecarURL->toLocalFile()).size()) / 1024;
}
BENCHMARK(BM_CullReloadAfterRatingWrite)
    ->UseManualTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// A new store each time, as after launch: every photo is read, those without
// a sidecar of their own through the fingerprint index.
void BM_EditedStateScan(benchmark::State &state) {
  Library &lib = library();
  bench::TimedApplication &app = bench::application();
  std::int64_t longest = 0;
  qint64 bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    library::EditedStateStore store;
    app.longestEventNs = 0;
    const qint64 readBefore = bytesRead();
    state.ResumeTiming();
    QElapsedTimer wall;
    wall.start();
    store.ensureScored(lib.photos, *lib.recipes, lib.defaultRecipe);
    if (!waitFor(&store, &library::EditedStateStore::changed)) std::abort();
    state.SetIterationTime(double(wall.nsecsElapsed()) / 1e9);
    longest += app.longestEventNs;
    bytes += bytesRead() - readBefore;
    if (store.editedPaths().size() != kEditedPhotos) state.SkipWithError("the scan found other photos than the edited");
  }
  report(state, longest, bytes);
}
BENCHMARK(BM_EditedStateScan)->UseManualTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
