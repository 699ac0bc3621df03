#pragma once

#include "document/edit_doc.h"
#include "library/store/sync_scope.h"

#include <QSet>
#include <QString>

#include <optional>

namespace vornel::library {

class LibraryStore;

// Develop settings carried between photos: the copied document and the scope
// it pastes under, the sheet that chooses the scope, and the automatic sync
// of the open photo's edits to the other selected photos. Photos other than
// the open one change by rewriting their sidecars; the store's observers hear
// of it through its signals.
class DevelopClipboard {
 public:
  DevelopClipboard(LibraryStore &store, SyncScope scope);

  const std::optional<bridge::EditDoc> &doc() const { return doc_; }
  const SyncScope &scope() const { return scope_; }
  const std::optional<SyncScopeSheetState> &scopeSheet() const { return scopeSheet_; }
  bool autoSyncEnabled() const { return autoSyncEnabled_; }
  void setAutoSyncEnabled(bool on);

  void presentCopyScope();
  void presentSyncScope();
  void cancelScopeSheet();
  void confirmScope(const SyncScope &scope);
  QSet<QString> syncTargets() const;
  bool canSync() const;

  void copy();
  void copy(const QString &path);
  void sync(const SyncScope &scope);
  void sync() { sync(scope_); }
  void paste();
  void paste(const QSet<QString> &paths);
  void pasteFromPreviousPhoto();
  void autoSyncBroadcast(const QSet<QString> &keys, bool includeCurves);

 private:
  void setDoc(const bridge::EditDoc &doc);
  // Rewrites the sidecars of photos other than the open one with the source
  // merged under the scope, each with its safety version and history steps.
  void applyToPhotos(const bridge::EditDoc &source, const SyncScope &scope, const QSet<QString> &paths,
                     const QString &historyLabel, bool markSynced);

  LibraryStore &store_;
  std::optional<bridge::EditDoc> doc_;
  SyncScope scope_;
  std::optional<SyncScopeSheetState> scopeSheet_;
  bool autoSyncEnabled_ = false;
};

}  // namespace vornel::library
