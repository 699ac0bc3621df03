// The undo history, its steps and the versions are the version history's.

#include "session/edit_session.h"
#include "session/version_history.h"

namespace vornel::session {

const QList<bridge::PhotoVersion> &EditSession::versions() const { return versionHistory_->versions(); }
const std::optional<QDateTime> &EditSession::lastSyncedAt() const { return versionHistory_->lastSyncedAt(); }
const QList<bridge::HistoryStep> &EditSession::history() const { return versionHistory_->history(); }
int EditSession::historyIndex() const { return versionHistory_->historyIndex(); }
bool EditSession::canUndo() const { return versionHistory_->canUndo(); }
bool EditSession::canRedo() const { return versionHistory_->canRedo(); }

// Every change of the history or the versions is refused while another
// photo opens (see refusesEdits); recording the document is not, as the
// document itself takes no edits then.

// ---- versions ----

std::optional<QString> EditSession::appendVersion(const QString &name, const bridge::EditDoc &doc,
                                                  bridge::PhotoVersionKind kind, bool renderThumbnail) {
  if (refusesEdits()) return std::nullopt;
  return versionHistory_->appendVersion(name, doc, kind, renderThumbnail);
}
void EditSession::pruneAutomaticVersions() { versionHistory_->pruneAutomaticVersions(); }
void EditSession::snapshotBeforeVersion(const bridge::EditDoc &doc, const QString &name) {
  if (refusesEdits()) return;
  versionHistory_->snapshotBeforeVersion(doc, name);
}
void EditSession::saveVersion(const QString &name) {
  if (refusesEdits()) return;
  versionHistory_->saveVersion(name);
}
void EditSession::saveAutoAsNamed(const QString &id, const QString &name) {
  if (refusesEdits()) return;
  versionHistory_->saveAutoAsNamed(id, name);
}
void EditSession::renameVersion(const QString &id, const QString &name) {
  if (refusesEdits()) return;
  versionHistory_->renameVersion(id, name);
}
void EditSession::deleteVersion(const QString &id) {
  if (refusesEdits()) return;
  versionHistory_->deleteVersion(id);
}
void EditSession::deleteAllAutoVersions() {
  if (refusesEdits()) return;
  versionHistory_->deleteAllAutoVersions();
}
void EditSession::restoreVersion(const QString &id) {
  if (refusesEdits()) return;
  versionHistory_->restoreVersion(id);
}
void EditSession::beginCompareVersion(const QString &id) {
  if (refusesEdits()) return;
  versionHistory_->beginCompareVersion(id);
}
void EditSession::endCompareVersion() { versionHistory_->endCompareVersion(); }
bool EditSession::isComparingVersion() const { return versionHistory_->isComparingVersion(); }
void EditSession::finalizeEditingSession() { versionHistory_->finalizeEditingSession(); }
bridge::RenderReq EditSession::makeVersionThumbnailReq(const bridge::EditDoc &doc) const {
  return versionHistory_->makeVersionThumbnailReq(doc);
}

// ---- history ----

void EditSession::commit(const QString &label, const std::optional<QString> &detail) {
  versionHistory_->commit(label, detail);
}
void EditSession::commitSoon(const QString &label, const std::optional<QString> &detail) {
  versionHistory_->commitSoon(label, detail);
}
bool EditSession::hasPendingCommit() const { return versionHistory_->hasPendingCommit(); }
EditSession::CommitHold EditSession::holdCommits() { return versionHistory_->holdCommits(); }
void EditSession::persist() { versionHistory_->persist(); }
void EditSession::undo() {
  if (refusesEdits()) return;
  versionHistory_->undo();
}
void EditSession::redo() {
  if (refusesEdits()) return;
  versionHistory_->redo();
}
void EditSession::jumpToHistory(const QString &id) {
  if (refusesEdits()) return;
  versionHistory_->jumpToHistory(id);
}
void EditSession::discardHistory(const QString &afterId) {
  if (refusesEdits()) return;
  versionHistory_->discardHistory(afterId);
}
void EditSession::clearHistory() {
  if (refusesEdits()) return;
  versionHistory_->clearHistory();
}
void EditSession::restoreLibraryBatchSnapshot(const bridge::EditDoc &doc,
                                              const std::optional<QList<bridge::PhotoVersionSidecar>> &versions,
                                              const std::optional<QDateTime> &lastSyncedAt, const QString &label) {
  if (refusesEdits()) return;
  versionHistory_->restoreLibraryBatchSnapshot(doc, versions, lastSyncedAt, label);
}
void EditSession::markDirty(const QString &recipeKey) { versionHistory_->markDirty(recipeKey); }
void EditSession::markCurvesDirty() { versionHistory_->markCurvesDirty(); }

}  // namespace vornel::session
