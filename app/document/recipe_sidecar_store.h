#pragma once

#include "document/bounded_debounce.h"
#include "document/recipe_sidecar.h"
#include "document/recipe_sidecar_io.h"
#include "files/own_data_folder.h"

#include <QHash>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QString>
#include <QThread>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace vornel::bridge {

struct FoundSidecar {
  RecipeSidecar sidecar;
  QString fileName;  // in the sidecar folder
};

// The sidecar that the fingerprint index names for the photo's content, as it
// is on disk. A sidecar written for another path counts only when no photo is
// left there (the photo moved): a copy beside its original starts without
// edits. Only reads.
std::optional<FoundSidecar> sidecarByFingerprint(const QString &directory, const QMap<QString, QString> &index,
                                                 const QString &photoPath);

// Keeps every photo's recipe sidecar on disk: one file per photo, written
// half a second after the last of a burst of saves, on a serial worker thread.
// A burst that goes on is written all the same, a second after the oldest
// change it holds was made: a program that dies loses at most the last
// second of work. A fingerprint index finds a photo's edits again after it
// moved. Lives on the main thread for the whole run; the application flushes
// it when it quits. A write that fails leaves the file on disk as it was and
// keeps its record waiting, so that the next flush or save of the photo
// writes it again.
class RecipeSidecarStore : public QObject {
  Q_OBJECT

 public:
  using Clock = BoundedDebounce::Clock;
  static constexpr int debounceMilliseconds = 500;
  static constexpr std::chrono::milliseconds maxWait{1000};
  static constexpr qsizetype maxHistorySteps = 200;

  // Without a folder, "recipes" in the user's data folder where it is the
  // user's alone (files/own_data_folder.h); where it is not, the edits are
  // kept in a private folder of this run's own, gone when the store goes,
  // and folderRefusal() says why.
  explicit RecipeSidecarStore(std::optional<QString> directory = std::nullopt, QObject *parent = nullptr);
  // Finishes the file work already queued; records still waiting for their
  // delay are not written.
  ~RecipeSidecarStore() override;

  // Why the edits are not kept in the user's data folder, in the window's
  // words, with what to do; nothing where they are.
  const std::optional<QString> &folderRefusal() const { return folderRefusal_; }

  // The folder the files are read and written in: for the data folder's,
  // the folder held, through its descriptor.
  const QString &storageDirectory() const { return directory_; }
  // Where the photo's file is, by its folder's name: for the user's eyes.
  QUrl fileURL(const QString &photoPath) const;

  // Queues the document for a delayed write. Versions and history stay absent
  // when not given; only the last 200 history steps are kept. `unsavedFor`:
  // how long the oldest change in the document has already waited for its
  // save elsewhere; it counts against the maximum wait.
  void save(const EditDoc &doc, std::optional<QList<PhotoVersionSidecar>> versions,
            std::optional<QList<HistoryStepSidecar>> history, std::optional<QDateTime> lastSyncedAt,
            const QString &photoPath, Clock::duration unsavedFor = {});

  // Where the delays read the time; the steady clock unless a test drives it.
  void setClock(std::function<Clock::time_point()> clock) { clock_ = std::move(clock); }

  // The photo's sidecar on disk, or the one of the same photo at its earlier
  // path found through the fingerprint index. Ignores records still waiting.
  std::optional<RecipeSidecar> load(const QString &photoPath);
  // Whether the last load found its record through the fingerprint index.
  bool lastLoadWasRecovered() const { return lastLoadWasRecovered_; }
  // Why the last load found nothing although the photo has a sidecar file:
  // newerSchema or unreadable; none otherwise.
  StoredSidecar lastLoadProblem() const { return lastLoadProblem_; }

  // The record waiting to be written for the photo, else load(). A waiting
  // record is neither recovered nor a problem.
  std::optional<RecipeSidecar> currentSidecar(const QString &photoPath);

  // Moves the photo's unreadable sidecar out of the way once the file work
  // queued before is done, so that nothing meets it again. The name it is
  // kept under in the folder; nothing when there was none to move or it
  // could not be moved.
  std::optional<QString> keepUnreadableAside(const QString &photoPath);

  // Every saved record is on disk (or has logged its failure) on return.
  void flush();

  // The photos whose saved edits are not on disk: waiting for their write,
  // or kept in memory after it failed. In no particular order.
  QStringList unsavedPhotos() const { return pending_.keys(); }
  // Why the last write of the photo's edits failed, while they are unsaved
  // because of it.
  std::optional<QString> failure(const QString &photoPath) const;

  // Drops the photo's waiting record and removes its file.
  void deleteSidecar(const QString &photoPath);

  // After the photo file itself changed (a rating written into it), its
  // sidecar and the index get the new fingerprint, so that the edits are
  // still found when the photo moves later.
  void refreshFingerprint(const QString &photoPath);

 signals:
  // A write of the photo's edits failed; the file on disk is as it was. Sent
  // once, not again until a write of that photo has succeeded.
  void saveFailed(const QString &photoPath, const QString &reason);

 private:
  struct WriteOutcome {
    RecipeSidecar sidecar;
    quint64 ticket;
    std::optional<QString> failure;
  };

  void writePending(const QString &photoPath);
  WriteOutcome queuedWrite(const RecipeSidecar &sidecar);
  // On the IO thread: writes the record and hands the outcome back.
  void write(WriteOutcome outcome, const QString &directory);
  void takeOutcomes();
  void finishWrite(const WriteOutcome &outcome);
  void cancelTimer(const QString &photoPath);
  std::optional<RecipeSidecar> recoverByFingerprint(const QString &photoPath);
  // The photo's file in the folder the store reads and writes.
  QString filePath(const QString &photoPath) const;
  void runOnIoThread(std::function<void()> work, Qt::ConnectionType connection = Qt::QueuedConnection);

  // A photo's delayed write: its timer, and when the waiting saves fall due.
  struct WorkItem {
    QTimer *timer = nullptr;
    BoundedDebounce due{std::chrono::milliseconds(debounceMilliseconds), maxWait};
  };

  // Where the user's data folder cannot keep the edits: this run's own.
  std::unique_ptr<QTemporaryDir> runFolder_;
  std::optional<QString> folderRefusal_;
  // The data folder's "recipes", held open, and its name.
  HeldFolder heldFolder_;
  QString namedDirectory_;
  QString directory_;
  std::function<Clock::time_point()> clock_ = Clock::now;
  QHash<QString, RecipeSidecar> pending_;
  QHash<QString, WorkItem> workItems_;
  QThread ioThread_;
  QObject *ioContext_;  // lives on ioThread_; queued calls to it run in order
  bool lastLoadWasRecovered_ = false;
  StoredSidecar lastLoadProblem_ = StoredSidecar::none;
  // The newest write queued for each path: only its failure may put its
  // record back, never an older one's over a newer save or a delete.
  QHash<QString, quint64> newestWrite_;
  quint64 lastTicket_ = 0;
  QHash<QString, QString> failing_;  // paths whose failure was reported, with its reason
  QMutex outcomesMutex_;
  QList<WriteOutcome> outcomes_;  // written on the IO thread, taken on the main thread
};

}  // namespace vornel::bridge
