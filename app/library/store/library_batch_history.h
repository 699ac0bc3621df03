#pragma once

#include "library/store/library_batch_transaction.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace vornel::bridge {
struct PresetInfo;
}

namespace vornel::library {

class LibraryStore;

// The library's own undo history: each step holds the photos a batch
// rewrote, before and after. Applying a preset to the selected photos is
// such a batch. The store's observers hear of every change through its
// signals.
class LibraryBatchHistory {
 public:
  explicit LibraryBatchHistory(LibraryStore &store) : store_(store) {}

  const QList<LibraryBatchTransaction> &steps() const { return steps_; }
  // How many steps are applied; the rest can be redone.
  int index() const { return index_; }
  void set(const QList<LibraryBatchTransaction> &steps, int index);
  bool canUndo() const { return index_ > 0; }
  bool canRedo() const { return index_ < steps_.size(); }
  QString undoTitle() const;
  QString redoTitle() const;

  // Appends as the newest applied step, dropping any redo tail.
  void record(const LibraryBatchTransaction &transaction);
  // Photos edited since the step keep their later work.
  void undo();
  void redo();

  void applyPreset(const QSet<QString> &paths, const bridge::PresetInfo &preset);
  static bridge::EditDoc presetMerged(const bridge::EditDoc &target, const bridge::PresetInfo &preset);
  QHash<QString, LibraryBatchSnapshot> snapshots(const QSet<QString> &paths);

 private:
  LibraryBatchSnapshot snapshot(const QString &path);
  // Writes each snapshot back unless the photo changed since `expected`;
  // answers how many photos kept their later edits.
  qsizetype restore(const QHash<QString, LibraryBatchSnapshot> &snapshots,
                    const QHash<QString, LibraryBatchSnapshot> &expected, const QString &label);

  LibraryStore &store_;
  QList<LibraryBatchTransaction> steps_;
  int index_ = 0;
};

}  // namespace vornel::library
