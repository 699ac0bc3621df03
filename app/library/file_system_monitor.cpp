/*
 * Bridges the GUI thread and a worker thread that does the watching. Calls go to the worker as
 * queued invocations, which run in the order they were posted, and batches come back the same way
 * into `deliver`, which passes them on only while `watching` is set. Mount changes take a separate
 * path past the worker, connected from `start` until `stop`.
 */
#include "library/file_system_monitor.h"

#include "library/monitor_worker.h"
#include "library/mount_table_watch.h"

#include <cmath>

namespace vornel::library {

namespace {

int toMs(double seconds) { return static_cast<int>(std::lround(seconds * 1000.0)); }

}  // namespace

FileSystemMonitor::FileSystemMonitor(double debounce, double latency, std::unique_ptr<MountTableWatch> mounts,
                                     QObject *parent)
    : QObject(parent), mounts(mounts ? std::move(mounts) : std::make_unique<ProcMountTableWatch>()) {
  thread.setObjectName(QStringLiteral("vornel-fswatch"));
  // The worker hands a batch back as a queued call on this object, which Qt
  // drops should the monitor be gone by then.
  worker = new MonitorWorker(toMs(latency), toMs(debounce), [this](QSet<QString> batch) {
    QMetaObject::invokeMethod(
        this, [this, batch = std::move(batch)] { deliver(batch); }, Qt::QueuedConnection);
  });
  worker->moveToThread(&thread);
  connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
  thread.start();
  // Posted here so that it runs on the worker's thread ahead of any `start`.
  QMetaObject::invokeMethod(
      worker, [w = worker] { w->setUp(); }, Qt::QueuedConnection);
}

FileSystemMonitor::~FileSystemMonitor() {
  stop();
  thread.quit();
  // The thread must have ended before the members go: destroying a QThread that still runs aborts
  // the program.
  thread.wait();
}

void FileSystemMonitor::start(const QStringList &newPaths, const QStringList &awaited) {
  paths = newPaths;
  watching = true;
  setMountsConnected(true);
  QMetaObject::invokeMethod(
      worker, [w = worker, newPaths, awaited] { w->start(newPaths, awaited); }, Qt::QueuedConnection);
}

void FileSystemMonitor::stop() {
  paths.clear();
  watching = false;
  setMountsConnected(false);
  QMetaObject::invokeMethod(
      worker, [w = worker] { w->stop(); }, Qt::QueuedConnection);
}

void FileSystemMonitor::waitForWorker() {
  // The empty call queues behind the earlier ones, so its return means they are done. Made from
  // the worker's own thread, it would deadlock.
  QMetaObject::invokeMethod(
      worker, [] {}, Qt::BlockingQueuedConnection);
}

void FileSystemMonitor::deliver(const QSet<QString> &changed) {
  // A batch collected before `stop` may still be on its way.
  if (watching && onChange) onChange(changed);
}

void FileSystemMonitor::setMountsConnected(bool connected) {
  // Without this check a second `start` would connect again, and one mount change would be
  // reported twice.
  if (connected == static_cast<bool>(mountsConnection)) return;
  if (!connected) {
    disconnect(mountsConnection);
    mountsConnection = {};
    return;
  }
  mountsConnection = connect(mounts.get(), &MountTableWatch::changed, this, [this] {
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (onVolumesChanged) onVolumesChanged();
        },
        Qt::QueuedConnection);
  });
}

}  // namespace vornel::library
