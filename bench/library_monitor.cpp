// The file-system monitor over the generated tree of 100 folders and 10,000
// photo files: starting to watch it (on the worker, and the CPU time the
// start costs the GUI thread), and a burst of 500 new photos in one folder with 50
// renames in another, reported as one batch after the latency and the
// debounce. Counters in milliseconds, besides the number of watches the tree
// takes; the heartbeat counter is the worst lateness of a 16 ms timer on the
// GUI thread during the burst.

#include <benchmark/benchmark.h>

#include "gui_thread_probes.h"
#include "library/file_system_monitor.h"
#include "library_fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

using vornel::library::FileSystemMonitor;

const QTemporaryDir &tree() {
  static const QTemporaryDir *dir = [] {
    auto *made = new QTemporaryDir;
    if (!vornel::test::makeLibraryTree(made->path())) std::abort();
    return made;
  }();
  return *dir;
}

// The inotify watches this process holds, as the kernel lists them.
int inotifyWatches() {
  int watches = 0;
  const QDir fds(QStringLiteral("/proc/self/fdinfo"));
  for (const QString &fd : fds.entryList(QDir::Files)) {
    QFile info(fds.filePath(fd));
    if (!info.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray &line : info.readAll().split('\n')) watches += line.startsWith("inotify wd:");
  }
  return watches;
}

void BM_MonitorStart(benchmark::State &state) {
  vornel::bench::application();
  const QString root = tree().path();
  std::int64_t worstGuiNs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto monitor = std::make_unique<FileSystemMonitor>();
    monitor->waitForWorker();
    state.ResumeTiming();
    QElapsedTimer clock;
    clock.start();
    // CPU time, so that a loaded machine's preemption does not count.
    const std::int64_t guiBefore = vornel::bench::threadCpuNow();
    monitor->start({root});
    worstGuiNs = std::max(worstGuiNs, vornel::bench::threadCpuNow() - guiBefore);
    monitor->waitForWorker();
    state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    state.PauseTiming();
    state.counters["watches"] = inotifyWatches();
    monitor.reset();
    state.ResumeTiming();
  }
  state.counters["gui_ms"] = static_cast<double>(worstGuiNs) / 1e6;
}
BENCHMARK(BM_MonitorStart)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MonitorBurst(benchmark::State &state) {
  auto &app = vornel::bench::application();
  const QDir root(tree().path());
  const QString burstFolder = root.filePath("trip-1/day-0");
  const QString renameFolder = root.filePath("trip-1/day-1");
  const QByteArray jpeg = vornel::test::makeExifJpeg(std::nullopt);

  FileSystemMonitor monitor;
  QList<QSet<QString>> batches;
  qint64 reportNs = 0;
  QElapsedTimer clock;
  clock.start();
  monitor.onChange = [&](const QSet<QString> &changed) {
    if (batches.isEmpty()) reportNs = clock.nsecsElapsed();
    batches.append(changed);
  };
  monitor.start({root.path()});
  monitor.waitForWorker();

  // A photo's name after the rename of that round; the generated name
  // before the first.
  const auto renamed = [&](int photo, int ofRound) {
    const QString base = QStringLiteral("%1/IMG_%2").arg(renameFolder).arg(photo, 4, 10, QLatin1Char('0'));
    return ofRound < 0 ? base + ".JPG" : QStringLiteral("%1-r%2.JPG").arg(base).arg(ofRound);
  };
  double worstLateMs = 0, worstWorkerMs = 0;
  qint64 worstMissMs = 0;
  int round = 0;
  bool oneBatchOfBoth = true;
  for (auto _ : state) {
    batches.clear();
    const std::int64_t workerBefore = vornel::bench::threadCpuNs("com.vornel.fsmonitor");
    vornel::bench::Heartbeat heartbeat;
    // The burst comes from another program; here, another thread, so the
    // heartbeat measures the monitor and not the writing.
    std::atomic<qint64> lastWriteNs = 0;
    std::thread writer([&] {
      QStringList names;
      for (int i = 0; i < 500; ++i) names << QStringLiteral("burst-%1-%2.JPG").arg(round).arg(i);
      vornel::test::writeFiles(burstFolder, names, jpeg);
      for (int i = 0; i < 50; ++i) QFile::rename(renamed(i, round - 1), renamed(i, round));
      lastWriteNs = clock.nsecsElapsed();
    });
    while (lastWriteNs == 0) app.processEvents(QEventLoop::AllEvents, 5);
    writer.join();
    while (batches.isEmpty()) app.processEvents(QEventLoop::WaitForMoreEvents, 50);
    // Whatever else would come of the burst comes within another debounce.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1500) app.processEvents(QEventLoop::AllEvents, 50);
    oneBatchOfBoth = oneBatchOfBoth && batches.size() == 1 && batches[0] == QSet<QString>{burstFolder, renameFolder};
    const double lateMs = static_cast<double>(reportNs - lastWriteNs) / 1e6;
    state.SetIterationTime(lateMs / 1000);
    worstLateMs = std::max(worstLateMs, lateMs);
    worstWorkerMs = std::max(
        worstWorkerMs, static_cast<double>(vornel::bench::threadCpuNs("com.vornel.fsmonitor") - workerBefore) / 1e6);
    worstMissMs = std::max(worstMissMs, heartbeat.worstMissMs);
    ++round;
  }
  state.counters["report_after_last_write_ms"] = worstLateMs;
  state.counters["report_budget_ms"] =
      (FileSystemMonitor::defaultLatency + FileSystemMonitor::defaultDebounce) * 1000 + 100;
  state.counters["worker_cpu_ms"] = worstWorkerMs;
  state.counters["heartbeat_miss_ms"] = static_cast<double>(worstMissMs);
  state.counters["one_batch_of_both"] = oneBatchOfBoth;
}
BENCHMARK(BM_MonitorBurst)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
