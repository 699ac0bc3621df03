#include "bridge/recipe_sidecar_store.h"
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

void EditSession::commit(const QString &label, const std::optional<QString> &detail) {
  // A held version is only on show: recording it would make it the photo's
  // edit. An edit made during the hold is a real change and is recorded.
  if (compareStash_ && doc_ == heldVersionDoc_) releaseHeldVersion();
  // Likewise a preset preview; an edit made on top of it adopts it.
  if (peekBaseDoc_ && doc_ == peekDoc_) endPeek();
  if (peekBaseDoc_) {
    peekBaseDoc_.reset();
    peekDoc_.reset();
    peekedPreset_.reset();
    emit peekedPresetChanged();
  }
  cancelPendingCommit();
  const QSet<QString> dirtyKeys = std::exchange(autoSyncDirtyKeys_, {});
  const bool dirtyCurves = std::exchange(autoSyncDirtyCurves_, false);

  if (historyIndex_ >= 0 && historyIndex_ < history_.size() && history_[historyIndex_].doc == doc_) return;

  if (historyIndex_ < history_.size() - 1) history_.remove(historyIndex_ + 1, history_.size() - historyIndex_ - 1);
  history_.append(bridge::HistoryStep(newRecordId(), label, doc_, detail));
  emit historyChanged();
  setHistoryIndex(int(history_.size()) - 1);
  refreshUndoFlags();
  persist();
  scheduleGradedThumb();

  SessionLibrary *library = this->library();
  if (library && library->autoSyncEnabled()) library->autoSyncBroadcast(dirtyKeys, dirtyCurves);
}

void EditSession::commitSoon(const QString &label, const std::optional<QString> &detail) {
  pendingCommitLabel_ = label;
  pendingCommitDetail_ = detail;
  commitTimer_.start(kit::timerIntervalMs(coalescedCommitDelay));
}

void EditSession::runPendingCommit() {
  if (hasPendingCommit()) commit(pendingCommitLabel_, pendingCommitDetail_);
}

void EditSession::cancelPendingCommit() {
  commitTimer_.stop();
  commitDue_ = false;
}

EditSession::CommitHold EditSession::holdCommits() {
  class Hold {
   public:
    explicit Hold(EditSession *session) : session_(session) { ++session->commitHolds_; }
    ~Hold() {
      if (session_) session_->releaseCommitHold();
    }

   private:
    QPointer<EditSession> session_;
  };
  return std::make_shared<const Hold>(this);
}

void EditSession::releaseCommitHold() {
  if (--commitHolds_ == 0 && commitDue_) commit(pendingCommitLabel_, pendingCommitDetail_);
}

void EditSession::refreshUndoFlags() {
  assign(canUndo_, historyIndex_ > 0, &EditSession::canUndoChanged);
  assign(canRedo_, historyIndex_ < history_.size() - 1, &EditSession::canRedoChanged);
}

void EditSession::persist() {
  if (!photoPath_ || editsUnsaveable_) return;
  SessionLibrary *library = this->library();
  if (!library) return;
  std::optional<QList<bridge::PhotoVersionSidecar>> versions;
  if (!versions_.isEmpty()) {
    versions.emplace();
    for (const bridge::PhotoVersion &version : versions_)
      versions->append(bridge::PhotoVersionSidecar::fromVersion(version, *photoPath_));
  }
  std::optional<QList<bridge::HistoryStepSidecar>> history;
  if (!history_.isEmpty()) {
    history.emplace();
    for (const bridge::HistoryStep &step : history_)
      history->append(bridge::HistoryStepSidecar::fromStep(step, *photoPath_));
  }
  // While a version is held up or a preset previewed, the document shown is
  // not the photo's edit.
  const bridge::EditDoc &saved = compareStash_ ? *compareStash_ : peekBaseDoc_ ? *peekBaseDoc_ : doc_;
  library->recipeStore().save(saved, std::move(versions), std::move(history), lastSyncedAt_, *photoPath_);
  library->setEdited(*photoPath_, saved.hasEdits(library->defaultRecipe()));
}

void EditSession::installStep(int index) {
  setHistoryIndex(index);
  setDoc(history_[index].doc);
  refreshUndoFlags();
  persist();
  enqueueRender(false, true);
}

// Undo, redo, jump and discard first record a change still waiting to be
// coalesced: dropping it would lose the last moments of slider work and make
// undo go one step further back than the user sees.

void EditSession::undo() {
  runPendingCommit();
  if (historyIndex_ <= 0) return;
  const bridge::HistoryStep undone = history_[historyIndex_];
  installStep(historyIndex_ - 1);
  if (SessionLibrary *library = this->library())
    library->showActionHUD(withDetail(QStringLiteral("Undid · ") + undone.label(), undone.detail));
}

void EditSession::redo() {
  runPendingCommit();
  if (historyIndex_ >= history_.size() - 1) return;
  installStep(historyIndex_ + 1);
  const bridge::HistoryStep &redone = history_[historyIndex_];
  if (SessionLibrary *library = this->library())
    library->showActionHUD(withDetail(QStringLiteral("Redid · ") + redone.label(), redone.detail));
}

void EditSession::jumpToHistory(const QString &id) {
  runPendingCommit();
  const auto found = std::find_if(history_.cbegin(), history_.cend(),
                                  [&](const bridge::HistoryStep &step) { return step.id() == id; });
  if (found == history_.cend()) return;
  const int index = int(found - history_.cbegin());
  if (index == historyIndex_) return;
  installStep(index);
}

void EditSession::discardHistory(const QString &afterId) {
  runPendingCommit();
  const auto found = std::find_if(history_.cbegin(), history_.cend(),
                                  [&](const bridge::HistoryStep &step) { return step.id() == afterId; });
  if (found == history_.cend()) return;
  const int index = int(found - history_.cbegin());
  if (index >= historyIndex_) return;
  history_.remove(index + 1, history_.size() - index - 1);
  emit historyChanged();
  installStep(index);
  if (SessionLibrary *library = this->library())
    library->showActionHUD(QStringLiteral("Discarded later history · ") + history_[index].label());
}

void EditSession::clearHistory() {
  cancelPendingCommit();
  history_ = {bridge::HistoryStep(newRecordId(), QStringLiteral("Baseline"), doc_)};
  emit historyChanged();
  setHistoryIndex(0);
  refreshUndoFlags();
  persist();
  if (SessionLibrary *library = this->library()) library->showActionHUD(QStringLiteral("Cleared history"));
}

void EditSession::restoreLibraryBatchSnapshot(const bridge::EditDoc &doc,
                                              const std::optional<QList<bridge::PhotoVersionSidecar>> &versions,
                                              const std::optional<QDateTime> &lastSyncedAt, const QString &label) {
  setDoc(doc);
  QList<bridge::PhotoVersion> restored;
  for (const bridge::PhotoVersionSidecar &version : versions.value_or(QList<bridge::PhotoVersionSidecar>{}))
    restored.append(version.toVersion());
  assign(versions_, restored, &EditSession::versionsChanged);
  assign(lastSyncedAt_, lastSyncedAt, &EditSession::lastSyncedAtChanged);
  clearActivePreset();
  commit(label);
  scheduleRender();
}

}  // namespace vornel::session
