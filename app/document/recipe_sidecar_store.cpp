/*
 * Gathers each photo's edits in memory, writes them on a low-priority thread after a delay, and
 * loads them again. save fills pending_ and starts a timer; writePending hands the document to the
 * I/O thread, and its result returns through outcomes_ to finishWrite on the store's own thread.
 * Only outcomes_ is shared between the threads, under outcomesMutex_; the maps belong to the
 * store's thread. Jobs run in the order they were queued, so a blocking one also waits for the
 * writes before it.
 */
#include "document/recipe_sidecar_store.h"

#include "document/recipe_sidecar_io.h"
#include "files/own_data_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <utility>

namespace vornel::bridge {

// ioContext_ is created without a parent because Qt does not move an object with a parent to
// another thread.
RecipeSidecarStore::RecipeSidecarStore(std::optional<QString> directory, QObject *parent)
    : QObject(parent), ioContext_(new QObject) {
  if (directory) {
    directory_ = *directory;
  } else if (const OwnDataFolder own = ownDataSubfolder("recipes"); own.why.isEmpty()) {
    // Every file goes in through the folder judged; the user is shown it by
    // its name.
    heldFolder_ = own.held;
    // File work goes through directory_, while namedDirectory_ serves only for the address that
    // fileURL returns.
    directory_ = heldFolder_.path();
    namedDirectory_ = own.path;
  } else {
    // Nobody else may read or change the edits: they live as long as the run.
    runFolder_ = std::make_unique<QTemporaryDir>();
    directory_ = runFolder_->path();
    folderRefusal_ = QStringLiteral("Vornel can’t keep your edits in ") + own.path + QStringLiteral(" — ") + own.why +
                     QStringLiteral(". Until that is mended, edits are kept only until Vornel quits: ") +
                     dataFolderRemedy() + QLatin1Char('.');
  }
  ioThread_.setObjectName(QStringLiteral("vornel-sidecars"));
  ioContext_->moveToThread(&ioThread_);
  ioThread_.start(QThread::LowPriority);
}

// Waits for the jobs already queued. Documents still in pending_ are not written here, so flush
// has to be called before.
RecipeSidecarStore::~RecipeSidecarStore() {
  // A write cut off halfway would be the one thing worse than a lost save.
  runOnIoThread([] {}, Qt::BlockingQueuedConnection);
  ioThread_.quit();
  ioThread_.wait();
  // Only after the thread has ended may its object be deleted from this one.
  delete ioContext_;
}

QUrl RecipeSidecarStore::fileURL(const QString &photoPath) const {
  return QUrl::fromLocalFile(
      QDir(namedDirectory_.isEmpty() ? directory_ : namedDirectory_).filePath(recipeSidecarFileName(photoPath)));
}

QString RecipeSidecarStore::filePath(const QString &photoPath) const {
  return QDir(directory_).filePath(recipeSidecarFileName(photoPath));
}

// A blocking call from the I/O thread itself would wait for itself forever. Work that captures
// local variables by reference must use the blocking connection; anything else has to own copies
// of what it uses.
void RecipeSidecarStore::runOnIoThread(std::function<void()> work, Qt::ConnectionType connection) {
  QMetaObject::invokeMethod(ioContext_, std::move(work), connection);
}

void RecipeSidecarStore::save(const EditDoc &doc, std::optional<QList<PhotoVersionSidecar>> versions,
                              std::optional<QList<HistoryStepSidecar>> history, std::optional<QDateTime> lastSyncedAt,
                              const QString &photoPath, Clock::duration unsavedFor) {
  RecipeSidecar sidecar = RecipeSidecar::fromEditDoc(doc, photoPath);
  sidecar.versions = std::move(versions);
  // Keeps the end of the list: with three steps too many, the first three are dropped.
  if (history && history->size() > maxHistorySteps) *history = history->sliced(history->size() - maxHistorySteps);
  sidecar.history = std::move(history);
  sidecar.lastSyncedAt = std::move(lastSyncedAt);
  // Replaces a document of the photo that is still waiting, so only the latest state is written.
  pending_.insert(photoPath, std::move(sidecar));

  WorkItem &item = workItems_[photoPath];
  if (!item.timer) {
    item.timer = new QTimer(this);
    item.timer->setSingleShot(true);
    connect(item.timer, &QTimer::timeout, this, [this, photoPath] { writePending(photoPath); });
  }
  // Restarting the timer is what folds a burst of saves into one write; the
  // burst's maximum wait is what keeps a long one from never being written.
  const Clock::time_point now = clock_();
  const Clock::time_point due = item.due.request(now, unsavedFor);
  // writePending removes the work item, so `item` must not be used after this call.
  if (due <= now) return writePending(photoPath);
  // Rounded up, so that the timer does not fire early: 250.3 ms becomes 251.
  item.timer->start(std::chrono::ceil<std::chrono::milliseconds>(due - now));
}

// Taking the item out also forgets its burst, so the next save starts a new one.
void RecipeSidecarStore::cancelTimer(const QString &photoPath) {
  if (QTimer *timer = workItems_.take(photoPath).timer) {
    timer->stop();
    // This can run inside the timer's own timeout signal, where deleting it at once would be
    // unsafe.
    timer->deleteLater();
  }
}

// Numbers the write and records it as the photo's newest, which finishWrite uses to recognise
// results that have been overtaken.
RecipeSidecarStore::WriteOutcome RecipeSidecarStore::queuedWrite(const RecipeSidecar &sidecar) {
  const quint64 ticket = ++lastTicket_;
  newestWrite_.insert(sidecar.photoPath, ticket);
  return {sidecar, ticket, std::nullopt};
}

// Runs on the I/O thread. The lock is taken only after the file work, so the store's thread does
// not wait for the disk.
void RecipeSidecarStore::write(WriteOutcome outcome, const QString &directory) {
  QString failure;
  if (!writeRecipeSidecar(outcome.sidecar, directory, &failure)) outcome.failure = failure;
  const QMutexLocker lock(&outcomesMutex_);
  outcomes_.append(std::move(outcome));
}

void RecipeSidecarStore::takeOutcomes() {
  QList<WriteOutcome> outcomes;
  {
    const QMutexLocker lock(&outcomesMutex_);
    // The list is emptied under the lock but handled outside it: a receiver of saveFailed may call
    // flush, which needs the same mutex. A later call that finds the list empty does nothing.
    outcomes.swap(outcomes_);
  }
  for (const WriteOutcome &outcome : outcomes) finishWrite(outcome);
}

void RecipeSidecarStore::finishWrite(const WriteOutcome &outcome) {
  const QString &photoPath = outcome.sidecar.photoPath;
  // If writes 7 and 8 of one photo are both queued, 8 is the newest, and a failure of 7 must not
  // bring its older document back.
  const bool newest = newestWrite_.value(photoPath) == outcome.ticket;
  if (newest) newestWrite_.remove(photoPath);
  if (!outcome.failure) {
    failing_.remove(photoPath);
    return;
  }
  const bool reported = failing_.contains(photoPath);
  failing_.insert(photoPath, *outcome.failure);
  // Only the first failure in a row is announced; a successful write clears the record, and the
  // next failure is announced again.
  if (!reported) emit saveFailed(photoPath, *outcome.failure);
  // The edit stays in memory for the next flush or save of the photo.
  if (newest && !pending_.contains(photoPath)) pending_.insert(photoPath, outcome.sidecar);
}

void RecipeSidecarStore::writePending(const QString &photoPath) {
  cancelTimer(photoPath);
  const auto found = pending_.constFind(photoPath);
  if (found == pending_.constEnd()) return;
  // The job gets its own copies of the document and folder, so it touches none of the maps and the
  // pending entry can be erased straight away.
  runOnIoThread([this, outcome = queuedWrite(*found), directory = directory_] {
    write(outcome, directory);
    QMetaObject::invokeMethod(this, &RecipeSidecarStore::takeOutcomes, Qt::QueuedConnection);
  });
  pending_.erase(found);
}

void RecipeSidecarStore::flush() {
  // keys() returns a copy, which is needed because cancelTimer removes entries from the map.
  for (const QString &photoPath : workItems_.keys()) cancelTimer(photoPath);
  QList<WriteOutcome> waiting;
  for (const RecipeSidecar &sidecar : std::as_const(pending_)) waiting.append(queuedWrite(sidecar));
  // Cleared before takeOutcomes, because finishWrite puts failed documents back into pending_.
  pending_.clear();
  runOnIoThread(
      [this, &waiting, directory = directory_] {
        for (const WriteOutcome &outcome : waiting) write(outcome, directory);
      },
      Qt::BlockingQueuedConnection);
  takeOutcomes();
}

// A failure counts only while the edit is still waiting in memory.
std::optional<QString> RecipeSidecarStore::failure(const QString &photoPath) const {
  const auto found = failing_.constFind(photoPath);
  if (found == failing_.constEnd() || !pending_.contains(photoPath)) return std::nullopt;
  return *found;
}

void RecipeSidecarStore::deleteSidecar(const QString &photoPath) {
  cancelTimer(photoPath);
  pending_.remove(photoPath);
  // Without its ticket, a queued write that fails later cannot put the deleted document back into
  // pending_.
  newestWrite_.remove(photoPath);
  failing_.remove(photoPath);
  // Queued behind any write of the photo already under way, so the file that write leaves is
  // removed as well.
  runOnIoThread([file = filePath(photoPath)] { removeRecipeSidecarFile(file); });
}

std::optional<QString> RecipeSidecarStore::keepUnreadableAside(const QString &photoPath) {
  std::optional<QString> keptName;
  runOnIoThread([&keptName, file = filePath(photoPath)] { keptName = keepUnreadableSidecarAside(file); },
                Qt::BlockingQueuedConnection);
  return keptName;
}

// Writing the stored document again is enough, since writeRecipeSidecar takes the fingerprint
// anew.
void RecipeSidecarStore::refreshFingerprint(const QString &photoPath) {
  runOnIoThread([fileName = recipeSidecarFileName(photoPath), directory = directory_] {
    if (const auto sidecar = readRecipeSidecarFile(directory, fileName)) writeRecipeSidecar(*sidecar, directory);
  });
}

// Tries the photo's own file first, then the fingerprint index, and only when both fail looks for
// the reason. The two lastLoad fields describe the latest call only.
std::optional<RecipeSidecar> RecipeSidecarStore::load(const QString &photoPath) {
  lastLoadWasRecovered_ = false;
  lastLoadProblem_ = StoredSidecar::none;
  if (auto sidecar = readRecipeSidecarFile(directory_, recipeSidecarFileName(photoPath))) return sidecar;
  auto recovered = recoverByFingerprint(photoPath);
  lastLoadWasRecovered_ = recovered.has_value();
  if (!recovered) {
    const StoredSidecar stored = inspectRecipeSidecarFile(filePath(photoPath));
    if (stored == StoredSidecar::newerSchema || stored == StoredSidecar::unreadable) lastLoadProblem_ = stored;
  }
  return recovered;
}

// A waiting document is newer than the file, so it is preferred.
std::optional<RecipeSidecar> RecipeSidecarStore::currentSidecar(const QString &photoPath) {
  const auto found = pending_.constFind(photoPath);
  if (found == pending_.constEnd()) return load(photoPath);
  lastLoadWasRecovered_ = false;
  lastLoadProblem_ = StoredSidecar::none;
  return *found;
}

std::optional<FoundSidecar> sidecarByFingerprint(const QString &directory, const QMap<QString, QString> &index,
                                                 const QString &photoPath) {
  const auto fingerprint = contentFingerprint(photoPath);
  if (!fingerprint) return std::nullopt;
  // The index may name a file that has since been removed; reading it then simply gives nothing.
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
  if (sidecar.photoPath == photoPath) return sidecar;

  // Set before the document is copied into the job, because writeRecipeSidecar derives the file
  // name from this path.
  sidecar.photoPath = photoPath;
  // The caller gets the document at once while the file is renewed in the background. The names
  // are compared because two spellings of one path, such as "/a/../b.raw" and "/b.raw", lead to
  // the same file, which must not be deleted after being written.
  runOnIoThread([moved = sidecar, directory = directory_, foundName = found->fileName,
                 newName = recipeSidecarFileName(photoPath)] {
    // The old file goes only once its content is safely under the new name.
    if (writeRecipeSidecar(moved, directory) && newName != foundName)
      QFile::remove(QDir(directory).filePath(foundName));
  });
  return sidecar;
}

}  // namespace vornel::bridge
