/*
 * Carries develop settings from one photo to others, by clipboard, by sync from the open photo, or
 * by auto sync while editing. A scope, kept in the settings, limits what copy, paste and sync
 * transfer; auto sync goes by the changed keys instead. The open photo is changed through the edit
 * session. For other photos the current sidecar is read, merged and saved, and then the edited
 * mark and graded thumbnail are brought into line.
 */
#include "library/store/library_store.h"

#include "library/store/photo_count.h"
#include "library/store/scoped_doc.h"
#include "library/store/sidecar_rewrite.h"
#include "session/edit_session.h"

#include <QFileInfo>

namespace vornel::library {

// The open photo is the source, so it is never its own target: with A, B and C selected and B
// open, the targets are A and C.
QSet<QString> LibraryStore::syncTargets() const {
  QSet<QString> targets = gridSelections_;
  if (const std::optional<QString> &open = session_->photoPath()) targets.remove(*open);
  return targets;
}

// Two selected photos with the open one among them leave at least one target.
bool LibraryStore::canSyncSettings() const {
  const std::optional<QString> &open = session_->photoPath();
  return gridSelections_.size() >= 2 && open && gridSelections_.contains(*open);
}

void LibraryStore::presentCopySettingsScope() {
  if (!session_->photoId()) return;
  syncScopeSheet_.emplace(SyncScopeAction::copy, developClipboardScope_);
  emit syncScopeSheetChanged();
}

void LibraryStore::presentSyncSettingsScope() {
  if (!session_->photoId() || syncTargets().isEmpty()) return;
  syncScopeSheet_.emplace(SyncScopeAction::sync, developClipboardScope_);
  emit syncScopeSheetChanged();
}

void LibraryStore::cancelSyncScopeSheet() { assign(syncScopeSheet_, {}, &LibraryStore::syncScopeSheetChanged); }

void LibraryStore::confirmSyncScope(const SyncScope &scope) {
  std::optional<SyncScopeAction> action;
  // Read before the sheet is cleared, since only the sheet knows whether this was a copy or a
  // sync. Without a sheet the scope is still saved, but nothing is copied or synced.
  if (syncScopeSheet_) action = syncScopeSheet_->action;
  assign(syncScopeSheet_, {}, &LibraryStore::syncScopeSheetChanged);
  // Saved before the copy below, because setDevelopClipboard() loads the scope back from the
  // settings.
  scope.save(defaults_);
  assign(developClipboardScope_, scope, &LibraryStore::developClipboardScopeChanged);
  if (action == SyncScopeAction::sync) {
    syncSettings(scope);
    return;
  }
  if (!action || !session_->photoId()) return;
  setDevelopClipboard(session_->doc());
  setStatus(QStringLiteral("Copied settings"), kit::ToastKind::Success);
}

void LibraryStore::setDevelopClipboard(const bridge::EditDoc &doc) {
  developClipboard_ = doc;
  emit developClipboardChanged();
  assign(developClipboardScope_, SyncScope::load(defaults_), &LibraryStore::developClipboardScopeChanged);
}

void LibraryStore::copySettings() {
  if (!session_->photoId()) return;
  setDevelopClipboard(session_->doc());
  setStatus(QStringLiteral("Copied settings"), kit::ToastKind::Success);
}

// The open photo is read from the session, which holds its live state. Another photo gives its
// current sidecar, and one without a sidecar counts as unedited and gives the default recipe.
void LibraryStore::copySettings(const QString &path) {
  bridge::EditDoc doc;
  if (path == session_->photoPath()) {
    doc = session_->doc();
  } else if (const std::optional<bridge::RecipeSidecar> sidecar = recipeStore_.currentSidecar(path)) {
    doc = sidecar->toEditDoc();
  } else {
    doc.recipe = defaultRecipe_;
  }
  setDevelopClipboard(doc);
  setStatus(QStringLiteral("Copied settings from ") + QFileInfo(path).fileName(), kit::ToastKind::Success);
}

void LibraryStore::syncSettings() { syncSettings(developClipboardScope_); }

void LibraryStore::syncSettings(const SyncScope &scope) {
  if (!session_->photoId()) return;
  const QSet<QString> targets = syncTargets();
  if (targets.isEmpty()) return;
  applyDevelopSettings(session_->doc(), scope, targets, QStringLiteral("Synced Settings"), true);
  setStatus(QStringLiteral("Synced settings → ") + photoCount(targets.size()), kit::ToastKind::Success);
  QStringList groups;
  for (const QString &group : SyncScope::defaultGroups())
    if (scope.containsGroup(group)) groups << group;
  QString summary = QStringLiteral("Synced ") + photoCount(targets.size());
  if (!groups.isEmpty()) summary += QStringLiteral(" · ") + groups.join(QStringLiteral(" + "));
  showActionHUD(summary);
}

void LibraryStore::pasteSettings() {
  if (!developClipboard_) return;
  // In Develop with fewer than two photos selected, the paste goes to the open photo, whatever the
  // grid has selected. Two selected photos in Develop, or a single one in Library, go by the
  // selection instead.
  if (gridSelections_.size() < 2 && module_ == shell::WorkspaceModule::Develop) {
    if (!session_->photoId()) return;
    session_->applyPastedSettings(
        scopedDoc(*developClipboard_, session_->doc(), developClipboardScope_, contract_, defaultRecipe_));
    setStatus(QStringLiteral("Pasted settings → ") + session_->photoName(), kit::ToastKind::Success);
    return;
  }
  pasteSettings(gridSelections_);
}

void LibraryStore::pasteSettings(const QSet<QString> &paths) {
  if (!developClipboard_ || paths.isEmpty()) return;
  applyDevelopSettings(*developClipboard_, developClipboardScope_, paths, QStringLiteral("Pasted Settings"), false);
  setStatus(QStringLiteral("Pasted settings → ") + photoCount(paths.size()), kit::ToastKind::Success);
}

// The source is the document openFile() kept when it left the photo before; the clipboard is not
// touched, though its scope applies.
void LibraryStore::pasteFromPreviousPhoto() {
  if (!session_->photoId() || !previousDevelopDoc_) return;
  session_->applyPastedSettings(
      scopedDoc(*previousDevelopDoc_, session_->doc(), developClipboardScope_, contract_, defaultRecipe_));
  setStatus(QStringLiteral("Pasted previous settings → ") + session_->photoName(), kit::ToastKind::Success);
}

// Merges only the keys just changed, and the curves if asked, into each target, so the target's
// other settings stay its own.
void LibraryStore::autoSyncBroadcast(const QSet<QString> &keys, bool includeCurves) {
  if (!autoSyncEnabled_ || !session_->photoId()) return;
  if (keys.isEmpty() && !includeCurves) return;
  const QSet<QString> targets = syncTargets();
  if (targets.isEmpty()) return;
  const bridge::EditDoc &source = session_->doc();
  const QDateTime now = QDateTime::currentDateTimeUtc();
  for (const QString &path : targets) {
    // A save still in its write delay counts: the broadcast a moment ago
    // carried keys this one does not.
    const std::optional<bridge::RecipeSidecar> sidecar = recipeStore_.currentSidecar(path);
    bridge::EditDoc target;
    if (sidecar)
      target = sidecar->toEditDoc();
    else
      target.recipe = defaultRecipe_;
    const bridge::EditDoc merged = autoSyncMerged(target, source, keys, includeCurves, defaultRecipe_);
    // Versions and history are handed on unchanged: unlike applyDevelopSettings(), a broadcast
    // adds no snapshot and no history step.
    recipeStore_.save(merged, sidecar ? sidecar->versions : std::nullopt, sidecar ? sidecar->history : std::nullopt,
                      now, path);
    // Measured against the default recipe, so a merge that brings a photo back to its defaults
    // also clears its mark.
    editedStateStore_.set(path, merged.hasEdits(defaultRecipe_));
    syncedTodayStore_.set(path, now);
    gradedThumbCache_.evict(path);
  }
}

void LibraryStore::applyDevelopSettings(const bridge::EditDoc &source, const SyncScope &scope,
                                        const QSet<QString> &paths, const QString &historyLabel, bool markSynced) {
  // Taken once, so all photos of one sync carry the same time.
  const QDateTime now = QDateTime::currentDateTimeUtc();
  for (const QString &path : paths) {
    // The open photo changes through the session, which records and saves it.
    if (path == session_->photoPath()) {
      // syncTargets() leaves the open photo out, so of the callers here only a paste gets to this
      // point.
      session_->applyPastedSettings(scopedDoc(source, session_->doc(), scope, contract_, defaultRecipe_));
      continue;
    }
    // The sidecar still waiting for its write counts: reading the file alone
    // would drop what an operation a moment ago added.
    const std::optional<bridge::RecipeSidecar> sidecar = recipeStore_.currentSidecar(path);
    bridge::EditDoc preDoc;
    if (sidecar)
      preDoc = sidecar->toEditDoc();
    else
      preDoc.recipe = defaultRecipe_;
    const bridge::EditDoc doc = scopedDoc(source, preDoc, scope, contract_, defaultRecipe_);
    // The state from before goes into the versions and also starts the history step, so preDoc
    // must stay untouched by the merge.
    const auto versions = versionsAppendingBeforeSnapshot(sidecar ? sidecar->versions : std::nullopt, preDoc,
                                                          QStringLiteral("Before Sync"), path, defaultRecipe_);
    const auto history =
        historyAppendingStep(sidecar ? sidecar->history : std::nullopt, preDoc, historyLabel, doc, path);
    // A paste keeps the earlier sync time: a photo synced yesterday and pasted onto today still
    // says yesterday.
    const std::optional<QDateTime> lastSyncedAt =
        markSynced ? std::optional<QDateTime>(now) : (sidecar ? sidecar->lastSyncedAt : std::nullopt);
    recipeStore_.save(doc, versions, history, lastSyncedAt, path);
    editedStateStore_.set(path, doc.hasEdits(defaultRecipe_));
    if (markSynced) syncedTodayStore_.set(path, lastSyncedAt);
    // The library would otherwise keep showing the look from before.
    gradedThumbCache_.evict(path);
  }
}

}  // namespace vornel::library
