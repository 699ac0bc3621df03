#include "library/store/backup_settling.h"

#include <atomic>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace vornel::library {

namespace {

// Trivially destroyed, so a thread still settling as the process exits
// counts down on memory that stays.
std::atomic<int> settlingThreads{0};

}  // namespace

// What the thread shares with its owner: the owner lets go of the receiver
// under the mutex, and the thread posts only under it, so nothing is posted
// to a receiver on its way out.
struct BackupSettling::Link {
  Link(QObject *receiver, PutRight putRight) : receiver(receiver), putRight(std::move(putRight)) {}

  std::mutex mutex;
  QObject *receiver;
  const PutRight putRight;

  void tell(const QString &photo) {
    const std::lock_guard lock(mutex);
    if (!receiver) return;
    QMetaObject::invokeMethod(
        receiver, [putRight = putRight, photo] { putRight(photo); }, Qt::QueuedConnection);
  }
};

BackupSettling::BackupSettling(Settle settle, QObject *receiver, PutRight putRight)
    : link_(std::make_shared<Link>(receiver, std::move(putRight))) {
  ++settlingThreads;
  std::thread([settle = std::move(settle), link = link_]() mutable {
    pthread_setname_np(pthread_self(), "vornel-settle");
    {
      // Everything the thread holds goes before it counts itself out.
      const Settle run = std::move(settle);
      const std::shared_ptr<Link> told = std::move(link);
      run([&told](const QString &photo) { told->tell(photo); });
    }
    --settlingThreads;
  }).detach();
}

BackupSettling::~BackupSettling() {
  const std::lock_guard lock(link_->mutex);
  link_->receiver = nullptr;
}

bool BackupSettling::anyRunning() { return settlingThreads.load() > 0; }

}  // namespace vornel::library
