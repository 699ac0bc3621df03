#pragma once

// What the library benchmarks watch besides their own timings: how long the
// GUI thread is kept from its event loop, and how much CPU time a named
// worker thread spends.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <ctime>

namespace vornel::bench {

// The CPU time the calling thread has run so far, in nanoseconds.
inline std::int64_t threadCpuNow() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// The application object of a benchmark program: it takes the CPU time of
// every event it delivers on the GUI thread, so the longest one is what a
// result costs the window at worst (CPU time, so that a loaded machine's
// preemption does not count).
class TimedApplication : public QCoreApplication {
 public:
  TimedApplication(int &argc, char **argv) : QCoreApplication(argc, argv) {}

  bool notify(QObject *receiver, QEvent *event) override {
    // Events of other threads pass here too.
    if (QThread::currentThread() != thread()) return QCoreApplication::notify(receiver, event);
    const std::int64_t before = threadCpuNow();
    QElapsedTimer wall;
    wall.start();
    const bool handled = QCoreApplication::notify(receiver, event);
    const std::int64_t spent = threadCpuNow() - before;
    longestEventNs = std::max<std::int64_t>(longestEventNs, spent);
    longestEventWallNs = std::max<std::int64_t>(longestEventWallNs, wall.nsecsElapsed());
    return handled;
  }

  std::int64_t longestEventNs = 0;
  // The same in wall time: with little CPU time, an event that waited (on a
  // lock, a file, another thread); on a loaded machine also preemption.
  std::int64_t longestEventWallNs = 0;
};

inline TimedApplication &application() {
  static int argc = 1;
  static char name[] = "vornel-bench";
  static char *argv[] = {name, nullptr};
  static TimedApplication *instance = new TimedApplication(argc, argv);
  return *instance;
}

// A 16 ms timer on the GUI thread that keeps the latest beat's lateness.
class Heartbeat {
 public:
  static constexpr int intervalMs = 16;

  Heartbeat() {
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(intervalMs);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      const qint64 sinceLast = clock.restart();
      const std::int64_t queued = runQueueWaitNs();
      if (sinceLast - intervalMs > worstMissMs) {
        worstMissMs = sinceLast - intervalMs;
        worstMissQueuedMs = (queued - lastQueuedNs) / 1'000'000;
      }
      lastQueuedNs = queued;
    });
    clock.start();
    lastQueuedNs = runQueueWaitNs();
    timer.start();
  }

  // How much later than its interval the slowest beat came.
  qint64 worstMissMs = 0;
  // How long, within that slowest beat's interval, the GUI thread was ready
  // to run but waited for a processor: on a loaded machine, the part of the
  // miss that is the scheduler's, not the program's.
  qint64 worstMissQueuedMs = 0;

 private:
  // The calling thread's time spent waiting on a run queue so far.
  static std::int64_t runQueueWaitNs() {
    QFile schedstat(QStringLiteral("/proc/thread-self/schedstat"));
    if (!schedstat.open(QIODevice::ReadOnly)) return 0;
    return schedstat.readAll().split(' ').value(1).toLongLong();
  }

  QTimer timer;
  QElapsedTimer clock;
  std::int64_t lastQueuedNs = 0;
};

// The CPU time, in nanoseconds, that this process's thread of that name (as
// the kernel keeps it: at most 15 characters) has run so far; 0 when none.
inline std::int64_t threadCpuNs(const QByteArray &name) {
  const QDir tasks(QStringLiteral("/proc/self/task"));
  for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm(tasks.filePath(task + "/comm"));
    if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name.left(15)) continue;
    QFile schedstat(tasks.filePath(task + "/schedstat"));
    if (!schedstat.open(QIODevice::ReadOnly)) return 0;
    return schedstat.readAll().split(' ').value(0).toLongLong();
  }
  return 0;
}

}  // namespace vornel::bench
