#pragma once

// The small window-modal sheet that chooses what a copy or sync of develop
// settings carries: one switch per parameter group of the contract, six for
// the edit layers, "All" and "Preset Only", then "Cancel" (Escape) and
// "Copy" or "Sync" (Return), which is off while nothing is chosen. It edits
// its own copy of the scope; the store hears only the outcome.

#include "bridge/recipe_contract.h"
#include "library/store/sync_scope.h"

#include <QDialog>
#include <QList>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace vornel::library {

class SyncScopeSheet : public QDialog {
  Q_OBJECT

 public:
  static constexpr int sheetWidth = 360;

  SyncScopeSheet(const SyncScopeSheetState &state, const std::optional<bridge::RecipeContract> &contract,
                 qsizetype selectionCount, std::function<void()> onCancel,
                 std::function<void(const SyncScope &)> onConfirm, QWidget *parent = nullptr);

  // "Apply selected edit families to 3 photos."
  static QString caption(SyncScopeAction action, qsizetype selectionCount);

  const QUuid &stateId() const { return stateId_; }
  const SyncScope &scope() const { return scope_; }
  QLabel *titleLabel() const { return title_; }
  QLabel *captionLabel() const { return caption_; }
  // The group switches in contract order, then the six edit-layer switches.
  const QList<QCheckBox *> &toggles() const { return toggles_; }
  QCheckBox *toggle(const QString &text) const;
  QPushButton *allButton() const { return all_; }
  QPushButton *presetOnlyButton() const { return presetOnly_; }
  QPushButton *cancelButton() const { return cancel_; }
  QPushButton *confirmButton() const { return confirm_; }

 public slots:
  void reject() override;

 private:
  void refresh();

  QUuid stateId_;
  std::optional<bridge::RecipeContract> contract_;
  std::function<void()> onCancel_;
  std::function<void(const SyncScope &)> onConfirm_;
  SyncScope scope_;
  QLabel *title_ = nullptr;
  QLabel *caption_ = nullptr;
  QList<QCheckBox *> toggles_;
  QList<std::function<bool()>> readers_;
  QPushButton *all_ = nullptr;
  QPushButton *presetOnly_ = nullptr;
  QPushButton *cancel_ = nullptr;
  QPushButton *confirm_ = nullptr;
  bool refreshing_ = false;
  bool answered_ = false;
};

}  // namespace vornel::library
