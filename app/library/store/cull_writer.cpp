#include "library/store/cull_writer.h"

#include "files/file_contents.h"
#include "files/xmp_sidecar_writer.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>

#include <pthread.h>

#include <algorithm>
#include <thread>

namespace vornel::library {

namespace {

// A photo's marks, and a RAW photo's sidecar, are written in the photo's
// folder; its id is the photo's cleaned path, so all its marks share a lane.
QString laneOf(const LibraryPhoto &photo) { return QFileInfo(photo.id).path(); }

}  // namespace

// One folder's marks, in the order they were set.
struct CullWriter::Lane {
  QList<Pending> queue;
  // The mark being written, until its answer is posted.
  std::optional<Pending> current;
};

// The lanes and their workers' state. The workers hold it too, so that a
// writer that abandoned its writes may go while the writes under way still
// run.
struct CullWriter::Lanes {
  explicit Lanes(Write write) : write(std::move(write)) {}

  const Write write;
  // Held only to take or post marks, never across a write.
  QMutex mutex;
  QWaitCondition idle;
  // By folder. A lane is here while it has a worker: from the mark that
  // starts one until that worker finds the queue empty and takes it out.
  QHash<QString, Lane> lanes;
  // The writer gave its writes up, and may be gone: nothing reaches it.
  bool abandoned = false;
};

CullWriter::CullWriter(Write write, QObject *parent)
    : QObject(parent),
      lanes_(std::make_shared<Lanes>(write ? std::move(write) : Write(&bridge::XmpSidecarWriter::write))) {}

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
  QStringList started;
  {
    const QMutexLocker lock(&lanes_->mutex);
    for (const Mark &mark : marks) {
      const quint64 ticket = ++lastTicket_;
      newestTicket_.insert(mark.photo.id, ticket);
      const Pending next{mark.state, mark.photo, ticket, batch};
      const QString folder = laneOf(mark.photo);
      // One worker at a time empties a lane; a key press on a large
      // selection starts it once.
      if (!lanes_->lanes.contains(folder)) started.append(folder);
      QList<Pending> &queue = lanes_->lanes[folder].queue;
      const auto queued = std::find_if(queue.begin(), queue.end(),
                                       [&](const Pending &pending) { return pending.photo.id == mark.photo.id; });
      if (queued != queue.end()) {
        replaced.append(*queued);
        *queued = next;
      } else {
        queue.append(next);
      }
    }
  }
  // A thread of its own rather than a pool's: a pool waits for its threads
  // as it goes, and an abandoned write must not hold up the end.
  for (const QString &folder : std::as_const(started)) std::thread(&CullWriter::drain, lanes_, folder, this).detach();
  for (const Pending &pending : std::as_const(replaced)) settle(pending.batch, pending.photo, std::nullopt);
}

void CullWriter::waitForDone() {
  QMutexLocker lock(&lanes_->mutex);
  while (!lanes_->lanes.isEmpty()) lanes_->idle.wait(&lanes_->mutex);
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
  QList<Pending> underWay;
  {
    const QMutexLocker lock(&lanes_->mutex);
    // The lanes themselves stay until their workers end, for waitForDone.
    for (Lane &lane : lanes_->lanes) {
      dropped.append(std::exchange(lane.queue, {}));
      if (lane.current) underWay.append(*std::exchange(lane.current, std::nullopt));
    }
    lanes_->abandoned = true;
  }
  // The queues hold each photo's newest mark only: none of these photos has
  // another on the way.
  for (const Pending &pending : std::as_const(dropped)) {
    newestTicket_.remove(pending.photo.id);
    settle(pending.batch, pending.photo, std::nullopt);
  }
  for (const Pending &pending : std::as_const(underWay)) answer(pending, bridge::MarkWriteFailure::abandoned);
}

void CullWriter::drain(const std::shared_ptr<Lanes> &lanes, const QString &folder, CullWriter *writer) {
  ::pthread_setname_np(::pthread_self(), "vornel-culls");
  QMutexLocker lock(&lanes->mutex);
  // Looked up anew under the lock each time: lanes added while this one
  // writes move the others.
  const auto lane = [&]() -> Lane & { return lanes->lanes[folder]; };
  while (!lanes->abandoned && !lane().queue.isEmpty()) {
    const Pending next = lane().queue.takeFirst();
    lane().current = next;
    lock.unlock();
    const bridge::MarkWrite outcome = lanes->write(next.state, next.photo);
    lock.relock();
    lane().current.reset();
    // Posted under the lock, which abandoning takes: once the writer has
    // abandoned its writes, nothing is posted to it.
    if (!lanes->abandoned)
      QMetaObject::invokeMethod(
          writer, [writer, next, outcome] { writer->answer(next, outcome); }, Qt::QueuedConnection);
  }
  lanes->lanes.remove(folder);
  lanes->idle.wakeAll();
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
