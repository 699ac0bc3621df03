/*
 * Keeps the photo's undo steps as a list of whole documents with an index to the current one.
 * Slider-like changes come in through commitSoon, which restarts a timer; its timeout, or a call
 * to runPendingCommit, ends in commit, which cuts the redo tail, appends a step and saves. Moving
 * through the history installs a step's document in the session and keeps the list. persist writes
 * document, steps and versions together through the library's recipe store. For a new photo,
 * forgetPhoto runs first, then takeSaved, then beginPhoto once the document is in the session.
 */
#include "session/version_history.h"

#include "document/recipe_sidecar_store.h"
#include "kit/timing.h"
#include "session/edit_session.h"
#include "session/record_id.h"
#include "session/session_library.h"

namespace vornel::session {

namespace {

QString withDetail(const QString &text, const std::optional<QString> &detail) {
  return detail ? text + QLatin1Char(' ') + *detail : text;
}

}  // namespace

VersionHistory::VersionHistory(EditSession &session) : session_(session) {
  // Single shot, so a burst that keeps restarting the timer gets one timeout, after its last
  // change.
  commitTimer_.setSingleShot(true);
  QObject::connect(&commitTimer_, &QTimer::timeout, &session_, [this] {
    if (commitHolds_ > 0) {
      // A gesture resting in mid-drag: its step waits, its edit does not.
      commitDue_ = true;
      // commitDue_ keeps hasPendingCommit true although the timer has fired, so this save still
      // includes the waiting step through stepsToSave.
      persist();
    } else {
      commit(pendingCommitLabel_, pendingCommitDetail_);
    }
  });
}

// ---- opening a photo ----

void VersionHistory::forgetPhoto() {
  // The steps and the index stay as they are until beginPhoto replaces them.
  session_.assign(versions_, QList<bridge::PhotoVersion>(), &EditSession::versionsChanged);
  compareStash_.reset();
  heldVersionDoc_.reset();
  session_.assign(lastSyncedAt_, std::optional<QDateTime>(), &EditSession::lastSyncedAtChanged);
  editsUnsaveable_ = false;
  // Otherwise the next photo's first change would be timed from a change made to this one.
  firstUnsavedChange_.reset();
}

QList<bridge::HistoryStep> VersionHistory::takeSaved(const std::optional<bridge::RecipeSidecar> &sidecar,
                                                     bool unsaveable) {
  // Set before the early return, so the flag is also right for a photo that has no sidecar.
  editsUnsaveable_ = unsaveable;
  if (!sidecar) return {};
  QList<bridge::PhotoVersion> versions;
  for (const bridge::PhotoVersionSidecar &version : sidecar->versions.value_or(QList<bridge::PhotoVersionSidecar>{}))
    versions.append(version.toVersion());
  session_.assign(versions_, versions, &EditSession::versionsChanged);
  session_.assign(lastSyncedAt_, sidecar->lastSyncedAt, &EditSession::lastSyncedAtChanged);
  // Handed back rather than installed: beginPhoto takes them once the document they belong to is
  // in the session.
  QList<bridge::HistoryStep> steps;
  for (const bridge::HistoryStepSidecar &step : sidecar->history.value_or(QList<bridge::HistoryStepSidecar>{}))
    steps.append(step.toStep());
  return steps;
}

void VersionHistory::beginPhoto(const QList<bridge::HistoryStep> &savedHistory) {
  pruneAutomaticVersions();
  // finalizeEditingSession compares against this document to tell whether the session changed
  // anything.
  sessionStartDoc_ = session_.doc();
  if (!savedHistory.isEmpty()) {
    session_.assign(history_, savedHistory, &EditSession::historyChanged);
    setHistoryIndex(int(savedHistory.size()) - 1);
    refreshUndoFlags();
  } else {
    session_.assign(history_, QList<bridge::HistoryStep>(), &EditSession::historyChanged);
    // With -1 there is no current step, so commit skips its equality check and records "Open" at
    // index 0.
    setHistoryIndex(-1);
    commit(QStringLiteral("Open"));
  }
}

// ---- history ----

void VersionHistory::commit(const QString &label, const std::optional<QString> &detail) {
  // A held version is only on show: recording it would make it the photo's
  // edit. An edit made during the hold is a real change and is recorded.
  if (compareStash_ && session_.doc() == heldVersionDoc_) releaseHeldVersion();
  session_.settlePeekForCommit();
  // The step recorded below already contains the waiting change, so the timer must not bring it in
  // a second time.
  cancelPendingCommit();
  // Taken before the early return, so a commit that records nothing still clears the marks and
  // they do not leak into the next broadcast.
  const QSet<QString> dirtyKeys = std::exchange(autoSyncDirtyKeys_, {});
  const bool dirtyCurves = std::exchange(autoSyncDirtyCurves_, false);

  // A slider moved and put back leaves no step and keeps the redo tail.
  if (historyIndex_ >= 0 && historyIndex_ < history_.size() && history_[historyIndex_].doc == session_.doc()) return;

  // Drops the redo tail: with five steps and index 2 this removes two from position 3, and the new
  // step lands at index 3.
  if (historyIndex_ < history_.size() - 1) history_.remove(historyIndex_ + 1, history_.size() - historyIndex_ - 1);
  history_.append(bridge::HistoryStep(newRecordId(), label, session_.doc(), detail));
  emit session_.historyChanged();
  setHistoryIndex(int(history_.size()) - 1);
  refreshUndoFlags();
  persist();
  session_.scheduleGradedThumb();

  SessionLibrary *library = session_.library();
  if (library && library->autoSyncEnabled()) library->autoSyncBroadcast(dirtyKeys, dirtyCurves);
}

// Each call replaces the label and restarts the timer, so a burst becomes one step named after its
// last change.
void VersionHistory::commitSoon(const QString &label, const std::optional<QString> &detail) {
  pendingCommitLabel_ = label;
  pendingCommitDetail_ = detail;
  commitTimer_.start(kit::timerIntervalMs(EditSession::coalescedCommitDelay));
  // A burst that never rests would never be saved: its oldest change may
  // wait this long, then the burst so far is saved as if it had ended.
  const auto now = kit::timing().now();
  // The first change only starts the clock. persist resets it, so the change after a save starts a
  // new span.
  if (!firstUnsavedChange_)
    firstUnsavedChange_ = now;
  else if (now - *firstUnsavedChange_ >= EditSession::burstSaveDelay)
    persist();
}

// Callers run this before they read the index or swap the document, so that both include the
// latest edit.
void VersionHistory::runPendingCommit() {
  if (hasPendingCommit()) commit(pendingCommitLabel_, pendingCommitDetail_);
}

// Leaves the pending label and detail alone: commit may have been passed references to them and
// reads them after this call.
void VersionHistory::cancelPendingCommit() {
  commitTimer_.stop();
  commitDue_ = false;
}

// Copies of the returned pointer share one Hold, so the count drops once, when the last copy goes.
std::shared_ptr<const void> VersionHistory::holdCommits() {
  // Outlives the session when a gesture's last copy is dropped late.
  class Hold {
   public:
    explicit Hold(EditSession &session) : session_(&session) { ++session.versionHistory_->commitHolds_; }
    ~Hold() {
      if (session_) session_->versionHistory_->releaseCommitHold();
    }

   private:
    QPointer<EditSession> session_;
  };
  return std::make_shared<const Hold>(session_);
}

void VersionHistory::releaseCommitHold() {
  // With two holds, the first release goes from 2 to 1 and records nothing; the second reaches 0
  // and commits if the delay has run out. A timer still running is left to fire by itself.
  if (--commitHolds_ == 0 && commitDue_) commit(pendingCommitLabel_, pendingCommitDetail_);
}

void VersionHistory::setHistoryIndex(int index) {
  session_.assign(historyIndex_, index, &EditSession::historyIndexChanged);
}

// Step 0 is the floor, so undo needs an index above 0. With no steps, index -1 and size 0 make
// both flags false.
void VersionHistory::refreshUndoFlags() {
  session_.assign(canUndo_, historyIndex_ > 0, &EditSession::canUndoChanged);
  session_.assign(canRedo_, historyIndex_ < history_.size() - 1, &EditSession::canRedoChanged);
}

QList<bridge::HistoryStep> VersionHistory::stepsToSave(const bridge::EditDoc &saved) const {
  // If the waiting change has brought the document back to the current step, commit would add
  // nothing, so nothing is added here either.
  if (!hasPendingCommit() || (historyIndex_ >= 0 && history_[historyIndex_].doc == saved)) return history_;
  // As recording the waiting change will leave the history.
  QList<bridge::HistoryStep> steps = history_.first(historyIndex_ + 1);
  // The id belongs to the saved copy only; commit makes a new one when it records the change.
  steps.append(bridge::HistoryStep(newRecordId(), pendingCommitLabel_, saved, pendingCommitDetail_));
  return steps;
}

const bridge::EditDoc &VersionHistory::photoEdit() const {
  // While a version is held up or a preset previewed, the document shown is
  // not the photo's edit.
  return compareStash_ ? *compareStash_ : session_.peekBaseDoc_ ? *session_.peekBaseDoc_ : session_.doc();
}

void VersionHistory::persist() {
  // Tells the store how long the oldest coalesced change has waited, zero if there is none. The
  // clock is reset even when a guard below stops the save.
  const auto unsavedFor =
      firstUnsavedChange_ ? kit::timing().now() - *firstUnsavedChange_ : std::chrono::steady_clock::duration::zero();
  firstUnsavedChange_.reset();
  if (!session_.photoPath() || editsUnsaveable_) return;
  SessionLibrary *library = session_.library();
  if (!library) return;
  // Stays empty when there are no versions, which takeSaved reads back as an empty list.
  std::optional<QList<bridge::PhotoVersionSidecar>> versions;
  if (!versions_.isEmpty()) {
    versions.emplace();
    for (const bridge::PhotoVersion &version : versions_)
      versions->append(bridge::PhotoVersionSidecar::fromVersion(version, *session_.photoPath()));
  }
  // A save can come while a version is held, for example when a thumbnail arrives, so the photo's
  // edit is written and not the document shown.
  const bridge::EditDoc &saved = photoEdit();
  std::optional<QList<bridge::HistoryStepSidecar>> history;
  if (const QList<bridge::HistoryStep> steps = stepsToSave(saved); !steps.isEmpty()) {
    history.emplace();
    for (const bridge::HistoryStep &step : steps)
      history->append(bridge::HistoryStepSidecar::fromStep(step, *session_.photoPath()));
  }
  library->recipeStore().save(saved, std::move(versions), std::move(history), lastSyncedAt_, *session_.photoPath(),
                              unsavedFor);
  library->setEdited(*session_.photoPath(), saved.hasEdits(library->defaultRecipe()));
}

// The index must lie within history_; the callers check that. The document is set before persist,
// which reads it from the session.
void VersionHistory::installStep(int index) {
  setHistoryIndex(index);
  session_.setDoc(history_[index].doc);
  refreshUndoFlags();
  persist();
  session_.enqueueRender(false, true);
}

// Undo, redo, jump and discard first record a change still waiting to be
// coalesced: dropping it would lose the last moments of slider work and make
// undo go one step further back than the user sees.

void VersionHistory::undo() {
  runPendingCommit();
  if (historyIndex_ <= 0) return;
  // Copied before the index moves: undoing from index 3 installs step 2, but the message names
  // step 3.
  const bridge::HistoryStep undone = history_[historyIndex_];
  installStep(historyIndex_ - 1);
  if (SessionLibrary *library = session_.library())
    library->showActionHUD(withDetail(QStringLiteral("Undid · ") + undone.label(), undone.detail));
}

void VersionHistory::redo() {
  runPendingCommit();
  // Checked after the pending commit, which may just have cut the redo tail.
  if (historyIndex_ >= history_.size() - 1) return;
  installStep(historyIndex_ + 1);
  const bridge::HistoryStep &redone = history_[historyIndex_];
  if (SessionLibrary *library = session_.library())
    library->showActionHUD(withDetail(QStringLiteral("Redid · ") + redone.label(), redone.detail));
}

void VersionHistory::jumpToHistory(const QString &id) {
  runPendingCommit();
  // Searched after the pending commit: an id from a redo tail it has cut is no longer found, and
  // nothing happens.
  const auto found = std::find_if(history_.cbegin(), history_.cend(),
                                  [&](const bridge::HistoryStep &step) { return step.id() == id; });
  if (found == history_.cend()) return;
  const int index = int(found - history_.cbegin());
  if (index == historyIndex_) return;
  installStep(index);
}

void VersionHistory::discardHistory(const QString &afterId) {
  runPendingCommit();
  const auto found = std::find_if(history_.cbegin(), history_.cend(),
                                  [&](const bridge::HistoryStep &step) { return step.id() == afterId; });
  if (found == history_.cend()) return;
  const int index = int(found - history_.cbegin());
  if (index >= historyIndex_) return;
  // With the current step at 3 and the kept one at 1, everything from 2 on goes. The index then
  // points past the kept steps until installStep moves it to 1.
  history_.remove(index + 1, history_.size() - index - 1);
  emit session_.historyChanged();
  installStep(index);
  if (SessionLibrary *library = session_.library())
    library->showActionHUD(QStringLiteral("Discarded later history · ") + history_[index].label());
}

void VersionHistory::clearHistory() {
  // Cancelled rather than recorded, because the baseline takes the session's document, which
  // already has the waiting change in it.
  cancelPendingCommit();
  history_ = {bridge::HistoryStep(newRecordId(), QStringLiteral("Baseline"), session_.doc())};
  emit session_.historyChanged();
  setHistoryIndex(0);
  refreshUndoFlags();
  persist();
  if (SessionLibrary *library = session_.library()) library->showActionHUD(QStringLiteral("Cleared history"));
}

void VersionHistory::restoreLibraryBatchSnapshot(const bridge::EditDoc &doc,
                                                 const std::optional<QList<bridge::PhotoVersionSidecar>> &versions,
                                                 const std::optional<QDateTime> &lastSyncedAt, const QString &label) {
  session_.setDoc(doc);
  QList<bridge::PhotoVersion> restored;
  for (const bridge::PhotoVersionSidecar &version : versions.value_or(QList<bridge::PhotoVersionSidecar>{}))
    restored.append(version.toVersion());
  // Set before commit, so that the save made with the new step includes the versions and the sync
  // date.
  session_.assign(versions_, restored, &EditSession::versionsChanged);
  session_.assign(lastSyncedAt_, lastSyncedAt, &EditSession::lastSyncedAtChanged);
  session_.clearActivePreset();
  commit(label);
  session_.scheduleRender();
}

}  // namespace vornel::session
