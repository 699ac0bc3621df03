#include "library/store/cull_writer.h"

#include "files/file_contents.h"
#include "files/file_identity.h"
#include "files/xmp_sidecar_writer.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QWaitCondition>

#include <pthread.h>

#include <algorithm>
#include <thread>

namespace vornel::library {

namespace {

using Clock = std::chrono::steady_clock;

// A photo's marks, and a RAW photo's sidecar, are written in the photo's
// folder; its id is the photo's cleaned path, so all its marks share a lane.
QString laneOf(const LibraryPhoto &photo) { return QFileInfo(photo.id).path(); }

}  // namespace

int markWritesPerMachine() { return std::max(2, QThread::idealThreadCount()); }

// One folder's marks, in the order they were set.
struct CullWriter::Lane {
  QList<Pending> queue;
  // The mark being written, until its answer is posted.
  std::optional<Pending> current;
  Clock::time_point began;
  // The write under way outlasted the stall bound and gave its place up.
  bool stalled = false;
  // What the write under way found its file to be, once it looked: one with
  // other names on a file system that may number them apart, on this
  // device (writeApart); nothing for any other.
  bool lookedUp = false;
  std::optional<quint64> apartOn;
  // The write under way waits for marks given before it, and gave its place
  // up meanwhile.
  bool gaveWay = false;
};

// The lanes and their workers' state. The workers hold it too, so that a
// writer that abandoned its writes may go while the writes under way still
// run.
struct CullWriter::Lanes : std::enable_shared_from_this<Lanes> {
  Lanes(Write write, CullWriteLimits limits) : write(std::move(write)), limits(limits) {}

  // Under the lock: starts workers for the folders waiting, as many as
  // places are free, and a standby once folders wait with every place held.
  void staff(CullWriter *writer);
  // A worker's thread. A standby starts without a place.
  void serve(CullWriter *writer, bool standby);
  // Under the lock, for the standby: waits a while for a place, and takes
  // one from the write that has held its place past the stall bound.
  void waitForPlace();
  // Under the lock: writes the next mark of the folder waiting longest, with
  // the lock let go. False when the write outlasted the stall bound and its
  // place went to another worker meanwhile.
  bool writeNext(QMutexLocker<QMutex> &lock, CullWriter *writer);
  // Under the lock, let go while the file is looked up and written: writes
  // the mark once no other folder's worker writes its file, leaving out the
  // rating or flag a mark given later wrote into the file meanwhile through
  // another of its names. A mark left with nothing to write is answered as
  // the writes that carry it went: what the user gave last is what the file
  // is to hold, and it holds it only if they stored it.
  bridge::MarkWrite writeInTurn(QMutexLocker<QMutex> &lock, CullWriter *writer, const QString &folder,
                                const Pending &pending);
  // Under the lock, let go while the file is written: writes the mark of
  // `folder`'s write under way, whose file has other names on a file system
  // that may number them apart, on `device`. Its identity tells it from no
  // other file there, so no change of it is left out for another's; instead
  // each of its changes waits until every rating or flag given before it
  // that may be of that file is written: one of another folder's write under
  // way on that device or not yet looked at, or queued there, but for a
  // folder whose write stalled elsewhere or before it could look (one that
  // stopped answering). The changes it may write go in first; while none
  // may, its place goes to the folders waiting. The file system's own turn
  // (files::take_file_system_turn) has the writes of that device read what
  // the one before wrote, so every change given lands.
  bridge::MarkWrite writeApart(QMutexLocker<QMutex> &lock, CullWriter *writer, const QString &folder,
                               const Pending &pending);
  // Under the lock: of `left`, the changes of `folder`'s write under way
  // that no mark given before waits ahead of (writeApart).
  CullChange notWaiting(const QString &folder, quint64 device, const Pending &pending, CullChange left) const;
  // Under the lock: `folder`'s write under way gives its place up while it
  // waits.
  void giveWay(CullWriter *writer, const QString &folder);

  const Write write;
  const CullWriteLimits limits;
  // How long a write holds its place. A write that outlasted it and came
  // back all the same was slow, not hung (a slow network folder, a card
  // reader): the bound grows past it, so that slow writes do not each start
  // another beside them until every folder's photo is in memory at once. A
  // hung write never comes back, and leaves the bound as it was.
  Clock::duration stalledAfter = limits.stalledAfter;
  // Held only to take or post marks, never across a write.
  QMutex mutex;
  QWaitCondition idle;
  // For the standby: a place was given up, or no folder waits any more.
  QWaitCondition placeFreed;
  // By folder. A lane is here from its first mark until its queue is empty
  // and no write of it is under way.
  QHash<QString, Lane> lanes;
  // The folders whose marks wait for a place, longest waiting first. None
  // has a write under way: a folder is written one mark at a time.
  QList<QString> ready;
  // Workers holding a place, writing or about to take the next folder, and
  // of them those writing.
  int placesHeld = 0;
  int placesWriting = 0;
  // A worker waits for a place, which it takes from a stalled write.
  bool standby = false;
  // Each file marks were written into since no folder last had any waiting,
  // by identity: of its rating and of its flag, the newest written into it
  // or being written (its ticket) and how that write went; and whether a
  // write of it is under way. The names of one file may be in several
  // folders' lanes.
  struct Carrier {
    quint64 ticket = 0;
    bridge::MarkWrite outcome;
  };
  struct FileTurn {
    Carrier rating;
    Carrier flag;
    bool writing = false;
  };
  QHash<bridge::FileIdentity, FileTurn> files;
  // A file's write ended, or the writes were abandoned.
  QWaitCondition fileFreed;
  // The writer gave its writes up, and may be gone: nothing reaches it.
  bool abandoned = false;
};

CullWriter::CullWriter(Write write, CullWriteLimits limits, QObject *parent)
    : QObject(parent),
      lanes_(std::make_shared<Lanes>(write ? std::move(write) : Write(&bridge::XmpSidecarWriter::write), limits)) {}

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
  {
    const QMutexLocker lock(&lanes_->mutex);
    for (const Mark &mark : marks) {
      const quint64 ticket = ++lastTicket_;
      newestTicket_.insert(mark.photo.id, ticket);
      const Pending next{mark.change, mark.photo, ticket, ticket, ticket, batch};
      const QString folder = laneOf(mark.photo);
      if (!lanes_->lanes.contains(folder)) lanes_->ready.append(folder);
      QList<Pending> &queue = lanes_->lanes[folder].queue;
      const auto queued = std::find_if(queue.begin(), queue.end(),
                                       [&](const Pending &pending) { return pending.photo.id == mark.photo.id; });
      if (queued != queue.end()) {
        replaced.append(*queued);
        *queued = queued->then(next);
      } else {
        queue.append(next);
      }
    }
    lanes_->staff(this);
    // A change taken in may leave an older one out that a write waits for.
    if (!replaced.isEmpty()) lanes_->fileFreed.wakeAll();
  }
  for (const Pending &pending : std::as_const(replaced)) settle(pending.batch, pending.photo, std::nullopt);
}

void CullWriter::waitForDone() {
  QMutexLocker lock(&lanes_->mutex);
  while (!lanes_->lanes.isEmpty() || lanes_->standby) lanes_->idle.wait(&lanes_->mutex);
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
    // A lane with a write under way stays until its worker ends, for
    // waitForDone.
    for (auto lane = lanes_->lanes.begin(); lane != lanes_->lanes.end();) {
      dropped.append(std::exchange(lane->queue, {}));
      if (lane->current) {
        underWay.append(*std::exchange(lane->current, std::nullopt));
        ++lane;
      } else {
        lane = lanes_->lanes.erase(lane);
      }
    }
    lanes_->ready.clear();
    lanes_->abandoned = true;
    lanes_->placeFreed.wakeAll();
    lanes_->fileFreed.wakeAll();
    lanes_->idle.wakeAll();
  }
  // The queues hold each photo's newest mark only: none of these photos has
  // another on the way.
  for (const Pending &pending : std::as_const(dropped)) {
    newestTicket_.remove(pending.photo.id);
    settle(pending.batch, pending.photo, std::nullopt);
  }
  for (const Pending &pending : std::as_const(underWay)) answer(pending, bridge::MarkWriteFailure::abandoned);
}

void CullWriter::Lanes::staff(CullWriter *writer) {
  // Workers holding a place between writes take waiting folders too.
  const qsizetype unserved = ready.size() - (placesHeld - placesWriting);
  const qsizetype started =
      std::clamp<qsizetype>(limits.writesAtOnce - placesHeld, 0, std::max<qsizetype>(unserved, 0));
  // Threads of their own rather than a pool's: a pool waits for its threads
  // as it goes, and an abandoned write must not hold up the end.
  const auto start = [&](bool asStandby) {
    std::thread([self = shared_from_this(), writer, asStandby] { self->serve(writer, asStandby); }).detach();
  };
  for (qsizetype i = 0; i < started; ++i) {
    ++placesHeld;
    start(false);
  }
  if (unserved > started && !standby) {
    standby = true;
    start(true);
  }
}

void CullWriter::Lanes::serve(CullWriter *writer, bool asStandby) {
  ::pthread_setname_np(::pthread_self(), "vornel-culls");
  QMutexLocker lock(&mutex);
  bool holding = !asStandby;
  while (!abandoned && !ready.isEmpty()) {
    if (!holding && placesHeld < limits.writesAtOnce) {
      ++placesHeld;
      holding = true;
      if (std::exchange(asStandby, false)) standby = false;
    }
    if (holding) {
      holding = writeNext(lock, writer);
    } else if (asStandby || !standby) {
      // A worker whose write stalled came back to find every place taken:
      // it stands by, unless another already does.
      standby = asStandby = true;
      waitForPlace();
    } else {
      break;
    }
  }
  if (holding) --placesHeld;
  if (asStandby) standby = false;
  placeFreed.wakeAll();
  idle.wakeAll();
}

void CullWriter::Lanes::waitForPlace() {
  Lane *oldest = nullptr;
  for (Lane &lane : lanes)
    if (lane.current && !lane.stalled && !lane.gaveWay && (!oldest || lane.began < oldest->began)) oldest = &lane;
  const Clock::duration left = (oldest ? oldest->began + stalledAfter : Clock::now()) - Clock::now();
  if (oldest && left <= Clock::duration::zero()) {
    oldest->stalled = true;
    --placesHeld;
    --placesWriting;
    // Its marks are no longer waited for.
    fileFreed.wakeAll();
    return;
  }
  // Every place held and no write under way: the workers holding them are
  // about to take the waiting folders; they are looked at again shortly.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(oldest ? left : stalledAfter);
  placeFreed.wait(&mutex, QDeadlineTimer(wait));
}

bool CullWriter::Lanes::writeNext(QMutexLocker<QMutex> &lock, CullWriter *writer) {
  const QString folder = ready.takeFirst();
  // Looked up anew under the lock each time: lanes added while this one
  // writes move the others.
  const auto lane = [&]() -> Lane & { return lanes[folder]; };
  const Pending next = lane().queue.takeFirst();
  lane().current = next;
  lane().began = Clock::now();
  lane().stalled = false;
  lane().lookedUp = false;
  lane().apartOn.reset();
  lane().gaveWay = false;
  ++placesWriting;
  // A standby that took its place leaves none behind it.
  if (!ready.isEmpty()) staff(writer);
  const bridge::MarkWrite outcome = writeInTurn(lock, writer, folder, next);
  const bool stalled = lane().stalled;
  const bool placeHeld = !stalled && !lane().gaveWay;
  if (stalled) stalledAfter = std::max(stalledAfter, 2 * (Clock::now() - lane().began));
  if (placeHeld) --placesWriting;
  lane().current.reset();
  if (abandoned || lane().queue.isEmpty())
    lanes.remove(folder);
  else
    ready.append(folder);
  // No mark waits that could be older than one these files hold.
  if (lanes.isEmpty()) files.clear();
  // Posted under the lock, which abandoning takes: once the writer has
  // abandoned its writes, nothing is posted to it.
  if (!abandoned)
    QMetaObject::invokeMethod(
        writer, [writer, next, outcome] { writer->answer(next, outcome); }, Qt::QueuedConnection);
  return placeHeld;
}

bridge::MarkWrite CullWriter::Lanes::writeInTurn(QMutexLocker<QMutex> &lock, CullWriter *writer, const QString &folder,
                                                 const Pending &pending) {
  lock.unlock();
  // A folder that stopped answering holds up its own worker only.
  const QString marksFile = bridge::XmpSidecarWriter::marksFilePath(pending.photo);
  const bridge::FileIdentity file = bridge::fileIdentity(marksFile);
  // Only a file with other names can be reached through another name.
  const bool apart = file.path.isEmpty() && bridge::namesToldApart(marksFile);
  lock.relock();
  lanes[folder].lookedUp = true;
  if (apart) lanes[folder].apartOn = file.device;
  // A write of another name's mark may have waited to know this file.
  fileFreed.wakeAll();
  if (apart) return writeApart(lock, writer, folder, pending);
  while (!abandoned && files.value(file).writing) fileFreed.wait(&mutex);
  if (abandoned) return {};
  FileTurn &turn = files[file];
  CullChange left = pending.change;
  bridge::MarkWrite carried;
  const auto writtenOver = [&](const Carrier &later, quint64 ticket) {
    if (later.ticket <= ticket) return false;
    if (carried.stored()) carried = later.outcome;
    return true;
  };
  if (left.rating && writtenOver(turn.rating, pending.ratingTicket)) left.rating.reset();
  if (left.flag && writtenOver(turn.flag, pending.flagTicket)) left.flag.reset();
  if (left.isEmpty()) return carried;
  if (left.rating) turn.rating.ticket = pending.ratingTicket;
  if (left.flag) turn.flag.ticket = pending.flagTicket;
  turn.writing = true;
  lock.unlock();
  const bridge::MarkWrite outcome = write(left, pending.photo);
  lock.relock();
  // Looked up anew: files of other lanes may have come meanwhile.
  FileTurn &written = files[file];
  if (left.rating) written.rating.outcome = outcome;
  if (left.flag) written.flag.outcome = outcome;
  written.writing = false;
  fileFreed.wakeAll();
  return outcome;
}

bridge::MarkWrite CullWriter::Lanes::writeApart(QMutexLocker<QMutex> &lock, CullWriter *writer, const QString &folder,
                                                const Pending &pending) {
  const quint64 device = *lanes[folder].apartOn;
  CullChange left = pending.change;
  bridge::MarkWrite outcome;
  while (!abandoned && !left.isEmpty() && outcome.stored()) {
    const CullChange now = notWaiting(folder, device, pending, left);
    if (now.isEmpty()) {
      giveWay(writer, folder);
      fileFreed.wait(&mutex);
      continue;
    }
    lock.unlock();
    outcome = write(now, pending.photo);
    lock.relock();
    // Abandoning took the write under way from its lane.
    if (abandoned) break;
    if (now.rating) left.rating.reset();
    if (now.flag) left.flag.reset();
    // Looked up anew: lanes added meanwhile move the others.
    lanes[folder].current->change = left;
    fileFreed.wakeAll();
  }
  return abandoned ? bridge::MarkWrite() : outcome;
}

CullChange CullWriter::Lanes::notWaiting(const QString &folder, quint64 device, const Pending &pending,
                                         CullChange left) const {
  const auto givenBefore = [&](const Pending &other) {
    if (left.rating && other.change.rating && other.ratingTicket < pending.ratingTicket) left.rating.reset();
    if (left.flag && other.change.flag && other.flagTicket < pending.flagTicket) left.flag.reset();
  };
  for (auto lane = lanes.cbegin(); lane != lanes.cend(); ++lane) {
    const bool ofTheDevice = lane->lookedUp && lane->apartOn == device;
    // A folder's own marks are written in the order they were given. One
    // whose write stalled elsewhere, or before it could look at its file (a
    // folder that stopped answering), holds marks of its own device.
    if (lane.key() == folder || (lane->stalled && !ofTheDevice)) continue;
    if (lane->current && (!lane->lookedUp || ofTheDevice)) givenBefore(*lane->current);
    for (const Pending &queued : lane->queue) givenBefore(queued);
  }
  return left;
}

void CullWriter::Lanes::giveWay(CullWriter *writer, const QString &folder) {
  Lane &lane = lanes[folder];
  if (lane.stalled || std::exchange(lane.gaveWay, true)) return;
  --placesHeld;
  --placesWriting;
  placeFreed.wakeAll();
  if (!ready.isEmpty()) staff(writer);
}

CullWriter::Pending CullWriter::Pending::then(const Pending &later) const {
  Pending taken = later;
  if (!later.change.rating) {
    taken.change.rating = change.rating;
    taken.ratingTicket = ratingTicket;
  }
  if (!later.change.flag) {
    taken.change.flag = change.flag;
    taken.flagTicket = flagTicket;
  }
  return taken;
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
