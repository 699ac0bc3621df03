#pragma once

#include "library/mount_table_watch.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThread>

#include <functional>
#include <memory>

namespace vornel::library {

class MonitorWorker;

// Watches the library roots and tells its owner, in debounced batches on the
// GUI thread, which folders changed in a way the library can show: a photo
// or sidecar file appeared, vanished or changed, or a subfolder appeared or
// vanished. A root that is renamed or removed reports its parent. Also says
// when the mount table changes.
//
// The watching, the comparing and both timers live on a worker thread, so
// the GUI thread only hands over paths and receives batches.
class FileSystemMonitor : public QObject {
  Q_OBJECT
 public:
  static constexpr double defaultDebounce = 0.6;
  static constexpr double defaultLatency = 0.5;

  // `latency` folds repeated events of one folder before it is compared;
  // `debounce` collects the changed folders into one batch. Without a mount
  // watch, the process's mount table is watched.
  explicit FileSystemMonitor(double debounce = defaultDebounce, double latency = defaultLatency,
                             std::unique_ptr<MountTableWatch> mounts = nullptr, QObject *parent = nullptr);
  ~FileSystemMonitor() override;

  // Called on the GUI thread; set them before `start`.
  std::function<void(const QSet<QString> &)> onChange;
  std::function<void()> onVolumesChanged;

  // Watches exactly these roots from now on, and awaits the `awaited` ones,
  // roots that are not there now: the folder each would lie in reports it
  // when it appears there (made, or renamed back). Folders watched for both
  // the old and the new roots keep their watches and what they already
  // collected, so a change that arrives during the owner's rebuild is still
  // reported; only collected folders outside every new root are dropped.
  void start(const QStringList &paths, const QStringList &awaited = {});
  void stop();

  const QStringList &watchedPaths() const { return paths; }

  // Blocks until the worker has applied every start and stop called before;
  // for tests and benchmarks that change the disk right after starting.
  void waitForWorker();

 private:
  void deliver(const QSet<QString> &changed);
  void setMountsConnected(bool connected);

  QThread thread;
  MonitorWorker *worker = nullptr;
  std::unique_ptr<MountTableWatch> mounts;
  QMetaObject::Connection mountsConnection;
  QStringList paths;
  bool watching = false;
};

}  // namespace vornel::library
