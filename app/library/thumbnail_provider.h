#pragma once

// File thumbnails for every view: decoded off the GUI thread, several at
// once, kept in a bounded memory cache keyed by file and requested size.
// Callers continue on their own thread through a QFutureWatcher they own
// (a continuation bound to a context object must not outlive it).
// A null image means the file gave nothing; callers show their placeholder.

#include "bridge/engine_replies.h"
#include "bridge/engine_result.h"
#include "library/thumbnail_cache.h"

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QSet>
#include <QThreadPool>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace vornel::library {

// Who waits for a thumbnail, most urgent first.
enum class ThumbnailPriority {
  opening,   // the preview shown while a photo opens in Develop
  visible,   // grid cells and filmstrip tiles on screen
  prefetch,  // pre-heat and prefetch of what may appear next
};

class ThumbnailProvider {
 public:
  struct Limits {
    int threads = 2;
    qsizetype maxEntries = 512;
    qint64 maxBytes = qint64{256} << 20;
  };
  // The decode of one request: the file's path and the maximum pixel size
  // as passed; a null image for nothing.
  using Decoder = std::function<QImage(const QString &path, int maxPixel)>;
  // The engine's RAW thumbnail call, for RAW files without an embedded
  // preview.
  using RawThumbnailCall =
      std::function<bridge::EngineFuture<bridge::ThumbnailResult>(const QString &path, qint64 maxEdge)>;

  // The process-wide provider, made on first use. It stops decoding when the
  // application object goes: its decodes read through Qt's image plugins,
  // whose loaders are among the static objects torn down after it.
  static ThumbnailProvider &shared();
  static Limits defaultLimits();
  // "<path>#<maxPixel as passed>".
  static QString cacheKey(const QUrl &file, int maxPixel);
  // What every cache key of the file starts with.
  static QString cacheKeyPrefix(const QUrl &file);

  // Without a decoder, the files are decoded by the shared decode routine.
  explicit ThumbnailProvider(Limits limits = defaultLimits(), Decoder decoder = {});
  // Drops what has not started and waits for the decodes that have.
  ~ThumbnailProvider();

  ThumbnailProvider(const ThumbnailProvider &) = delete;
  ThumbnailProvider &operator=(const ThumbnailProvider &) = delete;

  // The thumbnail with its long side at most max(1, maxPixel). A hit answers
  // at once without entering the pool. Identical requests in flight share
  // one decode. Cancelling the future before its decode starts drops the
  // request (nothing decoded, nothing cached); a decode that has started
  // completes and is cached.
  QFuture<QImage> thumbnail(const QUrl &file, int maxPixel, ThumbnailPriority priority = ThumbnailPriority::visible);
  // The cached thumbnail, if any, without decoding; counts as a use.
  std::optional<QImage> cached(const QUrl &file, int maxPixel);
  // Warms the cache with one screen of files about to appear, newest
  // screen first. Only the latest two screens are kept: older prefetches
  // that have not started are dropped.
  void prefetch(const QList<QUrl> &files, int maxPixel);
  // The file's bytes changed under its thumbnails (an earlier run left it
  // half rewritten, and it was put back): every size of it cached is
  // dropped, and a decode of it already under way keeps nothing of what it
  // read, so the next request decodes the file anew.
  void forgetFile(const QUrl &file);
  // The paths of the files with a thumbnail of any size cached.
  QSet<QString> cachedFiles() const;
  // Handed once, when the library store is made; at most one such call is
  // in flight at a time.
  void setRawThumbnailCall(RawThumbnailCall call);
  // Until every decode queued so far has run or been dropped.
  void waitForDone();
  // Drops what has not started and waits for the decodes that have, for at
  // most `msecs` (-1: as long as they take); whether they all ended.
  bool dropPendingAndWait(int msecs = -1);

  const ThumbnailCache &cache() const { return cache_; }

 private:
  struct Job;
  using JobPtr = std::shared_ptr<Job>;

  QImage decodeFile(const QString &path, int maxPixel);
  std::optional<QByteArray> engineThumbnail(const QString &path, int maxPixel);
  // Queues a new job or joins the one in flight; call with mutex_ held.
  JobPtr enqueue(const QString &key, const QUrl &file, int maxPixel, ThumbnailPriority priority, bool &isNew);
  void runNext();
  // The most urgent job that someone still wants, taken off the queue;
  // call with mutex_ held.
  JobPtr takeNext();
  void dropStalePrefetch();

  const Decoder decoder_;
  ThumbnailCache cache_;
  QMutex mutex_;
  QHash<QString, JobPtr> inFlight_;
  QList<JobPtr> pending_;
  quint64 sequence_ = 0;
  quint64 prefetchScreen_ = 0;
  QMutex engineMutex_;  // one engine thumbnail call at a time
  RawThumbnailCall rawThumbnailCall_;
  QThreadPool pool_;
};

}  // namespace vornel::library
