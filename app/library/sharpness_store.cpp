#include "library/sharpness_store.h"

#include "library/sharpness_scorer.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QThread>
#include <QThreadPool>

#include <memory>

#include <utility>

namespace vornel::library {

namespace {

// Scoring yields to everything the user waits for: two threads at the
// lowest priority, shared by every store for the whole run.
QThreadPool &scoringPool() {
  static QThreadPool *const pool = [] {
    auto *made = new QThreadPool;
    made->setMaxThreadCount(2);
    made->setThreadPriority(QThread::LowestPriority);
    made->setObjectName(QStringLiteral("vornel-sharp"));
    return made;
  }();
  return *pool;
}

}  // namespace

SharpnessStore::SharpnessStore(FileScorer scorer, QObject *parent)
    : QObject(parent),
      scorer_(scorer ? std::move(scorer)
                     : FileScorer([](const QString &path) { return SharpnessScorer::focusScore(path); })) {}

bool SharpnessStore::isSoft(const QString &photoId) const {
  const auto found = scores_.constFind(photoId);
  return found != scores_.cend() && *found < softFloor;
}

void SharpnessStore::ensureScored(const QList<LibraryPhoto> &photos) {
  QList<std::pair<QString, QString>> work;  // id, path
  const quint64 round = rounds_ + 1;
  for (const LibraryPhoto &photo : photos) {
    if (claimed_.contains(photo.id)) continue;
    claimed_.insert(photo.id, round);
    work.append({photo.id, photo.url.toLocalFile()});
  }
  if (work.isEmpty()) return;
  rounds_ = round;
  // Batches come back through a watcher the store owns: a store that is
  // gone, or an application that has quit, hears nothing, while the task
  // scores the rest of its list.
  auto promise = std::make_shared<QPromise<QHash<QString, double>>>();
  auto *batches = new QFutureWatcher<QHash<QString, double>>(this);
  connect(batches, &QFutureWatcherBase::resultsReadyAt, this, [this, batches, round](int begin, int end) {
    for (int index = begin; index < end; ++index) merge(round, batches->resultAt(index));
  });
  connect(batches, &QFutureWatcherBase::finished, batches, &QObject::deleteLater);
  batches->setFuture(promise->future());
  promise->start();
  scoringPool().start([promise, work = std::move(work), scorer = scorer_] {
    QHash<QString, double> batch;
    for (const auto &[id, path] : work) {
      batch.insert(id, scorer(path).value_or(0.0));
      if (batch.size() == batchSize) promise->addResult(std::exchange(batch, {}));
    }
    if (!batch.isEmpty()) promise->addResult(std::move(batch));
    promise->finish();
  });
}

void SharpnessStore::scoreAgain(const LibraryPhoto &photo) {
  if (!claimed_.remove(photo.id)) return;
  if (scores_.remove(photo.id)) emit scoresChanged();
  ensureScored({photo});
}

bool SharpnessStore::scoringEndsWithin(int msecs) {
  scoringPool().clear();
  return scoringPool().waitForDone(msecs);
}

void SharpnessStore::merge(quint64 round, const QHash<QString, double> &batch) {
  for (auto it = batch.cbegin(); it != batch.cend(); ++it)
    if (claimed_.value(it.key()) == round) scores_.insert(it.key(), it.value());
  emit scoresChanged();
}

}  // namespace vornel::library
