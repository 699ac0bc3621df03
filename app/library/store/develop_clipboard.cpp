/*
 * Moves develop settings from one photo to others by copy and paste, by an explicit sync, or by a
 * broadcast after an edit. Commands that take the open photo's document first pass
 * developPhotoReady, then keep that document in doc_ or merge it into the targets. The open photo
 * changes through the session's applyPastedSettings; for other photos the sidecar is read, merged
 * and saved, then the edited state is updated and the graded thumbnail evicted. The paste scope
 * lives both in scope_ and in the store's defaults, and setDoc reloads it from there, so a new
 * scope has to be saved before a document is copied.
 */
#include "library/store/develop_clipboard.h"

#include "document/recipe_sidecar_store.h"
#include "library/edited_state_store.h"
#include "library/graded_thumb_cache.h"
#include "kit/assign_notifying.h"
#include "library/store/library_store.h"
#include "library/store/photo_count.h"
#include "library/store/scoped_doc.h"
#include "library/store/sidecar_rewrite.h"
#include "library/synced_today_store.h"
#include "session/edit_session.h"
#include "basics/workspace_module.h"

#include <QFileInfo>

namespace vornel::library {

namespace {

// Whether Develop shows a photo whose document a command may take: none
// shown does nothing; one still on its way is refused with a word.
bool developPhotoReady(LibraryStore &store) { return store.session().photoId() && !store.refuseWhileOpening(); }

}  // namespace

DevelopClipboard::DevelopClipboard(LibraryStore &store, SyncScope scope) : store_(store), scope_(std::move(scope)) {}

void DevelopClipboard::setAutoSyncEnabled(bool on) {
  kit::assignNotifying(store_, autoSyncEnabled_, on, &LibraryStore::autoSyncEnabledChanged);
}

// The open photo is the source, so it is taken out of a copy of the selection: with a, b and c
// selected and a open, the targets are b and c. If the open photo is not selected, the whole
// selection is the target.
QSet<QString> DevelopClipboard::syncTargets() const {
  QSet<QString> targets = store_.gridSelections();
  if (const std::optional<QString> &open = store_.session().photoPath()) targets.remove(*open);
  return targets;
}

// Asks for the open photo to be one of at least two selected, which leaves one or more targets
// once syncTargets has removed it.
bool DevelopClipboard::canSync() const {
  const QSet<QString> &selection = store_.gridSelections();
  const std::optional<QString> &open = store_.session().photoPath();
  return selection.size() >= 2 && open && selection.contains(*open);
}

void DevelopClipboard::presentCopyScope() {
  if (!developPhotoReady(store_)) return;
  scopeSheet_.emplace(SyncScopeAction::copy, scope_);
  emit store_.syncScopeSheetChanged();
}

void DevelopClipboard::presentSyncScope() {
  // The targets are checked first, so that with nothing to sync to the command ends before
  // refuseWhileOpening can give its notice.
  if (syncTargets().isEmpty() || !developPhotoReady(store_)) return;
  scopeSheet_.emplace(SyncScopeAction::sync, scope_);
  emit store_.syncScopeSheetChanged();
}

void DevelopClipboard::cancelScopeSheet() {
  kit::assignNotifying(store_, scopeSheet_, {}, &LibraryStore::syncScopeSheetChanged);
}

void DevelopClipboard::confirmScope(const SyncScope &scope) {
  std::optional<SyncScopeAction> action;
  // The action is read before the sheet is cleared, since it lives in the sheet. With no sheet up
  // it stays empty: the scope is still saved and adopted, but nothing is copied or synced.
  if (scopeSheet_) action = scopeSheet_->action;
  kit::assignNotifying(store_, scopeSheet_, {}, &LibraryStore::syncScopeSheetChanged);
  // Has to come before the copy below, because setDoc loads the scope from the defaults again and
  // would otherwise bring back the earlier one.
  scope.save(store_.defaults());
  kit::assignNotifying(store_, scope_, scope, &LibraryStore::developClipboardScopeChanged);
  if (action == SyncScopeAction::sync) {
    sync(scope);
    return;
  }
  if (!action || !developPhotoReady(store_)) return;
  setDoc(store_.session().doc());
  store_.setStatus(QStringLiteral("Copied settings"), kit::ToastKind::Success);
}

void DevelopClipboard::setDoc(const bridge::EditDoc &doc) {
  doc_ = doc;
  emit store_.developClipboardChanged();
  // The scope is loaded anew with each copied document, so a paste uses the one the defaults held
  // at the time of the copy.
  kit::assignNotifying(store_, scope_, SyncScope::load(store_.defaults()), &LibraryStore::developClipboardScopeChanged);
}

void DevelopClipboard::copy() {
  if (!developPhotoReady(store_)) return;
  setDoc(store_.session().doc());
  store_.setStatus(QStringLiteral("Copied settings"), kit::ToastKind::Success);
}

void DevelopClipboard::copy(const QString &path) {
  const session::EditSession &session = store_.session();
  // The session holds the open photo's current document, so only other photos are read from their
  // sidecars, and one without a sidecar gives the default recipe. With no photo open the
  // comparison is false, so this copy needs no open photo.
  setDoc(path == session.photoPath()
             ? session.doc()
             : bridge::editDocOr(store_.recipeStore().currentSidecar(path), store_.defaultRecipe()));
  store_.setStatus(QStringLiteral("Copied settings from ") + QFileInfo(path).fileName(), kit::ToastKind::Success);
}

void DevelopClipboard::sync(const SyncScope &scope) {
  if (!developPhotoReady(store_)) return;
  const QSet<QString> targets = syncTargets();
  if (targets.isEmpty()) return;
  applyToPhotos(store_.session().doc(), scope, targets, QStringLiteral("Synced Settings"), true);
  store_.setStatus(QStringLiteral("Synced settings → ") + photoCount(targets.size()), kit::ToastKind::Success);
  QStringList groups;
  // Walking defaultGroups gives the names a fixed order whatever the scope. Two groups are joined
  // by a plus sign after the photo count; with none the count stands alone.
  for (const QString &group : SyncScope::defaultGroups())
    if (scope.containsGroup(group)) groups << group;
  QString summary = QStringLiteral("Synced ") + photoCount(targets.size());
  if (!groups.isEmpty()) summary += QStringLiteral(" · ") + groups.join(QStringLiteral(" + "));
  store_.showActionHUD(summary);
}

void DevelopClipboard::paste() {
  if (!doc_) return;
  const QSet<QString> &selection = store_.gridSelections();
  // In Develop, a selection of none or one means the open photo, even when the selected one is
  // another. Two or more selected photos, or any other module, send the paste to the selection.
  if (selection.size() < 2 && store_.module() == shell::WorkspaceModule::Develop) {
    session::EditSession &session = store_.session();
    if (!developPhotoReady(store_)) return;
    session.applyPastedSettings(scopedDoc(*doc_, session.doc(), scope_, store_.contract(), store_.defaultRecipe()));
    store_.setStatus(QStringLiteral("Pasted settings → ") + session.photoName(), kit::ToastKind::Success);
    return;
  }
  paste(selection);
}

void DevelopClipboard::paste(const QSet<QString> &paths) {
  if (!doc_ || paths.isEmpty()) return;
  // The open photo may be among these paths. The false keeps each sidecar's earlier sync time,
  // since a paste does not count as a sync.
  applyToPhotos(*doc_, scope_, paths, QStringLiteral("Pasted Settings"), false);
  store_.setStatus(QStringLiteral("Pasted settings → ") + photoCount(paths.size()), kit::ToastKind::Success);
}

void DevelopClipboard::pasteFromPreviousPhoto() {
  session::EditSession &session = store_.session();
  const std::optional<bridge::EditDoc> &previous = store_.previousDevelopDoc();
  if (!previous || !developPhotoReady(store_)) return;
  // The previous photo's document is used without going through doc_, so what was copied stays
  // ready for the next paste.
  session.applyPastedSettings(scopedDoc(*previous, session.doc(), scope_, store_.contract(), store_.defaultRecipe()));
  store_.setStatus(QStringLiteral("Pasted previous settings → ") + session.photoName(), kit::ToastKind::Success);
}

void DevelopClipboard::autoSyncBroadcast(const QSet<QString> &keys, bool includeCurves) {
  if (!autoSyncEnabled_ || !store_.session().photoId()) return;
  // A change of curves alone arrives with no keys and still has to go out.
  if (keys.isEmpty() && !includeCurves) return;
  const QSet<QString> targets = syncTargets();
  if (targets.isEmpty()) return;
  const bridge::EditDoc &source = store_.session().doc();
  const bridge::Recipe defaultRecipe = store_.defaultRecipe();
  bridge::RecipeSidecarStore &recipes = store_.recipeStore();
  const QDateTime now = QDateTime::currentDateTimeUtc();
  for (const QString &path : targets) {
    // A save still in its write delay counts: the broadcast a moment ago
    // carried keys this one does not.
    const std::optional<bridge::RecipeSidecar> sidecar = recipes.currentSidecar(path);
    const bridge::EditDoc target = bridge::editDocOr(sidecar, defaultRecipe);
    // The merge gets the changed keys and the curves flag, not scope_: a broadcast follows what
    // was edited, not what the paste scope allows.
    const bridge::EditDoc merged = autoSyncMerged(target, source, keys, includeCurves, defaultRecipe);
    // Versions and history are handed back as they were, so a broadcast adds no entry to either,
    // unlike applyToPhotos.
    recipes.save(merged, sidecar ? sidecar->versions : std::nullopt, sidecar ? sidecar->history : std::nullopt, now,
                 path);
    // Worked out from the merged document, because a broadcast can also bring a photo back to the
    // default recipe.
    store_.editedStateStore().set(path, merged.hasEdits(defaultRecipe));
    store_.syncedTodayStore().set(path, now);
    store_.gradedThumbCache().evict(path);
  }
}

void DevelopClipboard::applyToPhotos(const bridge::EditDoc &source, const SyncScope &scope, const QSet<QString> &paths,
                                     const QString &historyLabel, bool markSynced) {
  session::EditSession &session = store_.session();
  bridge::RecipeSidecarStore &recipes = store_.recipeStore();
  const std::optional<bridge::RecipeContract> contract = store_.contract();
  const bridge::Recipe defaultRecipe = store_.defaultRecipe();
  const QDateTime now = QDateTime::currentDateTimeUtc();
  for (const QString &path : paths) {
    // The open photo changes through the session, which records and saves it.
    if (path == session.photoPath()) {
      // Reached through paste only, as sync takes the open photo out of its targets. The merge
      // starts from the session's document, not from the sidecar.
      session.applyPastedSettings(scopedDoc(source, session.doc(), scope, contract, defaultRecipe));
      continue;
    }
    // The sidecar still waiting for its write counts: reading the file alone
    // would drop what an operation a moment ago added.
    const std::optional<bridge::RecipeSidecar> sidecar = recipes.currentSidecar(path);
    // The document before the change serves as the base of the merge, as the saved version and as
    // the start of the history step.
    const bridge::EditDoc preDoc = bridge::editDocOr(sidecar, defaultRecipe);
    const bridge::EditDoc doc = scopedDoc(source, preDoc, scope, contract, defaultRecipe);
    const auto versions = versionsAppendingBeforeSnapshot(sidecar ? sidecar->versions : std::nullopt, preDoc,
                                                          QStringLiteral("Before Sync"), path, defaultRecipe);
    const auto history =
        historyAppendingStep(sidecar ? sidecar->history : std::nullopt, preDoc, historyLabel, doc, path);
    // A sync stamps its photos with one shared time; a paste carries over the time the sidecar
    // had, or none without a sidecar.
    const std::optional<QDateTime> lastSyncedAt =
        markSynced ? std::optional<QDateTime>(now) : (sidecar ? sidecar->lastSyncedAt : std::nullopt);
    recipes.save(doc, versions, history, lastSyncedAt, path);
    store_.editedStateStore().set(path, doc.hasEdits(defaultRecipe));
    if (markSynced) store_.syncedTodayStore().set(path, lastSyncedAt);
    // The library would otherwise keep showing the look from before.
    store_.gradedThumbCache().evict(path);
  }
}

}  // namespace vornel::library
