#include "library/sharpness_store.h"

#include "library/sharpness_scorer.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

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
  for (const LibraryPhoto &photo : photos) {
    if (claimed_.contains(photo.id)) continue;
    claimed_.insert(photo.id);
    work.append({photo.id, photo.url.toLocalFile()});
  }
  if (work.isEmpty()) return;
  // The task holds the store weakly: a store that is gone drops the batches
  // while the task scores the rest of its list.
  const QPointer<SharpnessStore> store(this);
  scoringPool().start([store, work = std::move(work), scorer = scorer_] {
    const auto publish = [&store](QHash<QString, double> batch) {
      QObject *const app = QCoreApplication::instance();
      if (app == nullptr) return;
      QMetaObject::invokeMethod(
          app,
          [store, batch = std::move(batch)] {
            if (store) store->merge(batch);
          },
          Qt::QueuedConnection);
    };
    QHash<QString, double> batch;
    for (const auto &[id, path] : work) {
      batch.insert(id, scorer(path).value_or(0.0));
      if (batch.size() == batchSize) publish(std::exchange(batch, {}));
    }
    if (!batch.isEmpty()) publish(std::move(batch));
  });
}

void SharpnessStore::merge(const QHash<QString, double> &batch) {
  for (auto it = batch.cbegin(); it != batch.cend(); ++it) scores_.insert(it.key(), it.value());
  emit scoresChanged();
}

}  // namespace vornel::library
