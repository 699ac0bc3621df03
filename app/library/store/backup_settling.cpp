#include "library/store/backup_settling.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

#include <pthread.h>

namespace vornel::library {

namespace {

// Trivially destroyed, so a thread still settling as the process exits
// counts down on memory that stays.
std::atomic<int> settlingThreads{0};

}  // namespace

// What the listener shares with the receiver's owner: the owner lets go of
// the receiver under the mutex, and the listener posts only under it, so
// nothing is posted to a receiver on its way out. The listener stays set for
// the program (a writer may settle a photo at any time until it ends), and
// keeps this alive, the receiver gone.
struct BackupSettling::Link {
  Link(QObject *receiver, PutRight putRight) : receiver(receiver), putRight(std::move(putRight)) {}

  std::mutex mutex;
  QObject *receiver;
  const PutRight putRight;

  // Told on the settling thread, with the photo perhaps locked: it only
  // queues.
  void tell(const QString &photo) {
    const std::lock_guard lock(mutex);
    if (!receiver) return;
    QMetaObject::invokeMethod(
        receiver, [putRight = putRight, photo] { putRight(photo); }, Qt::QueuedConnection);
  }
};

// Whether a settling runs, and whether it is to run once more when it ends.
struct BackupSettling::Runs {
  std::mutex mutex;
  bool running = false;
  bool again = false;

  // Whether the settling that just ended is to run again; counts it out of
  // running where not.
  bool goesOn() {
    const std::lock_guard lock(mutex);
    running = std::exchange(again, false);
    return running;
  }
};

BackupSettling::BackupSettling(const Listen &listen, Settle settle, QObject *receiver, PutRight putRight)
    : link_(std::make_shared<Link>(receiver, std::move(putRight))),
      runs_(std::make_shared<Runs>()),
      settle_(std::move(settle)) {
  if (listen) listen([link = link_](const QString &photo) { link->tell(photo); });
}

BackupSettling::~BackupSettling() {
  const std::lock_guard lock(link_->mutex);
  link_->receiver = nullptr;
}

void BackupSettling::start() {
  if (!settle_) return;
  {
    const std::lock_guard lock(runs_->mutex);
    if (runs_->running) {
      runs_->again = true;
      return;
    }
    runs_->running = true;
  }
  ++settlingThreads;
  std::thread([settle = settle_, runs = runs_]() mutable {
    pthread_setname_np(pthread_self(), "vornel-settle");
    {
      // Everything the thread holds goes before it counts itself out.
      const Settle run = std::move(settle);
      const std::shared_ptr<Runs> ran = std::move(runs);
      do run();
      while (ran->goesOn());
    }
    --settlingThreads;
  }).detach();
}

bool BackupSettling::anyRunning() { return settlingThreads.load() > 0; }

}  // namespace vornel::library
