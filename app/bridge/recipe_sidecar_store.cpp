/*
 * Gathers bursts of saves in memory and writes the latest sidecar of each photo on a low-priority
 * thread. save fills pending_ and starts the photo's timer in workItems_; writePending and flush
 * hand the entry to the I/O thread, which takes its jobs in the order they were queued. load reads
 * on the caller's thread and, when no file bears the photo's name, searches by the photo's
 * content. pending_ and workItems_ have no lock, so calls belong on the thread this object lives
 * on.
 */
#include "bridge/recipe_sidecar_store.h"

#include "bridge/recipe_sidecar_io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#include <utility>

namespace vornel::bridge {

RecipeSidecarStore::RecipeSidecarStore(std::optional<QString> directory, QObject *parent)
    : QObject(parent), directory_(directory.value_or(defaultDirectory())), ioContext_(new QObject) {
  ioThread_.setObjectName(QStringLiteral("com.vornel.recipe-sidecar.io"));
  // The context has no parent because Qt refuses to move an object that has one; the destructor
  // deletes it by hand.
  ioContext_->moveToThread(&ioThread_);
  ioThread_.start(QThread::LowPriority);
}

// The empty blocking job returns once the jobs queued before it have run. Saves still waiting in
// pending_ are not among them, so flush must come first if they are to be kept.
RecipeSidecarStore::~RecipeSidecarStore() {
  // A write cut off halfway would be the one thing worse than a lost save.
  runOnIoThread([] {}, Qt::BlockingQueuedConnection);
  ioThread_.quit();
  ioThread_.wait();
  delete ioContext_;
}

QString RecipeSidecarStore::defaultDirectory() {
  const QString base = QStandardPaths::standardLocations(QStandardPaths::AppDataLocation).value(0, QDir::tempPath());
  return QDir(base).filePath(QStringLiteral("recipes"));
}

QUrl RecipeSidecarStore::fileURL(const QString &photoPath) const {
  return QUrl::fromLocalFile(QDir(directory_).filePath(recipeSidecarFileName(photoPath)));
}

void RecipeSidecarStore::runOnIoThread(std::function<void()> work, Qt::ConnectionType connection) {
  QMetaObject::invokeMethod(ioContext_, std::move(work), connection);
}

void RecipeSidecarStore::save(const EditDoc &doc, std::optional<QList<PhotoVersionSidecar>> versions,
                              std::optional<QList<HistoryStepSidecar>> history,
                              std::optional<QDateTime> lastSyncedAt, const QString &photoPath) {
  RecipeSidecar sidecar = RecipeSidecar::fromEditDoc(doc, photoPath);
  sidecar.versions = std::move(versions);
  // Keeps the tail of the list: with a limit of 100, a history of 130 steps loses its first 30.
  if (history && history->size() > maxHistorySteps) *history = history->sliced(history->size() - maxHistorySteps);
  sidecar.history = std::move(history);
  sidecar.lastSyncedAt = std::move(lastSyncedAt);
  // Replaces a waiting sidecar whole: versions or history left out of this call are not taken over
  // from the earlier one.
  pending_.insert(photoPath, std::move(sidecar));

  QTimer *&timer = workItems_[photoPath];
  if (!timer) {
    timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(debounceMilliseconds);
    connect(timer, &QTimer::timeout, this, [this, photoPath] { writePending(photoPath); });
  }
  timer->start();  // restarting it is what folds a burst of saves into one write
}

void RecipeSidecarStore::cancelTimer(const QString &photoPath) {
  if (QTimer *timer = workItems_.take(photoPath)) {
    timer->stop();
    // Deleted later, not at once: writePending gets here from inside this timer's own timeout, and
    // its photoPath refers into the connected lambda.
    timer->deleteLater();
  }
}

void RecipeSidecarStore::writePending(const QString &photoPath) {
  cancelTimer(photoPath);
  const auto found = pending_.constFind(photoPath);
  if (found == pending_.constEnd()) return;
  // The job holds copies, so the entry can be erased below while the write is still queued.
  runOnIoThread([sidecar = *found, directory = directory_] {
    writeRecipeSidecar(sidecar, directory, FingerprintIndexing::update);
  });
  pending_.erase(found);
}

// Returns only when the waiting sidecars have been written or have failed, which is why the job
// may borrow the local list. Called on the I/O thread itself, it would deadlock.
void RecipeSidecarStore::flush() {
  for (const QString &photoPath : workItems_.keys()) cancelTimer(photoPath);
  const QList<RecipeSidecar> waiting = pending_.values();
  pending_.clear();
  runOnIoThread(
      [&waiting, directory = directory_] {
        for (const RecipeSidecar &sidecar : waiting)
          writeRecipeSidecar(sidecar, directory, FingerprintIndexing::update);
      },
      Qt::BlockingQueuedConnection);
}

// Timer and waiting save go first, or a later timeout would write the file again. The removal
// queues behind writes already handed over.
void RecipeSidecarStore::deleteSidecar(const QString &photoPath) {
  cancelTimer(photoPath);
  pending_.remove(photoPath);
  runOnIoThread([file = fileURL(photoPath).toLocalFile()] { removeRecipeSidecarFile(file); });
}

void RecipeSidecarStore::refreshFingerprint(const QString &photoPath) {
  runOnIoThread([fileName = recipeSidecarFileName(photoPath), directory = directory_] {
    if (const auto sidecar = readRecipeSidecarFile(directory, fileName))
      writeRecipeSidecar(*sidecar, directory, FingerprintIndexing::update);
  });
}

// Looks only at the disk; a save still waiting in pending_ is seen through currentSidecar.
std::optional<RecipeSidecar> RecipeSidecarStore::load(const QString &photoPath) {
  lastLoadWasRecovered_ = false;
  if (auto sidecar = readRecipeSidecarFile(directory_, recipeSidecarFileName(photoPath))) return sidecar;
  auto recovered = recoverByFingerprint(photoPath);
  lastLoadWasRecovered_ = recovered.has_value();
  return recovered;
}

std::optional<RecipeSidecar> RecipeSidecarStore::currentSidecar(const QString &photoPath) {
  const auto found = pending_.constFind(photoPath);
  if (found != pending_.constEnd()) return *found;
  return load(photoPath);
}

std::optional<FoundSidecar> sidecarByFingerprint(const QString &directory, const QMap<QString, QString> &index,
                                                  const QString &photoPath) {
  const auto fingerprint = contentFingerprint(photoPath);
  if (!fingerprint) return std::nullopt;
  // A fingerprint missing from the index gives an empty name, which counts as not found.
  const QString foundName = index.value(*fingerprint);
  if (foundName.isEmpty()) return std::nullopt;
  auto sidecar = readRecipeSidecarFile(directory, foundName);
  if (!sidecar) return std::nullopt;
  // Same bytes at another path: either the photo moved, or this is a copy of
  // a photo that is still there (a backup, an exported duplicate), which
  // starts without edits of its own.
  if (sidecar->photoPath != photoPath && QFileInfo::exists(sidecar->photoPath)) return std::nullopt;
  return FoundSidecar{std::move(*sidecar), foundName};
}

std::optional<RecipeSidecar> RecipeSidecarStore::recoverByFingerprint(const QString &photoPath) {
  const auto index = readFingerprintIndex(directory_);
  if (!index) return std::nullopt;
  auto found = sidecarByFingerprint(directory_, *index, photoPath);
  if (!found) return std::nullopt;
  RecipeSidecar &sidecar = found->sidecar;
  // The index led back to this photo's own path, so there is nothing to move.
  if (sidecar.photoPath == photoPath) return sidecar;

  sidecar.photoPath = photoPath;
  runOnIoThread([moved = sidecar, directory = directory_, foundName = found->fileName,
                 newName = recipeSidecarFileName(photoPath)] {
    // The old file goes only once its content is safely under the new name.
    if (writeRecipeSidecar(moved, directory, FingerprintIndexing::update) && newName != foundName)
      QFile::remove(QDir(directory).filePath(foundName));
  });
  return sidecar;
}

}  // namespace vornel::bridge
