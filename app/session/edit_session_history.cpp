// The undo history, its steps and the versions are the version history's.

#include "session/edit_session.h"
#include "session/version_history.h"

namespace vornel::session {

// Hands the session's undo history and saved versions over to versionHistory_, keeping no copy of
// either here. Reads go straight through. User actions that rewrite the history or the versions go
// through changeHistory, which turns them away while another photo opens; appendVersion makes the
// same check itself. Recording calls such as commit, commitSoon, persist and the dirty marks are
// passed on without that check.
const QList<bridge::PhotoVersion> &EditSession::versions() const { return versionHistory_->versions(); }
const std::optional<QDateTime> &EditSession::lastSyncedAt() const { return versionHistory_->lastSyncedAt(); }
const QList<bridge::HistoryStep> &EditSession::history() const { return versionHistory_->history(); }
int EditSession::historyIndex() const { return versionHistory_->historyIndex(); }
bool EditSession::canUndo() const { return versionHistory_->canUndo(); }
bool EditSession::canRedo() const { return versionHistory_->canRedo(); }

// Every change of the history or the versions is refused, with a word,
// while another photo opens (see refusesEdits); recording the document is
// not, as the document itself takes no edits then.
template <class... Params, class... Args>
void EditSession::changeHistory(void (VersionHistory::*change)(Params...), Args &&...args) {
  // tellStillOpening dereferences stillOpeningText(), which is empty when pendingPhotoPath_ is
  // unset, so it may be reached only while a photo is pending.
  if (refusesEdits()) {
    tellStillOpening();
    return;
  }
  (versionHistory_.get()->*change)(std::forward<Args>(args)...);
}

// ---- versions ----

std::optional<QString> EditSession::appendVersion(const QString &name, const bridge::EditDoc &doc,
                                                  bridge::PhotoVersionKind kind, bool renderThumbnail) {
  // Checked here because changeHistory can't return a value. An empty result during an open means
  // that no version was added, and no status text is shown for it.
  if (refusesEdits()) return std::nullopt;
  return versionHistory_->appendVersion(name, doc, kind, renderThumbnail);
}
void EditSession::pruneAutomaticVersions() { versionHistory_->pruneAutomaticVersions(); }
void EditSession::snapshotBeforeVersion(const bridge::EditDoc &doc, const QString &name) {
  // The member pointer alone fixes the parameter types, and the arguments are deduced separately,
  // so they need only convert. An overload of the named VersionHistory method would make its
  // address ambiguous here.
  changeHistory(&VersionHistory::snapshotBeforeVersion, doc, name);
}
void EditSession::saveVersion(const QString &name) { changeHistory(&VersionHistory::saveVersion, name); }
void EditSession::saveAutoAsNamed(const QString &id, const QString &name) {
  changeHistory(&VersionHistory::saveAutoAsNamed, id, name);
}
void EditSession::renameVersion(const QString &id, const QString &name) {
  changeHistory(&VersionHistory::renameVersion, id, name);
}
void EditSession::deleteVersion(const QString &id) { changeHistory(&VersionHistory::deleteVersion, id); }
void EditSession::deleteAllAutoVersions() { changeHistory(&VersionHistory::deleteAllAutoVersions); }
void EditSession::restoreVersion(const QString &id) { changeHistory(&VersionHistory::restoreVersion, id); }
void EditSession::beginCompareVersion(const QString &id) { changeHistory(&VersionHistory::beginCompareVersion, id); }
// Not guarded, unlike beginCompareVersion: a comparison begun earlier can still be ended while
// another photo opens.
void EditSession::endCompareVersion() { versionHistory_->endCompareVersion(); }
bool EditSession::isComparingVersion() const { return versionHistory_->isComparingVersion(); }
// Answered by the version history and not read from doc_ here.
const bridge::EditDoc &EditSession::editDoc() const { return versionHistory_->photoEdit(); }
void EditSession::finalizeEditingSession() { versionHistory_->finalizeEditingSession(); }
bridge::RenderReq EditSession::makeVersionThumbnailReq(const bridge::EditDoc &doc) const {
  return versionHistory_->makeVersionThumbnailReq(doc);
}

// ---- history ----

void EditSession::commit(const QString &label, const std::optional<QString> &detail) {
  // Takes no document, so callers run setDoc first and commit after it, as nudgeCanvas and the
  // resets do.
  versionHistory_->commit(label, detail);
}
// Used for changes that arrive in quick succession, such as writeParam and applyCurveTarget;
// single actions such as clearLut call commit.
void EditSession::commitSoon(const QString &label, const std::optional<QString> &detail) {
  versionHistory_->commitSoon(label, detail);
}
bool EditSession::hasPendingCommit() const { return versionHistory_->hasPendingCommit(); }
EditSession::CommitHold EditSession::holdCommits() { return versionHistory_->holdCommits(); }
void EditSession::persist() { versionHistory_->persist(); }
void EditSession::undo() { changeHistory(&VersionHistory::undo); }
void EditSession::redo() { changeHistory(&VersionHistory::redo); }
void EditSession::jumpToHistory(const QString &id) { changeHistory(&VersionHistory::jumpToHistory, id); }
void EditSession::discardHistory(const QString &afterId) { changeHistory(&VersionHistory::discardHistory, afterId); }
void EditSession::clearHistory() { changeHistory(&VersionHistory::clearHistory); }
// A refusal shows up on the status line alone. The call returns nothing, so the caller can't tell
// from it whether the snapshot was restored.
void EditSession::restoreLibraryBatchSnapshot(const bridge::EditDoc &doc,
                                              const std::optional<QList<bridge::PhotoVersionSidecar>> &versions,
                                              const std::optional<QDateTime> &lastSyncedAt, const QString &label) {
  changeHistory(&VersionHistory::restoreLibraryBatchSnapshot, doc, versions, lastSyncedAt, label);
}
void EditSession::markDirty(const QString &recipeKey) { versionHistory_->markDirty(recipeKey); }
void EditSession::markCurvesDirty() { versionHistory_->markCurvesDirty(); }

}  // namespace vornel::session
