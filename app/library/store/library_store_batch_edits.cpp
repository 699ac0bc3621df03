// Copying, pasting and syncing develop settings (held by DevelopClipboard),
// presets on many photos and the library's undo history (held by
// LibraryBatchHistory).

#include "library/store/library_store.h"

#include "library/store/library_store_private.h"

namespace vornel::library {

// The clipboard's doc, scope and scope sheet are handed out by reference, so a caller that must
// keep one past a later clipboard command takes its own copy.
const std::optional<bridge::EditDoc> &LibraryStore::developClipboard() const { return d_->clipboard.doc(); }
const SyncScope &LibraryStore::developClipboardScope() const { return d_->clipboard.scope(); }
const std::optional<SyncScopeSheetState> &LibraryStore::syncScopeSheet() const { return d_->clipboard.scopeSheet(); }
bool LibraryStore::autoSyncEnabled() const { return d_->clipboard.autoSyncEnabled(); }
void LibraryStore::setAutoSyncEnabled(bool on) { d_->clipboard.setAutoSyncEnabled(on); }
void LibraryStore::presentCopySettingsScope() { d_->clipboard.presentCopyScope(); }
void LibraryStore::presentSyncSettingsScope() { d_->clipboard.presentSyncScope(); }
void LibraryStore::cancelSyncScopeSheet() { d_->clipboard.cancelScopeSheet(); }
void LibraryStore::confirmSyncScope(const SyncScope &scope) { d_->clipboard.confirmScope(scope); }
// Returned by value, unlike the accessors above, so the caller can walk the set while the
// selection changes.
QSet<QString> LibraryStore::syncTargets() const { return d_->clipboard.syncTargets(); }
bool LibraryStore::canSyncSettings() const { return d_->clipboard.canSync(); }
// Without a path the clipboard picks the photo itself; the overload below lets the caller name it.
// The sync and paste pairs split the same way, by scope and by paths.
void LibraryStore::copySettings() { d_->clipboard.copy(); }
void LibraryStore::copySettings(const QString &path) { d_->clipboard.copy(path); }
void LibraryStore::syncSettings() { d_->clipboard.sync(); }
void LibraryStore::syncSettings(const SyncScope &scope) { d_->clipboard.sync(scope); }
void LibraryStore::pasteSettings() { d_->clipboard.paste(); }
void LibraryStore::pasteSettings(const QSet<QString> &paths) { d_->clipboard.paste(paths); }
void LibraryStore::pasteFromPreviousPhoto() { d_->clipboard.pasteFromPreviousPhoto(); }

// Curves go by a flag of their own beside the keys. The auto-sync switch is not tested at this
// level; both arguments go on as given.
void LibraryStore::autoSyncBroadcast(const QSet<QString> &keys, bool includeCurves) {
  d_->clipboard.autoSyncBroadcast(keys, includeCurves);
}

const QList<LibraryBatchTransaction> &LibraryStore::libraryBatchHistory() const { return d_->batchHistory.steps(); }
int LibraryStore::libraryBatchHistoryIndex() const { return d_->batchHistory.index(); }
bool LibraryStore::canUndoLibraryBatch() const { return d_->batchHistory.canUndo(); }
bool LibraryStore::canRedoLibraryBatch() const { return d_->batchHistory.canRedo(); }
QString LibraryStore::libraryUndoTitle() const { return d_->batchHistory.undoTitle(); }
QString LibraryStore::libraryRedoTitle() const { return d_->batchHistory.redoTitle(); }
void LibraryStore::undoLibraryBatch() { d_->batchHistory.undo(); }
void LibraryStore::redoLibraryBatch() { d_->batchHistory.redo(); }

// The list and the index are replaced in one call, so nobody sees a new list with an old position.
void LibraryStore::setLibraryBatchHistory(const QList<LibraryBatchTransaction> &history, int index) {
  d_->batchHistory.set(history, index);
}

void LibraryStore::recordLibraryBatchTransaction(const LibraryBatchTransaction &transaction) {
  d_->batchHistory.record(transaction);
}

// The grid's selection is read here, at the moment of the call, and handed on as the paths to
// change.
void LibraryStore::applyPresetToGridSelection(const bridge::PresetInfo &preset) {
  d_->batchHistory.applyPreset(d_->grid.selection(), preset);
}

// A static call: the result depends on the two arguments alone, and target itself stays as it was.
bridge::EditDoc LibraryStore::presetMerged(const bridge::EditDoc &target, const bridge::PresetInfo &preset) const {
  return LibraryBatchHistory::presetMerged(target, preset);
}

QHash<QString, LibraryBatchSnapshot> LibraryStore::batchSnapshots(const QSet<QString> &paths) {
  return d_->batchHistory.snapshots(paths);
}

}  // namespace vornel::library
