/*
 * Applies a preset to a set of photos as one undoable step, and takes such steps back or puts them
 * on again. Steps below index_ are applied and those from index_ on can be redone. Each step
 * carries a snapshot of every photo before and after the batch: one side is written back, the
 * other tells whether the photo has changed since. The photo open in the session is read and
 * changed through the session; the others go through the sidecar store, with their edited state
 * and graded thumbnail updated alongside.
 */
#include "library/store/library_batch_history.h"

#include "bridge/preset_info.h"
#include "document/recipe_sidecar_store.h"
#include "library/edited_state_store.h"
#include "library/graded_thumb_cache.h"
#include "kit/assign_notifying.h"
#include "library/store/library_store.h"
#include "library/store/photo_count.h"
#include "library/store/sidecar_rewrite.h"
#include "library/synced_today_store.h"
#include "session/edit_session.h"

#include <algorithm>

namespace vornel::library {

namespace {

// What a later edit would have changed; the history is left out, since the
// restore of the open photo adds a step of its own.
bool sameEdits(const LibraryBatchSnapshot &a, const LibraryBatchSnapshot &b) {
  // The sync time is left out as well, so a difference in it alone does not count as a later edit.
  return a.sidecarExisted == b.sidecarExisted && a.doc == b.doc && a.versions == b.versions;
}

}  // namespace

void LibraryBatchHistory::set(const QList<LibraryBatchTransaction> &steps, int index) {
  kit::assignNotifying(store_, steps_, steps, &LibraryStore::libraryBatchHistoryChanged);
  // Keeps the index between 0 and the number of steps: with three steps, 7 becomes 3, meaning all
  // applied.
  kit::assignNotifying(store_, index_, std::clamp(index, 0, int(steps.size())),
                       &LibraryStore::libraryBatchHistoryIndexChanged);
}

QString LibraryBatchHistory::undoTitle() const {
  if (index_ < 1) return QStringLiteral("Undo");
  // The index counts applied steps, so the one to undo sits just below it and the one to redo
  // right at it. With three steps and index 2, undo names steps_[1] and redo steps_[2].
  return QStringLiteral("Undo ") + steps_[index_ - 1].label;
}

QString LibraryBatchHistory::redoTitle() const {
  if (index_ >= steps_.size()) return QStringLiteral("Redo");
  return QStringLiteral("Redo ") + steps_[index_].label;
}

bridge::EditDoc LibraryBatchHistory::presetMerged(const bridge::EditDoc &target, const bridge::PresetInfo &preset) {
  // Starts from the target so that whatever the preset does not set, such as the crop, survives.
  // The recipe is patched, while the curves are replaced outright.
  bridge::EditDoc merged = target;
  merged.recipe = bridge::applyingPresetPatch(target.recipe, preset.global);
  merged.curves = preset.curves;
  merged.stamp.on = preset.withStamp;
  merged.selectedPreset = preset.name;
  return merged;
}

LibraryBatchSnapshot LibraryBatchHistory::snapshot(const QString &path) {
  const session::EditSession &session = store_.session();
  LibraryBatchSnapshot snapshot;
  // For the open photo the session's live state is taken rather than the sidecar's.
  if (session.photoPath() == path) {
    snapshot.doc = session.doc();
    // An empty list stays unset instead of being stored as an empty one; sameEdits treats the two
    // as different.
    if (!session.versions().isEmpty()) {
      QList<bridge::PhotoVersionSidecar> versions;
      for (const bridge::PhotoVersion &version : session.versions())
        versions.append(bridge::PhotoVersionSidecar::fromVersion(version, path));
      snapshot.versions = versions;
    }
    if (!session.history().isEmpty()) {
      QList<bridge::HistoryStepSidecar> history;
      for (const bridge::HistoryStep &step : session.history())
        history.append(bridge::HistoryStepSidecar::fromStep(step, path));
      snapshot.history = history;
    }
    snapshot.lastSyncedAt = session.lastSyncedAt();
    // The session cannot tell whether a sidecar is on record, so the store is asked; restore
    // deletes the sidecar when this is false.
    snapshot.sidecarExisted = store_.recipeStore().currentSidecar(path).has_value();
    return snapshot;
  }
  if (const std::optional<bridge::RecipeSidecar> sidecar = store_.recipeStore().currentSidecar(path)) {
    // The lists are shared with the sidecar, not copied.
    snapshot.doc = sidecar->toEditDoc();
    snapshot.versions = sidecar->versions;
    snapshot.history = sidecar->history;
    snapshot.lastSyncedAt = sidecar->lastSyncedAt;
    snapshot.sidecarExisted = true;
  } else {
    // A photo without a sidecar stands at the default recipe, and sidecarExisted stays false.
    snapshot.doc.recipe = store_.defaultRecipe();
  }
  return snapshot;
}

QHash<QString, LibraryBatchSnapshot> LibraryBatchHistory::snapshots(const QSet<QString> &paths) {
  QHash<QString, LibraryBatchSnapshot> snapshots;
  snapshots.reserve(paths.size());
  for (const QString &path : paths) snapshots.insert(path, snapshot(path));
  return snapshots;
}

void LibraryBatchHistory::applyPreset(const QSet<QString> &paths, const bridge::PresetInfo &preset) {
  if (paths.isEmpty()) return;
  session::EditSession &session = store_.session();
  bridge::RecipeSidecarStore &recipes = store_.recipeStore();
  const bridge::Recipe defaultRecipe = store_.defaultRecipe();
  // Must be taken before the loop, which overwrites the sidecars that undo needs.
  const QHash<QString, LibraryBatchSnapshot> before = snapshots(paths);
  const QString stepLabel = QStringLiteral("Preset: ") + preset.name;
  for (const QString &path : paths) {
    // The open photo changes through its session, and the direct sidecar write below is skipped
    // for it.
    if (session.photoPath() == path) {
      session.applyPreset(preset);
      continue;
    }
    const std::optional<bridge::RecipeSidecar> sidecar = recipes.currentSidecar(path);
    const bridge::EditDoc previous = bridge::editDocOr(sidecar, defaultRecipe);
    const bridge::EditDoc doc = presetMerged(previous, preset);
    const auto versions = versionsAppendingBeforeSnapshot(sidecar ? sidecar->versions : std::nullopt, previous,
                                                          QStringLiteral("Before Preset"), path, defaultRecipe);
    const auto history =
        historyAppendingStep(sidecar ? sidecar->history : std::nullopt, previous, stepLabel, doc, path);
    // The earlier sync time is carried over, since applying a preset is not a sync.
    recipes.save(doc, versions, history, sidecar ? sidecar->lastSyncedAt : std::nullopt, path);
    // Computed rather than set to true, because the merged edits may equal the defaults.
    store_.editedStateStore().set(path, doc.hasEdits(defaultRecipe));
    // The cached thumbnail shows the look before the preset.
    store_.gradedThumbCache().evict(path);
  }
  // The after side is read back once all photos are written, so a later undo compares against what
  // was really stored.
  record({QStringLiteral("Apply Preset ") + preset.name, before, snapshots(paths)});
  store_.setStatus(QStringLiteral("Applied ") + preset.name + QStringLiteral(" → ") + photoCount(paths.size()),
                   kit::ToastKind::Success);
}

void LibraryBatchHistory::record(const LibraryBatchTransaction &transaction) {
  // Keeps just the applied steps. With five steps and index 3, the last two are dropped and the
  // new one becomes the fourth, with index 4.
  QList<LibraryBatchTransaction> steps = steps_.first(index_);
  steps.append(transaction);
  set(steps, int(steps.size()));
}

void LibraryBatchHistory::undo() {
  if (index_ <= 0) return;
  // A copy, because the label is still needed after set has notified observers, who may change
  // steps_.
  const LibraryBatchTransaction transaction = steps_[index_ - 1];
  // Writes the before side wherever a photo still matches the after side; redo swaps the two.
  const qsizetype kept = restore(transaction.before, transaction.after, QStringLiteral("Undo ") + transaction.label);
  set(steps_, index_ - 1);
  store_.showActionHUD(QStringLiteral("Undid · ") + transaction.label);
  // The step counts as undone even if some photos were skipped, so the user is told how many.
  if (kept > 0) store_.setStatus(QStringLiteral("Kept later edits on ") + photoCount(kept), kit::ToastKind::Warning);
}

void LibraryBatchHistory::redo() {
  if (index_ >= steps_.size()) return;
  const LibraryBatchTransaction transaction = steps_[index_];
  const qsizetype kept = restore(transaction.after, transaction.before, QStringLiteral("Redo ") + transaction.label);
  set(steps_, index_ + 1);
  store_.showActionHUD(QStringLiteral("Redid · ") + transaction.label);
  if (kept > 0) store_.setStatus(QStringLiteral("Kept later edits on ") + photoCount(kept), kit::ToastKind::Warning);
}

// A photo with no entry in expected is written back without the comparison.
qsizetype LibraryBatchHistory::restore(const QHash<QString, LibraryBatchSnapshot> &snapshots,
                                       const QHash<QString, LibraryBatchSnapshot> &expected, const QString &label) {
  session::EditSession &session = store_.session();
  bridge::RecipeSidecarStore &recipes = store_.recipeStore();
  const bridge::Recipe defaultRecipe = store_.defaultRecipe();
  qsizetype kept = 0;
  for (auto it = snapshots.cbegin(); it != snapshots.cend(); ++it) {
    const QString &path = it.key();
    const LibraryBatchSnapshot &snapshot = it.value();
    // Writing the whole snapshot back over a photo edited since the batch
    // would lose that work for good.
    if (const auto wanted = expected.constFind(path);
        wanted != expected.cend() && !sameEdits(this->snapshot(path), *wanted)) {
      ++kept;
      continue;
    }
    if (session.photoPath() == path) {
      // The stored history is not passed on: the session gets the label for the step this restore
      // adds.
      session.restoreLibraryBatchSnapshot(snapshot.doc, snapshot.versions, snapshot.lastSyncedAt, label);
      // Comes after the session's restore, so that a sidecar written during it would be removed
      // too.
      if (!snapshot.sidecarExisted) recipes.deleteSidecar(path);
      continue;
    }
    if (snapshot.sidecarExisted) {
      recipes.save(snapshot.doc, snapshot.versions, snapshot.history, snapshot.lastSyncedAt, path);
      store_.editedStateStore().set(path, snapshot.doc.hasEdits(defaultRecipe));
      store_.syncedTodayStore().set(path, snapshot.lastSyncedAt);
    } else {
      // The photo had no sidecar at that moment, so going back means removing it and clearing both
      // marks.
      recipes.deleteSidecar(path);
      store_.editedStateStore().set(path, false);
      store_.syncedTodayStore().set(path, std::nullopt);
    }
    store_.gradedThumbCache().evict(path);
  }
  return kept;
}

}  // namespace vornel::library
