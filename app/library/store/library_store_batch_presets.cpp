// A preset on every selected photo at once, and the library's own undo
// history of those batches.

#include "library/store/library_store.h"
#include "library/store/photo_count.h"
#include "library/store/sidecar_rewrite.h"
#include "session/edit_session.h"

namespace vornel::library {

namespace {

// What a later edit would have changed; the history is left out, since the
// restore of the open photo adds a step of its own.
bool sameEdits(const LibraryBatchSnapshot &a, const LibraryBatchSnapshot &b) {
  // The sync time is left out as well, so a photo whose sync time alone moved on can still be
  // restored. A sidecar that appeared or vanished counts as a later edit even when the doc is
  // equal.
  return a.sidecarExisted == b.sidecarExisted && a.doc == b.doc && a.versions == b.versions;
}

}  // namespace

// Starts from the target, so what the preset does not cover stays. The recipe is patched, while
// the curves and the stamp switch are replaced outright.
bridge::EditDoc LibraryStore::presetMerged(const bridge::EditDoc &target, const bridge::PresetInfo &preset) const {
  bridge::EditDoc merged = target;
  merged.recipe = bridge::applyingPresetPatch(target.recipe, preset.global);
  merged.curves = preset.curves;
  merged.stamp.on = preset.withStamp;
  merged.selectedPreset = preset.name;
  return merged;
}

// The open photo is read from the session and any other from its sidecar, so both kinds end up in
// one form that sameEdits() can compare.
LibraryBatchSnapshot LibraryStore::batchSnapshot(const QString &path) {
  LibraryBatchSnapshot snapshot;
  if (session_->photoPath() == path) {
    snapshot.doc = session_->doc();
    // An empty list stays unset: an unset optional and an empty list compare as different, which
    // would make an untouched photo look edited.
    if (!session_->versions().isEmpty()) {
      QList<bridge::PhotoVersionSidecar> versions;
      for (const bridge::PhotoVersion &version : session_->versions())
        versions.append(bridge::PhotoVersionSidecar::fromVersion(version, path));
      snapshot.versions = versions;
    }
    if (!session_->history().isEmpty()) {
      QList<bridge::HistoryStepSidecar> history;
      for (const bridge::HistoryStep &step : session_->history())
        history.append(bridge::HistoryStepSidecar::fromStep(step, path));
      snapshot.history = history;
    }
    snapshot.lastSyncedAt = session_->lastSyncedAt();
    // Asked of the store even for the open photo, since a restore uses it to decide whether the
    // sidecar should exist at all.
    snapshot.sidecarExisted = recipeStore_.currentSidecar(path).has_value();
    return snapshot;
  }
  if (const std::optional<bridge::RecipeSidecar> sidecar = recipeStore_.currentSidecar(path)) {
    // The lists are shared with the sidecar, not copied.
    snapshot.doc = sidecar->toEditDoc();
    snapshot.versions = sidecar->versions;
    snapshot.history = sidecar->history;
    snapshot.lastSyncedAt = sidecar->lastSyncedAt;
    snapshot.sidecarExisted = true;
  } else {
    // Without a sidecar the photo stands at the default recipe, the same base the preset is merged
    // onto below.
    snapshot.doc.recipe = defaultRecipe_;
  }
  return snapshot;
}

QHash<QString, LibraryBatchSnapshot> LibraryStore::batchSnapshots(const QSet<QString> &paths) {
  QHash<QString, LibraryBatchSnapshot> snapshots;
  snapshots.reserve(paths.size());
  for (const QString &path : paths) snapshots.insert(path, batchSnapshot(path));
  return snapshots;
}

void LibraryStore::applyPresetToGridSelection(const bridge::PresetInfo &preset) {
  // A copy of the selection, so the before and after snapshots cover the same paths even if the
  // selection changes meanwhile.
  const QSet<QString> paths = gridSelections_;
  if (paths.isEmpty()) return;
  // Has to come before the first save; taken later, the undo would bring back the preset instead
  // of the earlier edits.
  const QHash<QString, LibraryBatchSnapshot> before = batchSnapshots(paths);
  const QString stepLabel = QStringLiteral("Preset: ") + preset.name;
  for (const QString &path : paths) {
    // The open photo changes through its session, so the sidecar steps below are skipped for it.
    if (session_->photoPath() == path) {
      session_->applyPreset(preset);
      continue;
    }
    const std::optional<bridge::RecipeSidecar> sidecar = recipeStore_.currentSidecar(path);
    bridge::EditDoc previous;
    if (sidecar)
      previous = sidecar->toEditDoc();
    else
      previous.recipe = defaultRecipe_;
    // The same previous doc is the base of the merge, of the "Before Preset" version and of the
    // history step, so all three agree on what came before.
    const bridge::EditDoc doc = presetMerged(previous, preset);
    const auto versions = versionsAppendingBeforeSnapshot(sidecar ? sidecar->versions : std::nullopt, previous,
                                                          QStringLiteral("Before Preset"), path, defaultRecipe_);
    const auto history =
        historyAppendingStep(sidecar ? sidecar->history : std::nullopt, previous, stepLabel, doc, path);
    recipeStore_.save(doc, versions, history, sidecar ? sidecar->lastSyncedAt : std::nullopt, path);
    // Edited is judged on the merged doc, so a preset that leads back to the defaults clears the
    // mark.
    editedStateStore_.set(path, doc.hasEdits(defaultRecipe_));
    gradedThumbCache_.evict(path);
  }
  // The after snapshots are read back once every photo is done; undo compares against them to find
  // photos edited since.
  recordLibraryBatchTransaction({QStringLiteral("Apply Preset ") + preset.name, before, batchSnapshots(paths)});
  setStatus(QStringLiteral("Applied ") + preset.name + QStringLiteral(" → ") + photoCount(paths.size()),
            kit::ToastKind::Success);
}

// Drops the steps that could still be redone. With five steps and the index at 3, the first three
// are kept, the new one becomes the fourth and the index moves to 4.
void LibraryStore::recordLibraryBatchTransaction(const LibraryBatchTransaction &transaction) {
  QList<LibraryBatchTransaction> history = libraryBatchHistory_.first(libraryBatchHistoryIndex_);
  history.append(transaction);
  setLibraryBatchHistory(history, int(history.size()));
}

// The index counts the steps in effect. At 2, undo takes back element 1 and leaves the index at 1;
// at 0 there is nothing to undo.
void LibraryStore::undoLibraryBatch() {
  if (libraryBatchHistoryIndex_ <= 0) return;
  const LibraryBatchTransaction transaction = libraryBatchHistory_[libraryBatchHistoryIndex_ - 1];
  const qsizetype kept =
      restoreLibraryBatch(transaction.before, transaction.after, QStringLiteral("Undo ") + transaction.label);
  // The step counts as undone even when some or all of its photos were kept as they are.
  setLibraryBatchHistory(libraryBatchHistory_, libraryBatchHistoryIndex_ - 1);
  showActionHUD(QStringLiteral("Undid · ") + transaction.label);
  if (kept > 0) setStatus(QStringLiteral("Kept later edits on ") + photoCount(kept), kit::ToastKind::Warning);
}

// The mirror of undo, with before and after swapped. At index 1 of 3 it reapplies element 1 and
// moves to 2; an index equal to the size means nothing is left to redo.
void LibraryStore::redoLibraryBatch() {
  if (libraryBatchHistoryIndex_ >= libraryBatchHistory_.size()) return;
  const LibraryBatchTransaction transaction = libraryBatchHistory_[libraryBatchHistoryIndex_];
  const qsizetype kept =
      restoreLibraryBatch(transaction.after, transaction.before, QStringLiteral("Redo ") + transaction.label);
  setLibraryBatchHistory(libraryBatchHistory_, libraryBatchHistoryIndex_ + 1);
  showActionHUD(QStringLiteral("Redid · ") + transaction.label);
  if (kept > 0) setStatus(QStringLiteral("Kept later edits on ") + photoCount(kept), kit::ToastKind::Warning);
}

// Writes the snapshots back and returns how many photos were skipped for later edits. A path that
// has no entry in expected is restored without that check.
qsizetype LibraryStore::restoreLibraryBatch(const QHash<QString, LibraryBatchSnapshot> &snapshots,
                                            const QHash<QString, LibraryBatchSnapshot> &expected,
                                            const QString &label) {
  qsizetype kept = 0;
  for (auto it = snapshots.cbegin(); it != snapshots.cend(); ++it) {
    const QString &path = it.key();
    const LibraryBatchSnapshot &snapshot = it.value();
    // Writing the whole snapshot back over a photo edited since the batch
    // would lose that work for good.
    if (const auto wanted = expected.constFind(path);
        wanted != expected.cend() && !sameEdits(batchSnapshot(path), *wanted)) {
      ++kept;
      continue;
    }
    if (session_->photoPath() == path) {
      // The label names the step this adds to the open photo's history. A closed photo gets its
      // old history back instead, without the batch's step.
      session_->restoreLibraryBatchSnapshot(snapshot.doc, snapshot.versions, snapshot.lastSyncedAt, label);
      if (!snapshot.sidecarExisted) recipeStore_.deleteSidecar(path);
      continue;
    }
    if (snapshot.sidecarExisted) {
      recipeStore_.save(snapshot.doc, snapshot.versions, snapshot.history, snapshot.lastSyncedAt, path);
      editedStateStore_.set(path, snapshot.doc.hasEdits(defaultRecipe_));
      syncedTodayStore_.set(path, snapshot.lastSyncedAt);
    } else {
      // The batch created this sidecar, so going back means removing it and clearing both marks
      // that were derived from it.
      recipeStore_.deleteSidecar(path);
      editedStateStore_.set(path, false);
      syncedTodayStore_.set(path, std::nullopt);
    }
    gradedThumbCache_.evict(path);
  }
  return kept;
}

}  // namespace vornel::library
