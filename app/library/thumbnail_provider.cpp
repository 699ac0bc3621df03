/*
 * Answers thumbnail requests from a memory cache, or queues a decode for a thread pool. Both
 * thumbnail() and prefetch() go through enqueue(), which joins a request to the job already in
 * flight for its key. A new job starts one run of runNext(), which takes the most urgent wanted
 * job, not necessarily the one it was started for. The queue, the jobs in flight and their waiters
 * are shared under mutex_, which is released while a file is decoded.
 */
#include "library/thumbnail_provider.h"

#include "library/thumbnail_decoder.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QPromise>
#include <QThread>

#include <algorithm>
#include <vector>

namespace vornel::library {

// A job sits in pending_ only until a thread takes it. Its key, path and size do not change after
// enqueue(), so the decode reads them without the lock; the other fields are used under mutex_.
struct ThumbnailProvider::Job {
  QString key;
  QString path;
  int maxPixel = 0;
  ThumbnailPriority priority = ThumbnailPriority::visible;
  quint64 sequence = 0;  // newer requests run first within a priority
  // The prefetch screen that asked for it, while only prefetch wants it.
  std::optional<quint64> prefetchScreen;
  std::vector<std::shared_ptr<QPromise<QImage>>> waiters;
  // Its file changed while it was decoded: what it read is not kept.
  bool readBeforeChange = false;

  bool wanted() const {
    return prefetchScreen.has_value() ||
           std::any_of(waiters.begin(), waiters.end(), [](const auto &w) { return !w->isCanceled(); });
  }
};

ThumbnailProvider &ThumbnailProvider::shared() {
  static ThumbnailProvider provider;
  // A static initialiser runs once, so the routine is registered once however often shared() is
  // called.
  static const bool drainedWithTheApplication = [] {
    qAddPostRoutine([] { provider.dropPendingAndWait(); });
    return true;
  }();
  (void)drainedWithTheApplication;
  return provider;
}

ThumbnailProvider::Limits ThumbnailProvider::defaultLimits() {
  Limits limits;
  // Eight hardware threads give 6; two give the floor of 2.
  limits.threads = std::max(2, QThread::idealThreadCount() - 2);
  return limits;
}

QString ThumbnailProvider::cacheKey(const QUrl &file, int maxPixel) {
  return cacheKeyPrefix(file) + QString::number(maxPixel);
}

QString ThumbnailProvider::cacheKeyPrefix(const QUrl &file) { return file.path() + u'#'; }

ThumbnailProvider::ThumbnailProvider(Limits limits, Decoder decoder)
    : decoder_(std::move(decoder)), cache_(limits.maxEntries, limits.maxBytes) {
  pool_.setMaxThreadCount(std::max(1, limits.threads));
  pool_.setObjectName(QStringLiteral("vornel-thumbs"));
}

ThumbnailProvider::~ThumbnailProvider() { dropPendingAndWait(); }

bool ThumbnailProvider::dropPendingAndWait(int msecs) {
  std::vector<std::shared_ptr<QPromise<QImage>>> dropped;
  {
    const QMutexLocker lock(&mutex_);
    for (const JobPtr &job : pending_) {
      inFlight_.remove(job->key);
      std::move(job->waiters.begin(), job->waiters.end(), std::back_inserter(dropped));
    }
    pending_.clear();
  }
  // Finished without a result, and after the lock is released, since a continuation may run inside
  // finish() and call back into the provider. ThumbnailLoader emits nothing for such a future.
  for (const auto &promise : dropped) promise->finish();
  return pool_.waitForDone(msecs);
}

QFuture<QImage> ThumbnailProvider::thumbnail(const QUrl &file, int maxPixel, ThumbnailPriority priority) {
  const QString key = cacheKey(file, maxPixel);
  if (auto hit = cache_.find(key)) return QtFuture::makeReadyFuture(std::move(*hit));
  auto promise = std::make_shared<QPromise<QImage>>();
  QFuture<QImage> future = promise->future();
  promise->start();
  bool isNew = false;
  {
    const QMutexLocker lock(&mutex_);
    enqueue(key, file, maxPixel, priority, isNew)->waiters.push_back(std::move(promise));
  }
  // One run for each new job; a request that joined a job is served by that job's run. A run that
  // finds the queue empty returns.
  if (isNew) pool_.start([this] { runNext(); });
  return future;
}

std::optional<QImage> ThumbnailProvider::cached(const QUrl &file, int maxPixel) {
  return cache_.find(cacheKey(file, maxPixel));
}

void ThumbnailProvider::prefetch(const QList<QUrl> &files, int maxPixel) {
  int started = 0;
  {
    const QMutexLocker lock(&mutex_);
    const quint64 screen = ++prefetchScreen_;
    for (const QUrl &file : files) {
      const QString key = cacheKey(file, maxPixel);
      if (cache_.find(key)) continue;
      bool isNew = false;
      const JobPtr job = enqueue(key, file, maxPixel, ThumbnailPriority::prefetch, isNew);
      // A job already wanted more urgently takes no screen mark, so it still drops out when its
      // waiters cancel.
      if (job->priority == ThumbnailPriority::prefetch) job->prefetchScreen = screen;
      started += isNew ? 1 : 0;
    }
    dropStalePrefetch();
  }
  for (int i = 0; i < started; ++i) pool_.start([this] { runNext(); });
}

void ThumbnailProvider::forgetFile(const QUrl &file) {
  const QString prefix = cacheKeyPrefix(file);
  // runNext() stores its image under the same lock, so a decode ending now is either cached
  // already and removed here, or finds the flag set below.
  const QMutexLocker lock(&mutex_);
  cache_.removeStartingWith(prefix);
  // A decode waiting in the queue reads the file as it is now; one that has
  // started may have read it before, and a new request must not join it.
  for (auto it = inFlight_.begin(); it != inFlight_.end();) {
    if (it.key().startsWith(prefix) && !pending_.contains(*it)) {
      (*it)->readBeforeChange = true;
      it = inFlight_.erase(it);
    } else {
      ++it;
    }
  }
}

QSet<QString> ThumbnailProvider::cachedFiles() const {
  QSet<QString> files;
  // A path may contain a # of its own; the last one separates the size.
  for (const QString &key : cache_.keys()) files.insert(key.left(key.lastIndexOf(u'#')));
  return files;
}

void ThumbnailProvider::setRawThumbnailCall(RawThumbnailCall call) {
  // Waits for an engine call in progress, since engineThumbnail() holds this lock until its answer
  // is in.
  const QMutexLocker lock(&engineMutex_);
  rawThumbnailCall_ = std::move(call);
}

void ThumbnailProvider::waitForDone() { pool_.waitForDone(); }

ThumbnailProvider::JobPtr ThumbnailProvider::enqueue(const QString &key, const QUrl &file, int maxPixel,
                                                     ThumbnailPriority priority, bool &isNew) {
  JobPtr job = inFlight_.value(key);
  isNew = !job;
  if (isNew) {
    job = std::make_shared<Job>();
    job->key = key;
    job->path = file.toLocalFile().isEmpty() ? file.path() : file.toLocalFile();
    job->maxPixel = maxPixel;
    job->priority = priority;
    inFlight_.insert(key, job);
    pending_.append(job);
  } else if (priority < job->priority) {
    // From here only the waiters keep the job alive: if they all cancel, it is dropped although a
    // prefetch first asked for it.
    job->priority = priority;
    job->prefetchScreen.reset();
  }
  job->sequence = ++sequence_;
  return job;
}

void ThumbnailProvider::dropStalePrefetch() {
  // On screen 5 this is 4, so jobs marked 3 or lower lose their mark. They stay queued until
  // takeNext() finds that nobody waits for them.
  const quint64 oldestKept = prefetchScreen_ > 1 ? prefetchScreen_ - 1 : 0;
  for (const JobPtr &job : pending_)
    if (job->prefetchScreen && *job->prefetchScreen < oldestKept) job->prefetchScreen.reset();
}

ThumbnailProvider::JobPtr ThumbnailProvider::takeNext() {
  while (!pending_.isEmpty()) {
    // Visible jobs with sequences 3 and 7 and a prefetch job with 9 run in the order 7, 3, 9.
    const auto best = std::min_element(pending_.begin(), pending_.end(), [](const JobPtr &a, const JobPtr &b) {
      if (a->priority != b->priority) return a->priority < b->priority;
      return a->sequence > b->sequence;
    });
    JobPtr job = *best;
    pending_.erase(best);
    if (job->wanted()) return job;
    inFlight_.remove(job->key);
    for (const auto &promise : job->waiters) promise->finish();
  }
  return nullptr;
}

void ThumbnailProvider::runNext() {
  JobPtr job;
  {
    const QMutexLocker lock(&mutex_);
    job = takeNext();
  }
  if (!job) return;
  const QImage image = decoder_ ? decoder_(job->path, job->maxPixel) : decodeFile(job->path, job->maxPixel);
  std::vector<std::shared_ptr<QPromise<QImage>>> waiters;
  {
    const QMutexLocker lock(&mutex_);
    // A forgotten job has already left inFlight_, and its key may belong to a newer job that must
    // stay there. A null image is not cached, so the next request tries the file again.
    if (!job->readBeforeChange) {
      if (!image.isNull()) cache_.insert(job->key, image);
      inFlight_.remove(job->key);
    }
    // Taken under the lock that retires the job, so no request can join it afterwards and go
    // unanswered.
    waiters = std::move(job->waiters);
  }
  for (const auto &promise : waiters) {
    promise->addResult(image);
    promise->finish();
  }
}

QImage ThumbnailProvider::decodeFile(const QString &path, int maxPixel) {
  return ThumbnailDecoder::decode(path, maxPixel, ThumbnailDecoder::Source::coveringRequest,
                                  [this](const QString &file, int size) { return engineThumbnail(file, size); });
}

std::optional<QByteArray> ThumbnailProvider::engineThumbnail(const QString &path, int maxPixel) {
  const QMutexLocker lock(&engineMutex_);
  if (!rawThumbnailCall_) return std::nullopt;
  auto answer = rawThumbnailCall_(path, std::max(1, maxPixel));
  answer.waitForFinished();
  if (answer.isCanceled() || answer.resultCount() == 0) return std::nullopt;
  const auto result = answer.result();
  if (!result) return std::nullopt;
  return result->jpegData;
}

}  // namespace vornel::library
