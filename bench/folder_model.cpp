// The folder model over the generated tree of 100 folders and 10,000 photos,
// showing all photos: from the monitor's report of one new photo to the new
// photo list (the timing), with the longest the GUI thread spent on any one
// event (applying a result) and the worst lateness of a 16 ms heartbeat
// timer on the GUI thread, both in milliseconds.

#include <benchmark/benchmark.h>

#include "gui_thread_probes.h"
#include "library/file_system_monitor.h"
#include "library/folder_model.h"
#include "library/security_scoped_bookmarks.h"
#include "library_fixtures.h"
#include "basics/app_defaults.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

using vornel::library::FileSystemMonitor;
using vornel::library::FolderModel;
using vornel::library::LibraryPhoto;
using vornel::library::SecurityScopedBookmarks;

void runUntil(const std::function<bool()> &done) {
  while (!done()) vornel::bench::application().processEvents(QEventLoop::WaitForMoreEvents, 20);
}

void BM_OneNewPhotoToPublishedList(benchmark::State &state) {
  auto &app = vornel::bench::application();
  QTemporaryDir dir;
  const QString root = dir.filePath("library");
  if (!vornel::test::makeLibraryTree(root)) std::abort();
  vornel::shell::AppDefaults defaults(dir.filePath("settings.json"));

  auto monitor = std::make_unique<FileSystemMonitor>();
  FileSystemMonitor *watcher = monitor.get();
  FolderModel model(
      std::make_unique<SecurityScopedBookmarks>(defaults, SecurityScopedBookmarks::Policy::allowPlainFallback),
      {std::move(monitor), {}});
  model.addRoot(QUrl::fromLocalFile(root));
  model.showAllPhotos();
  runUntil([&] { return model.photos().size() == 10'000 && !model.isEnumerating(); });
  watcher->waitForWorker();

  // The report's moment: the model's own handler runs right after.
  QElapsedTimer clock;
  clock.start();
  qint64 reportNs = 0;
  auto handler = watcher->onChange;
  watcher->onChange = [&, handler](const QSet<QString> &changed) {
    reportNs = clock.nsecsElapsed();
    handler(changed);
  };

  const QByteArray jpeg = vornel::test::makeExifJpeg(std::nullopt);
  const QString folder = QDir(root).filePath("trip-4/day-7");
  int added = 0;
  qint64 worstMissMs = 0;
  double worstPublishMs = 0;
  app.longestEventNs = 0;
  for (auto _ : state) {
    const QString name = QStringLiteral("new-%1.jpg").arg(added++);
    vornel::bench::Heartbeat heartbeat;
    reportNs = 0;
    vornel::test::writeFiles(folder, {name}, jpeg);
    runUntil([&] {
      return model.photos().size() == 10'000 + added &&
             std::any_of(model.photos().cbegin(), model.photos().cend(),
                         [&](const LibraryPhoto &p) { return p.filename == name; });
    });
    const double publishMs = static_cast<double>(clock.nsecsElapsed() - reportNs) / 1e6;
    state.SetIterationTime(publishMs / 1000);
    worstPublishMs = std::max(worstPublishMs, publishMs);
    worstMissMs = std::max(worstMissMs, heartbeat.worstMissMs);
    // A rebuild that finds nothing new may follow; it is part of the cost.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300) app.processEvents(QEventLoop::AllEvents, 20);
    worstMissMs = std::max(worstMissMs, heartbeat.worstMissMs);
  }
  state.counters["publish_ms"] = worstPublishMs;
  state.counters["gui_event_ms"] = static_cast<double>(app.longestEventNs) / 1e6;
  state.counters["heartbeat_miss_ms"] = static_cast<double>(worstMissMs);
}
BENCHMARK(BM_OneNewPhotoToPublishedList)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
