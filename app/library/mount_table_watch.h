#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace vornel::library {

// Says when disks are mounted, unmounted or renamed (a new volume name shows
// only through a remount). An interface, so tests can simulate a change.
class MountTableWatch : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

 signals:
  void changed();
};

// The kernel flags /proc/self/mountinfo as exceptional on every change of
// this process's mount table.
class ProcMountTableWatch : public MountTableWatch {
  Q_OBJECT
 public:
  explicit ProcMountTableWatch(QObject *parent = nullptr);
  ~ProcMountTableWatch() override;

 private:
  int fd = -1;
  QSocketNotifier *notifier = nullptr;
};

}  // namespace vornel::library
