#pragma once

// The open photo's undo history and its versions, and how edits become
// steps: at once, or coalesced once a burst of changes rests. Writes both
// into the photo's sidecar with the document. The change signals are the
// session's.

#include "document/edit_doc.h"
#include "document/history_step.h"
#include "document/photo_version.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

namespace vornel::bridge {
struct PhotoVersionSidecar;
struct RecipeSidecar;
struct RenderReq;
}  // namespace vornel::bridge

namespace vornel::session {

class EditSession;

class VersionHistory {
 public:
  explicit VersionHistory(EditSession &session);

  const QList<bridge::PhotoVersion> &versions() const { return versions_; }
  const std::optional<QDateTime> &lastSyncedAt() const { return lastSyncedAt_; }
  const QList<bridge::HistoryStep> &history() const { return history_; }
  int historyIndex() const { return historyIndex_; }
  bool canUndo() const { return canUndo_; }
  bool canRedo() const { return canRedo_; }
  bool isComparingVersion() const { return compareStash_.has_value(); }
  // The photo's edit, whatever the canvas shows for a moment instead.
  const bridge::EditDoc &photoEdit() const;

  // ---- opening a photo ----
  // Forgets the previous photo's versions, held version and sync date.
  void forgetPhoto();
  // The saved versions and sync date of the opening photo; answers its
  // saved steps. `unsaveable`: the sidecar came from a newer version.
  QList<bridge::HistoryStep> takeSaved(const std::optional<bridge::RecipeSidecar> &sidecar, bool unsaveable);
  // Once the opened document is in: the saved steps, or a first "Open" step.
  void beginPhoto(const QList<bridge::HistoryStep> &savedHistory);

  // ---- versions ----
  std::optional<QString> appendVersion(const QString &name, const bridge::EditDoc &doc, bridge::PhotoVersionKind kind,
                                       bool renderThumbnail);
  void pruneAutomaticVersions();
  void snapshotBeforeVersion(const bridge::EditDoc &doc, const QString &name);
  void saveVersion(const QString &name);
  void saveAutoAsNamed(const QString &id, const QString &name);
  void renameVersion(const QString &id, const QString &name);
  void deleteVersion(const QString &id);
  void deleteAllAutoVersions();
  void restoreVersion(const QString &id);
  void beginCompareVersion(const QString &id);
  void endCompareVersion() { releaseHeldVersion(); }
  void finalizeEditingSession();
  bridge::RenderReq makeVersionThumbnailReq(const bridge::EditDoc &doc) const;

  // ---- history ----
  void commit(const QString &label, const std::optional<QString> &detail = std::nullopt);
  void commitSoon(const QString &label, const std::optional<QString> &detail);
  bool hasPendingCommit() const { return commitTimer_.isActive() || commitDue_; }
  std::shared_ptr<const void> holdCommits();
  void runPendingCommit();
  void persist();
  void undo();
  void redo();
  void jumpToHistory(const QString &id);
  void discardHistory(const QString &afterId);
  void clearHistory();
  void restoreLibraryBatchSnapshot(const bridge::EditDoc &doc,
                                   const std::optional<QList<bridge::PhotoVersionSidecar>> &versions,
                                   const std::optional<QDateTime> &lastSyncedAt, const QString &label);
  void markDirty(const QString &recipeKey) { autoSyncDirtyKeys_.insert(recipeKey); }
  void markCurvesDirty() { autoSyncDirtyCurves_ = true; }

 private:
  void refreshUndoFlags();
  // The steps the sidecar keeps with the saved document: a change still
  // waiting to be coalesced is saved as the step it is about to become, so
  // that the document and its history agree on disk.
  QList<bridge::HistoryStep> stepsToSave(const bridge::EditDoc &saved) const;
  void setHistoryIndex(int index);
  void installStep(int index);
  void renderVersionThumbnail(const QString &id, const bridge::EditDoc &doc);
  // Puts the document set aside by a version hold back.
  void releaseHeldVersion();
  void cancelPendingCommit();
  void releaseCommitHold();

  EditSession &session_;
  QList<bridge::PhotoVersion> versions_{};
  std::optional<bridge::EditDoc> compareStash_{};
  // The held version's document: a commit while it is still shown ends the
  // hold rather than recording the held version as an edit.
  std::optional<bridge::EditDoc> heldVersionDoc_{};
  std::optional<bridge::EditDoc> sessionStartDoc_{};
  // The photo's sidecar comes from a newer version, which the store will not
  // overwrite: its edits are not saved, nor shown as saved.
  bool editsUnsaveable_ = false;
  std::optional<QDateTime> lastSyncedAt_{};
  QList<bridge::HistoryStep> history_{};
  int historyIndex_ = -1;
  bool canUndo_ = false;
  bool canRedo_ = false;
  QTimer commitTimer_;
  int commitHolds_ = 0;
  // The coalescing delay ran out while a gesture held the step back.
  bool commitDue_ = false;
  QString pendingCommitLabel_{};
  std::optional<QString> pendingCommitDetail_{};
  // When the oldest change not yet handed to the sidecar store was made.
  std::optional<std::chrono::steady_clock::time_point> firstUnsavedChange_{};
  QSet<QString> autoSyncDirtyKeys_{};
  bool autoSyncDirtyCurves_ = false;
};

}  // namespace vornel::session
