/*
 * Lets the user choose which edit families to copy or sync, working on its own copy of the scope.
 * Each checkbox is paired with a function that reads its part of the scope and another that writes
 * it; after any change refresh() sets all boxes from the scope again. The sheet answers once,
 * either through onConfirm_ with the scope or through onCancel_, and answered_ guards both ways
 * out.
 */
#include "library/views/sync_scope_sheet.h"

#include "kit/views/collapsible_section.h"
#include "kit/views/divider.h"
#include "kit/views/theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vornel::library {

using kit::Theme;

namespace {

constexpr int padding = 20;
constexpr int sheetSpacing = 14;
constexpr int headerSpacing = 4;
constexpr int sectionSpacing = 8;
// Added on each side of the text: a label 40 px wide makes a button of 64.
constexpr int compactButtonPadding = 12;

// A switch of the scope: its label and the field it edits.
struct LayerSwitch {
  const char *label;
  bool SyncScope::*field;
};

// The rows appear in this order. A member pointer per row lets one loop build all the switches, so
// a further bool field of SyncScope needs just a row here to get its checkbox.
constexpr LayerSwitch layerSwitches[] = {
    {"White Balance", &SyncScope::whiteBalance},
    {"Tone Curves", &SyncScope::curves},
    {"Masks", &SyncScope::masks},
    {"Creative LUT", &SyncScope::creativeLut},
    {"Date Stamp", &SyncScope::dateStamp},
    {"Lens Correction", &SyncScope::lensCorrection},
};

// Adds a labelled column to the parent layout, which owns it, and returns it so that the caller
// can append the toggles.
QVBoxLayout *section(QVBoxLayout *parent, const QString &label, QWidget *owner) {
  auto *column = new QVBoxLayout;
  column->setSpacing(sectionSpacing);
  column->addWidget(new kit::SectionLabel(label, owner));
  parent->addLayout(column);
  return column;
}

}  // namespace

// The count matters only for a sync: 1 gives "1 photo.", while 0 and 3 give "0 photos." and "3
// photos.".
QString SyncScopeSheet::caption(SyncScopeAction action, qsizetype selectionCount) {
  if (action == SyncScopeAction::copy) return QStringLiteral("Choose which edit families to copy.");
  return QStringLiteral("Apply selected edit families to %1 photo%2.")
      .arg(selectionCount)
      .arg(selectionCount == 1 ? QString() : QStringLiteral("s"));
}

SyncScopeSheet::SyncScopeSheet(const SyncScopeSheetState &state, const std::optional<bridge::RecipeContract> &contract,
                               qsizetype selectionCount, std::function<void()> onCancel,
                               std::function<void(const SyncScope &)> onConfirm, QWidget *parent)
    : QDialog(parent),
      stateId_(state.id),
      contract_(contract),
      onCancel_(std::move(onCancel)),
      onConfirm_(std::move(onConfirm)),
      scope_(state.scope) {
  const bool copy = state.action == SyncScopeAction::copy;
  setObjectName(QStringLiteral("library.syncScopeSheet"));
  setWindowTitle(copy ? QStringLiteral("Copy Settings") : QStringLiteral("Sync Settings"));
  setWindowModality(Qt::WindowModal);
  setFixedWidth(sheetWidth);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Theme::surface());
  setPalette(palette);

  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(padding, padding, padding, padding);
  column->setSpacing(sheetSpacing);

  auto *header = new QVBoxLayout;
  header->setSpacing(headerSpacing);
  title_ = new QLabel(windowTitle(), this);
  title_->setFont(Theme::sheetTitle());
  header->addWidget(title_);
  caption_ = new QLabel(caption(state.action, selectionCount), this);
  caption_->setFont(Theme::caption());
  QPalette captionPalette = caption_->palette();
  captionPalette.setColor(QPalette::WindowText, Theme::textTertiary());
  caption_->setPalette(captionPalette);
  header->addWidget(caption_);
  column->addLayout(header);
  column->addWidget(new kit::Divider(0, this));

  // Appends to toggles_ and readers_ together; refresh() relies on both lists having the same
  // length and order.
  const auto addToggle = [this](QVBoxLayout *to, const QString &text, std::function<bool()> read,
                                std::function<void(bool)> write) {
    auto *toggle = new QCheckBox(text, this);
    toggle->setFont(Theme::body());
    // toggled also fires when setChecked() changes a box, unlike clicked. The refreshing_ check
    // keeps refresh() from writing to the scope and calling itself again.
    connect(toggle, &QCheckBox::toggled, this, [this, write = std::move(write)](bool on) {
      if (refreshing_) return;
      write(on);
      // Reads all boxes back, not just this one, and updates the confirm button, which is disabled
      // once the last family is switched off.
      refresh();
    });
    to->addWidget(toggle, 0, Qt::AlignLeft);
    toggles_.append(toggle);
    readers_.append(std::move(read));
  };

  QVBoxLayout *groups = section(column, QStringLiteral("Adjustments"), this);
  // Without a contract the group names are unknown, so this section keeps its heading but gets no
  // toggles.
  if (contract_) {
    // The lambdas copy the group name, since they outlive the loop.
    for (const QString &group : contract_->parameterGroups) {
      addToggle(
          groups, group, [this, group] { return scope_.containsGroup(group); },
          [this, group](bool on) { scope_.setGroup(group, on); });
    }
  }
  column->addWidget(new kit::Divider(0, this));
  QVBoxLayout *layers = section(column, QStringLiteral("Edit Layers"), this);
  for (const LayerSwitch &layer : layerSwitches) {
    addToggle(
        layers, QString::fromUtf8(layer.label), [this, field = layer.field] { return scope_.*field; },
        [this, field = layer.field](bool on) { scope_.*field = on; });
  }
  column->addWidget(new kit::Divider(0, this));

  auto *footer = new QHBoxLayout;
  // The style's minimum button width would push four buttons past the
  // sheet's fixed width.
  const auto compact = [](QPushButton *button) {
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(button->text()) + 2 * compactButtonPadding);
  };
  all_ = new QPushButton(QStringLiteral("All"), this);
  // An auto-default button would take over Return when focused. With it off on the other three
  // buttons, Return stays with the confirm button.
  all_->setAutoDefault(false);
  connect(all_, &QPushButton::clicked, this, [this] {
    // Replaces the whole scope instead of adding to it; without a contract the group list passed
    // is empty.
    scope_ = SyncScope::all(contract_ ? contract_->parameterGroups : QStringList{});
    refresh();
  });
  presetOnly_ = new QPushButton(QStringLiteral("Preset Only"), this);
  presetOnly_->setAutoDefault(false);
  connect(presetOnly_, &QPushButton::clicked, this, [this] {
    scope_ = SyncScope::defaultValue();
    refresh();
  });
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setAutoDefault(false);
  connect(cancel_, &QPushButton::clicked, this, &SyncScopeSheet::reject);
  confirm_ = new QPushButton(copy ? QStringLiteral("Copy") : QStringLiteral("Sync"), this);
  confirm_->setDefault(true);
  connect(confirm_, &QPushButton::clicked, this, [this] {
    // The flag is set before the callback, because the callback may close the sheet and so reach
    // reject(), which would otherwise report a cancel as well. A second click is ignored for the
    // same reason.
    if (answered_ || scope_.isEmpty()) return;
    answered_ = true;
    if (onConfirm_) onConfirm_(scope_);
  });
  // Must follow the creation of all four buttons, as each width is measured from the final text.
  for (QPushButton *button : {all_, presetOnly_, cancel_, confirm_}) compact(button);
  footer->addWidget(all_);
  footer->addWidget(presetOnly_);
  footer->addStretch(1);
  footer->addWidget(cancel_);
  footer->addWidget(confirm_);
  column->addLayout(footer);
  refresh();
  // The height depends on how many groups the contract lists, so it is fixed only after every row
  // is in the layout.
  setFixedHeight(sizeHint().height());
}

// Matches the exact label and returns null if there is none. Parameter groups were added first, so
// a group with the same label as an edit layer would be the one found.
QCheckBox *SyncScopeSheet::toggle(const QString &text) const {
  for (QCheckBox *toggle : toggles_)
    if (toggle->text() == text) return toggle;
  return nullptr;
}

// Carries the scope to the widgets, never the other way; refreshing_ stays set for as long as
// setChecked() may fire toggled.
void SyncScopeSheet::refresh() {
  refreshing_ = true;
  for (qsizetype i = 0; i < toggles_.size(); ++i) toggles_[i]->setChecked(readers_[i]());
  refreshing_ = false;
  confirm_->setEnabled(!scope_.isEmpty());
}

// Cancel and Escape both arrive here. After an answer has been given, the dialog still closes but
// onCancel_ is not called.
void SyncScopeSheet::reject() {
  // The store closes the sheet; answering twice would cancel a newer one.
  if (!answered_) {
    answered_ = true;
    if (onCancel_) onCancel_();
  }
  QDialog::reject();
}

}  // namespace vornel::library
