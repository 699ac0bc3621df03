#include "library/store/cull_writer.h"

#include "files/file_contents.h"
#include "files/xmp_sidecar_writer.h"

#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>

#include <pthread.h>

#include <algorithm>
#include <thread>

namespace vornel::library {

// The queue and the worker's state. The worker holds it too, so that a
// writer that abandoned its writes may go while the write under way still
// runs.
struct CullWriter::Lane {
  explicit Lane(Write write) : write(std::move(write)) {}

  const Write write;
  QMutex mutex;
  QWaitCondition idle;
  QList<Pending> queue;
  // The mark being written, until its answer is posted.
  std::optional<Pending> current;
  bool draining = false;
  // The writer gave its writes up, and may be gone: nothing reaches it.
  bool abandoned = false;
};

CullWriter::CullWriter(Write write, QObject *parent)
    : QObject(parent),
      lane_(std::make_shared<Lane>(write ? std::move(write) : Write(&bridge::XmpSidecarWriter::write))) {}

CullWriter::~CullWriter() {
  if (abandoned_)
    bridge::quitWithoutWaitingForWrites();
  else
    waitForDone();
}

void CullWriter::enqueue(const QList<Mark> &marks) {
  if (marks.isEmpty() || abandoned_) return;
  const quint64 batch = ++lastBatch_;
  batches_.insert(batch, {marks.size(), 0, {}});
  QList<Pending> replaced;
  bool start = false;
  {
    const QMutexLocker lock(&lane_->mutex);
    QList<Pending> &queue = lane_->queue;
    for (const Mark &mark : marks) {
      const quint64 ticket = ++lastTicket_;
      newestTicket_.insert(mark.photo.id, ticket);
      const Pending next{mark.state, mark.photo, ticket, batch};
      const auto queued = std::find_if(queue.begin(), queue.end(),
                                       [&](const Pending &pending) { return pending.photo.id == mark.photo.id; });
      if (queued != queue.end()) {
        replaced.append(*queued);
        *queued = next;
      } else {
        queue.append(next);
      }
    }
    // One drain at a time empties the queue; a key press on a large
    // selection starts it once.
    start = !lane_->draining;
    lane_->draining = true;
  }
  // A thread of its own rather than a pool's: a pool waits for its threads
  // as it goes, and an abandoned write must not hold up the end.
  if (start) std::thread(&CullWriter::drain, lane_, this).detach();
  for (const Pending &pending : std::as_const(replaced)) settle(pending.batch, pending.photo, std::nullopt);
}

void CullWriter::waitForDone() {
  QMutexLocker lock(&lane_->mutex);
  while (lane_->draining) lane_->idle.wait(&lane_->mutex);
}

QSet<QString> CullWriter::unwritten() const {
  QSet<QString> ids;
  ids.reserve(newestTicket_.size());
  for (auto it = newestTicket_.cbegin(); it != newestTicket_.cend(); ++it) ids.insert(it.key());
  return ids;
}

void CullWriter::abandon() {
  if (abandoned_) return;
  abandoned_ = true;
  QList<Pending> dropped;
  std::optional<Pending> underWay;
  {
    const QMutexLocker lock(&lane_->mutex);
    dropped.swap(lane_->queue);
    underWay = std::exchange(lane_->current, std::nullopt);
    lane_->abandoned = true;
  }
  // The queue holds each photo's newest mark only: none of these photos has
  // another on the way.
  for (const Pending &pending : std::as_const(dropped)) {
    newestTicket_.remove(pending.photo.id);
    settle(pending.batch, pending.photo, std::nullopt);
  }
  if (underWay) answer(*underWay, bridge::MarkWriteFailure::abandoned);
}

void CullWriter::drain(const std::shared_ptr<Lane> &lane, CullWriter *writer) {
  ::pthread_setname_np(::pthread_self(), "vornel-culls");
  QMutexLocker lock(&lane->mutex);
  while (!lane->abandoned && !lane->queue.isEmpty()) {
    const Pending next = lane->queue.takeFirst();
    lane->current = next;
    lock.unlock();
    const bridge::MarkWrite outcome = lane->write(next.state, next.photo);
    lock.relock();
    lane->current.reset();
    // Posted under the lock, which abandoning takes: once the writer has
    // abandoned its writes, nothing is posted to it.
    if (!lane->abandoned)
      QMetaObject::invokeMethod(
          writer, [writer, next, outcome] { writer->answer(next, outcome); }, Qt::QueuedConnection);
  }
  lane->draining = false;
  lane->idle.wakeAll();
}

void CullWriter::answer(const Pending &pending, const bridge::MarkWrite &outcome) {
  const bool newest = newestTicket_.value(pending.photo.id) == pending.ticket;
  if (newest) {
    newestTicket_.remove(pending.photo.id);
    if (const auto &failure = outcome.failure())
      refused_.insert(pending.photo.id, {pending.photo, *failure});
    else
      refused_.remove(pending.photo.id);
  }
  emit written(pending.photo, outcome, newest);
  settle(pending.batch, pending.photo, outcome);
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
