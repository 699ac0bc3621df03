/*
 * Builds its rows once for each switch between having a photo and having none, and otherwise
 * updates them in place. A photo id change runs rebuild, which clears the column only if that
 * state flipped and hands over to refresh if it did not. A document change runs refresh, which
 * shows, hides and refills rows that already exist. Button and chip handlers call the session and
 * touch no widget; the panel catches up when the session signals a change.
 */
#include "develop/views/masks_panel.h"

#include "develop/tool_chips.h"
#include "develop/views/inspector_hint.h"
#include "develop/views/mask_editor.h"
#include "kit/views/themed_label.h"
#include "develop/views/tool_chip_list.h"
#include "kit/views/adaptive_grid.h"
#include "kit/views/bordered_button.h"
#include "kit/views/collapsible_section.h"
#include "kit/views/divider.h"
#include "kit/views/theme.h"
#include "session/edit_session.h"
#include "session/list_selection.h"
#include "kit/views/layout_contents.h"

#include <QBoxLayout>
#include <QLabel>

#include <algorithm>

namespace vornel::develop {

const QString MasksPanel::noPhotoHint = QStringLiteral("Open a photo to add local masks.");
const QString MasksPanel::noMasksText = QStringLiteral(
    "No masks yet. Add a radial, linear, or brush mask \u2014 then drag on the canvas (paint, for a brush).");

namespace {

using kit::Theme;

// The inspector's own gap between rows.
constexpr int masksRowGap = 14;

// One add button: its title, the name of its symbol, and the string its click passes to addMask.
struct AddKind {
  const char *title;
  const char *symbol;
  const char *kind;
};
constexpr AddKind addKinds[] = {
    {"Radial", "circle.dashed", "radial"},
    {"Linear", "line.diagonal", "linear"},
    {"Brush", "paintbrush.pointed", "brush"},
};

}  // namespace

MasksPanel::MasksPanel(session::EditSession &session, QWidget *parent) : QWidget(parent), session_(session) {
  setObjectName(QStringLiteral("develop.masksPanel"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(masksRowGap);
  connect(&session, &session::EditSession::photoIdChanged, this, &MasksPanel::rebuild);
  connect(&session, &session::EditSession::docChanged, this, &MasksPanel::refresh);
  rebuild();
}

void MasksPanel::rebuild() {
  const bool hasPhoto = session_.photoId().has_value();
  // The count test lets the constructor's call build something even without a photo:
  // builtWithPhoto_ starts false, so the state alone would already seem to match and the hint
  // would never be added.
  if (layout()->count() > 0 && hasPhoto == builtWithPhoto_) return refresh();
  builtWithPhoto_ = hasPhoto;
  auto *column = static_cast<QVBoxLayout *>(layout());
  kit::deleteLayoutContents(*column);
  // These members point at the rows just removed, so they are reset before anything can read them.
  // The no-photo return below leaves them null and the lists empty.
  addButtons_.clear();
  listRows_.clear();
  emptyText_ = nullptr;
  chips_ = nullptr;
  editorDivider_ = nullptr;
  editor_ = nullptr;
  clear_ = nullptr;
  if (!hasPhoto) {
    column->addWidget(new InspectorHint(noPhotoHint, this));
    return;
  }
  // The click handlers hold a guarded pointer, so one that runs after the session is gone does
  // nothing.
  const QPointer<session::EditSession> owner(&session_);

  // The three buttons share the row, and wrap in a narrow inspector.
  auto *addRow = new QWidget(this);
  int widest = 0;
  for (const AddKind &add : addKinds) {
    auto *button = new kit::BorderedButton(QString::fromLatin1(add.title), QString::fromLatin1(add.symbol),
                                           Theme::caption(), addRow);
    button->fillWidth();
    connect(button, &QAbstractButton::clicked, this, [owner, kind = QString::fromLatin1(add.kind)] {
      if (owner) owner->addMask(kind);
    });
    widest = std::max(widest, button->sizeHint().width());
    addButtons_.append(button);
  }
  // The widest size hint goes in as the grid's width, so one value accounts for the longest title.
  auto *grid = new kit::AdaptiveGrid(widest, 8, addRow);
  grid->setContentsMargins(0, 0, 0, 0);
  for (kit::BorderedButton *button : addButtons_) grid->addWidget(button);
  column->addWidget(addRow);

  emptyText_ = kit::themedLabel(noMasksText, Theme::caption(), Theme::textTertiary(), this);
  emptyText_->setWordWrap(true);
  emptyText_->setContentsMargins(0, 2, 0, 0);
  column->addWidget(emptyText_);

  auto *label = new kit::SectionLabel(QStringLiteral("Masks"), this);
  chips_ = new ToolChipList(this);
  connect(chips_, &ToolChipList::selectRequested, this, [owner](qsizetype index) {
    if (owner) owner->selectMask(index);
  });
  connect(chips_, &ToolChipList::deleteRequested, this, [owner](qsizetype index) {
    if (owner) owner->deleteMask(index);
  });
  editorDivider_ = new kit::Divider(0, this);
  auto *divider = new kit::Divider(0, this);
  clear_ = new kit::BorderedButton(QStringLiteral("Clear All Masks"), QStringLiteral("trash"), Theme::body(), this);
  connect(clear_, &QAbstractButton::clicked, this, [owner] {
    if (owner) owner->clearMasks();
  });
  // The casts give the braced list one element type; editorDivider_ is already a QWidget pointer.
  for (QWidget *row : {static_cast<QWidget *>(label), static_cast<QWidget *>(chips_), editorDivider_}) {
    column->addWidget(row);
    listRows_.append(row);
  }
  // The editor goes here, after its divider.
  column->addWidget(divider);
  column->addWidget(clear_, 0, Qt::AlignLeft);
  listRows_.append({divider, clear_});
  refresh();
}

void MasksPanel::refresh() {
  // This asks what was built, not what the session holds now. Without a photo the row pointers are
  // null, and a document change may arrive before the photo id change does.
  if (!builtWithPhoto_) return;
  const bridge::EditDoc &doc = session_.doc();
  const bool hasMasks = !doc.masks.isEmpty();
  emptyText_->setVisible(!hasMasks);
  for (QWidget *row : listRows_) row->setVisible(hasMasks);
  chips_->setChips(maskChips(doc));

  const bool editing = session::isValidSelection(doc.selectedMaskIndex, doc.masks.size());
  // Has to come after the loop above, which shows this divider whenever there are masks; with
  // masks but no valid selection it is hidden again here.
  editorDivider_->setVisible(editing);
  if (!editing) {
    if (editor_) {
      // Hidden at once because deleteLater waits for the event loop. Clearing the pointer makes
      // the next selection build a new editor instead of reusing the dying one.
      editor_->hide();
      editor_->deleteLater();
      editor_ = nullptr;
    }
    return;
  }
  if (editor_) {
    editor_->setIndex(*doc.selectedMaskIndex);
    return;
  }
  auto *column = static_cast<QVBoxLayout *>(layout());
  editor_ = new MaskEditor(session_, *doc.selectedMaskIndex, this);
  // The place is looked up from the divider: the rows are buttons 0, empty text 1, label 2, chips
  // 3, editor divider 4, so the editor goes in at 5 and pushes the closing divider to 6.
  column->insertWidget(column->indexOf(editorDivider_) + 1, editor_);
}

}  // namespace vornel::develop
