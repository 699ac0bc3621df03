/*
 * Shows one of two layouts, a lone hint or the full set of spot controls, according to whether the
 * session has a photo. rebuild makes the widgets when that changes, while refresh updates the
 * existing ones from the document, hiding and showing rows as spots and the selection come and go.
 * Buttons, chips and sliders only send requests to the session; what they cause is read back on
 * docChanged.
 */
#include "develop/views/heal_panel.h"

#include "develop/tool_chips.h"
#include "develop/views/inspector_hint.h"
#include "kit/views/themed_label.h"
#include "develop/views/tool_chip_list.h"
#include "kit/views/bordered_button.h"
#include "kit/views/collapsible_section.h"
#include "kit/views/divider.h"
#include "kit/views/param_slider.h"
#include "kit/views/theme.h"
#include "session/edit_session.h"
#include "session/list_selection.h"
#include "kit/views/layout_contents.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>

namespace vornel::develop {

const QString HealPanel::noPhotoHint = QStringLiteral("Open a photo to retouch spots.");
const QString HealPanel::noSpotsText = QStringLiteral(
    "No spots yet. Click a blemish on the canvas to clone it out, then Alt-drag to pick a clean source.");

namespace {

using kit::Theme;

// The inspector's own gap between rows.
constexpr int healRowGap = 14;

// Used for the panel and for the selected group alike, so rows inside the group keep the same gap
// as those outside it.
QVBoxLayout *columnOf(QWidget *widget) { return kit::columnOf(widget, {}, healRowGap); }

// The one reset value is both the slider's default and what its reset writes, through the same
// binding the slider edits.
kit::ParamSlider *spotSlider(const QString &label, kit::ValueBinding value, kit::ValueRange range, double reset,
                             QWidget *parent) {
  return new kit::ParamSlider(label, value, range,
                              {.step = 0,
                               .defaultValue = reset,
                               .format = kit::ParamFormat::decimal(),
                               .onReset = [value, reset] { value.write(reset); }},
                              parent);
}

}  // namespace

HealPanel::HealPanel(session::EditSession &session, QWidget *parent) : QWidget(parent), session_(session) {
  setObjectName(QStringLiteral("develop.healPanel"));
  // rebuild reads layout() and casts it to a QVBoxLayout, so the column must be in place before
  // the first call.
  columnOf(this);
  connect(&session, &session::EditSession::photoIdChanged, this, &HealPanel::rebuild);
  connect(&session, &session::EditSession::docChanged, this, &HealPanel::refresh);
  rebuild();
}

void HealPanel::rebuild() {
  const bool hasPhoto = session_.photoId().has_value();
  // Going from one photo to another keeps the widgets and only refreshes them. The count matters
  // on the first call: without a photo the flag already matches, and the empty layout is what
  // still lets the hint be made.
  if (layout()->count() > 0 && hasPhoto == builtWithPhoto_) return refresh();
  builtWithPhoto_ = hasPhoto;
  auto *column = static_cast<QVBoxLayout *>(layout());
  kit::deleteLayoutContents(*column);
  // Each pointer into the old contents is cleared before the early return below, so the accessors
  // give null while only the hint is there.
  add_ = clear_ = nullptr;
  emptyText_ = nullptr;
  listRows_.clear();
  chips_ = nullptr;
  selectedGroup_ = selectedLabel_ = nullptr;
  selectedTitle_.clear();
  size_ = feather_ = nullptr;
  if (!hasPhoto) {
    column->addWidget(new InspectorHint(noPhotoHint, this));
    return;
  }
  const QPointer<session::EditSession> owner(&session_);

  add_ = new kit::BorderedButton(QStringLiteral("Add Spot"), QStringLiteral("bandage"), Theme::caption(), this);
  connect(add_, &QAbstractButton::clicked, this, [owner] {
    if (owner) owner->addSpot({0.5, 0.5});
  });
  column->addWidget(add_, 0, Qt::AlignLeft);

  emptyText_ = kit::themedLabel(noSpotsText, Theme::caption(), Theme::textTertiary(), this);
  emptyText_->setWordWrap(true);
  emptyText_->setContentsMargins(0, 2, 0, 0);
  column->addWidget(emptyText_);

  auto *label = new kit::SectionLabel(QStringLiteral("Spots"), this);
  chips_ = new ToolChipList(this);
  connect(chips_, &ToolChipList::selectRequested, this, [owner](qsizetype index) {
    if (owner) owner->selectSpot(index);
  });
  connect(chips_, &ToolChipList::deleteRequested, this, [owner](qsizetype index) {
    if (owner) owner->deleteSpot(index);
  });

  selectedGroup_ = new QWidget(this);
  QVBoxLayout *group = columnOf(selectedGroup_);
  group->addWidget(new kit::Divider(0, selectedGroup_));
  selectedLabel_ = new kit::SectionLabel(QString(), selectedGroup_);
  group->addWidget(selectedLabel_);
  // 0.03 is given to the binding and again as the slider's reset value; change both together.
  size_ = spotSlider(QStringLiteral("Size"), session_.spotBinding(&bridge::SpotHealM::radius, 0.03), {0.005, 0.3}, 0.03,
                     selectedGroup_);
  feather_ = spotSlider(QStringLiteral("Feather"), session_.spotBinding(&bridge::SpotHealM::feather, 0.5), {0, 1}, 0.5,
                        selectedGroup_);
  group->addWidget(size_);
  group->addWidget(feather_);

  auto *divider = new kit::Divider(0, this);
  clear_ = new kit::BorderedButton(QStringLiteral("Clear All Spots"), QStringLiteral("trash"), Theme::body(), this);
  connect(clear_, &QAbstractButton::clicked, this, [owner] {
    if (owner) owner->clearSpots();
  });
  // The casts give the braced list a single element type; without them the differing pointer
  // classes would not compile.
  for (QWidget *row :
       {static_cast<QWidget *>(label), static_cast<QWidget *>(chips_), selectedGroup_, static_cast<QWidget *>(divider)})
    column->addWidget(row);
  column->addWidget(clear_, 0, Qt::AlignLeft);
  // The selected group is left out: it follows the selection, not the number of spots.
  listRows_ = {label, chips_, divider, clear_};
  refresh();
}

void HealPanel::refresh() {
  // This tests what was built, not what the session holds now, because the pointers below are null
  // in the hint layout.
  if (!builtWithPhoto_) return;
  const bridge::EditDoc &doc = session_.doc();
  const bool hasSpots = !doc.spots.isEmpty();
  emptyText_->setVisible(!hasSpots);
  for (QWidget *row : listRows_) row->setVisible(hasSpots);
  chips_->setChips(spotChips(doc));

  // This check must come before the optional index is dereferenced for the title.
  const bool selected = session::isValidSelection(doc.selectedSpotIndex, doc.spots.size());
  selectedGroup_->setVisible(selected);
  if (!selected) return;
  // Titles count from one, so index 0 reads "Spot 1".
  const QString title = QStringLiteral("Spot ") + QString::number(*doc.selectedSpotIndex + 1);
  // A new title means a new label widget, so the comparison spares that work on document changes
  // that keep the same spot selected, such as a slider edit.
  if (title != selectedTitle_) {
    selectedTitle_ = title;
    auto *label = new kit::SectionLabel(title, selectedGroup_);
    // replaceWidget hands back the old layout item and leaves the old label alive, so each is
    // deleted separately.
    delete selectedGroup_->layout()->replaceWidget(selectedLabel_, label);
    delete selectedLabel_;
    selectedLabel_ = label;
  }
  size_->refresh();
  feather_->refresh();
}

}  // namespace vornel::develop
