#include "library/store/cull_writer.h"

#include "files/xmp_sidecar_writer.h"

#include <QMutexLocker>

#include <algorithm>

namespace vornel::library {

CullWriter::CullWriter(Write write, QObject *parent)
    : QObject(parent), write_(write ? std::move(write) : Write(&bridge::XmpSidecarWriter::write)) {
  worker_.setMaxThreadCount(1);
  worker_.setObjectName(QStringLiteral("vornel-culls"));
  // Idle between bursts of culling, the thread is not worth keeping.
  worker_.setExpiryTimeout(2000);
}

CullWriter::~CullWriter() { waitForDone(); }

void CullWriter::enqueue(const QList<Mark> &marks) {
  if (marks.isEmpty()) return;
  const quint64 batch = ++lastBatch_;
  batches_.insert(batch, {marks.size(), 0, {}});
  QList<Pending> replaced;
  bool start = false;
  {
    const QMutexLocker lock(&mutex_);
    for (const Mark &mark : marks) {
      const quint64 ticket = ++lastTicket_;
      newestTicket_.insert(mark.photo.id, ticket);
      const Pending next{mark.state, mark.photo, ticket, batch};
      const auto queued = std::find_if(queue_.begin(), queue_.end(),
                                       [&](const Pending &pending) { return pending.photo.id == mark.photo.id; });
      if (queued != queue_.end()) {
        replaced.append(*queued);
        *queued = next;
      } else {
        queue_.append(next);
      }
    }
    // One drain at a time empties the queue; a key press on a large
    // selection starts it once.
    start = !draining_;
    draining_ = true;
  }
  if (start) worker_.start([this] { drain(); });
  for (const Pending &pending : std::as_const(replaced)) settle(pending.batch, pending.photo, std::nullopt);
}

void CullWriter::waitForDone() { worker_.waitForDone(); }

QSet<QString> CullWriter::unwritten() const {
  QSet<QString> ids;
  ids.reserve(newestTicket_.size());
  for (auto it = newestTicket_.cbegin(); it != newestTicket_.cend(); ++it) ids.insert(it.key());
  return ids;
}

void CullWriter::dropQueued() {
  QList<Pending> dropped;
  {
    const QMutexLocker lock(&mutex_);
    dropped.swap(queue_);
  }
  // The queue holds each photo's newest mark only: none of these photos has
  // another on the way.
  for (const Pending &pending : std::as_const(dropped)) {
    newestTicket_.remove(pending.photo.id);
    settle(pending.batch, pending.photo, std::nullopt);
  }
}

void CullWriter::drain() {
  for (;;) {
    Pending next;
    {
      const QMutexLocker lock(&mutex_);
      if (queue_.isEmpty()) {
        draining_ = false;
        return;
      }
      next = queue_.takeFirst();
    }
    const bridge::MarkWrite outcome = write_(next.state, next.photo);
    QMetaObject::invokeMethod(
        this,
        [this, photo = std::move(next.photo), ticket = next.ticket, batch = next.batch, outcome] {
          const bool newest = newestTicket_.value(photo.id) == ticket;
          if (newest) newestTicket_.remove(photo.id);
          emit written(photo, outcome, newest);
          settle(batch, photo, outcome);
        },
        Qt::QueuedConnection);
  }
}

void CullWriter::settle(quint64 batch, const LibraryPhoto &photo, const std::optional<bridge::MarkWrite> &outcome) {
  const auto found = batches_.find(batch);
  if (found == batches_.end()) return;
  --found->waiting;
  if (outcome) {
    ++found->writes;
    if (const auto &failure = outcome->failure()) found->failed.append({photo, *failure});
  }
  if (found->waiting > 0) return;
  const Batch done = found.value();
  batches_.erase(found);
  emit batchWritten(done.failed, done.writes);
}

}  // namespace vornel::library
