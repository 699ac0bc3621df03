/*
 * Shows a session's versions on two tabs and turns clicks into session calls. The section filters
 * the session's list by tab and matches it by id to rows that it keeps between rebuilds. A row
 * knows nothing of the session: it gets callbacks bound to one version id and hands the two
 * preview callbacks on to its eye, which ends each hold once. Neither the prompts nor the row
 * actions change the rows themselves; the list changes when versionsChanged or a switch of tab
 * runs rebuild.
 */
#include "develop/views/versions_section.h"

#include "develop/develop_panel_dialogs.h"
#include "kit/views/themed_label.h"
#include "kit/views/buttons.h"
#include "kit/views/segmented_well.h"
#include "kit/views/symbol.h"
#include "kit/views/theme.h"
#include "session/edit_session.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vornel::develop {

using bridge::PhotoVersion;
using kit::Theme;

QList<PhotoVersion> versionsForTab(const QList<PhotoVersion> &versions, VersionTab tab) {
  QList<PhotoVersion> shown;
  for (const PhotoVersion &version : versions)
    if (version.isAuto() == (tab == VersionTab::Automatic)) shown.append(version);
  // The comparison must stay a strict "greater than": with >= equal times would break the ordering
  // the sort requires. Times 10, 30, 30 come out as the two 30s in their incoming order, then 10.
  std::stable_sort(shown.begin(), shown.end(),
                   [](const PhotoVersion &a, const PhotoVersion &b) { return a.createdAt > b.createdAt; });
  return shown;
}

namespace {

QPushButton *borderlessButton(const QString &text, QWidget *parent) {
  auto *button = new QPushButton(text, parent);
  button->setFlat(true);
  button->setFont(Theme::footnote());
  button->setCursor(Qt::PointingHandCursor);
  // The palette is changed on a copy and set back, so only the text colour differs from the
  // button's own palette.
  QPalette palette = button->palette();
  palette.setColor(QPalette::ButtonText, Theme::textTertiary());
  button->setPalette(palette);
  return button;
}

// The card: kind symbol, thumbnail (or its placeholder) and name.
class VersionCard : public QAbstractButton {
 public:
  explicit VersionCard(QWidget *parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

  // Cards are reused when a version changes, so this must replace all that the previous version
  // left behind. The name is held as the button's text, which paintEvent draws.
  void setVersion(const PhotoVersion &version) {
    automatic_ = version.isAuto();
    setText(version.name);
    setAccessibleName(version.name);
    // Cleared first because a version may come without a thumbnail, and a reused card would go on
    // showing the old picture. Data that cannot be read as PNG leaves the image null too, and the
    // card then paints just the placeholder fill.
    thumbnail_ = QImage();
    if (version.thumbnail) thumbnail_.loadFromData(*version.thumbnail, "PNG");
    update();
  }
  QSize sizeHint() const override { return {160, 36}; }
  // The name elides, so the sidebar's narrowest width still fits the row.
  QSize minimumSizeHint() const override { return {48 + 18 + 20, 36}; }
  // Used both to paint the symbol and to decide where its tooltip applies, so the two cannot drift
  // apart. At a height of 36 it starts at y = 13.
  QRectF symbolRect() const { return {0, (height() - 10) / 2.0, 10, 10}; }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    kit::paintSymbol(painter, symbolRect(),
                     automatic_ ? QStringLiteral("clock.arrow.circlepath") : QStringLiteral("camera.aperture"),
                     Theme::accent());
    // The thumbnail starts at 18, the symbol's 10 plus a gap of 8, and ends at 66; the name begins
    // at 74. These numbers also make up the minimum width, so change them together.
    const QRectF thumb(18, (height() - 32) / 2.0, 48, 32);
    QPainterPath rounded;
    rounded.addRoundedRect(thumb, 5, 5);
    painter.fillPath(rounded, Theme::surfaceRaised());
    if (!thumbnail_.isNull()) {
      painter.save();
      painter.setClipPath(rounded);
      // The image is scaled to cover the frame and centred, and the clip cuts the excess. A 300 by
      // 100 image becomes 96 by 32, which loses 24 on the left and 24 on the right of the 48 wide
      // frame.
      const QSizeF filled = QSizeF(thumbnail_.size()).scaled(thumb.size(), Qt::KeepAspectRatioByExpanding);
      painter.drawImage(QRectF(thumb.center() - QPointF(filled.width() / 2, filled.height() / 2), filled), thumbnail_);
      // Drops the clip, which would otherwise hide the name drawn to the right of the thumbnail.
      painter.restore();
    }
    painter.setFont(Theme::caption());
    painter.setPen(Theme::textPrimary());
    // The name gets what is left of the width: 86 at the hinted width of 160, and 12 at the
    // minimum of 86.
    const QRectF textRect(thumb.right() + 8, 0, width() - thumb.right() - 8, height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(textRect.width())));
  }
  bool event(QEvent *event) override {
    // The tooltip text is set just before the base handler runs, because that handler is what
    // shows it. Over the symbol it names the kind of version; elsewhere it is emptied, so a text
    // set earlier does not linger.
    if (event->type() == QEvent::ToolTip) {
      auto *help = static_cast<QHelpEvent *>(event);
      if (symbolRect().contains(help->pos()))
        setToolTip(automatic_ ? QStringLiteral("Automatic version") : QStringLiteral("Named version"));
      else
        setToolTip(QString());
    }
    return QAbstractButton::event(event);
  }

 private:
  bool automatic_ = false;
  QImage thumbnail_;
};

}  // namespace

// ---- the eye ----

PreviewEye::PreviewEye(std::function<void()> begin, std::function<void()> end, QWidget *parent)
    : QWidget(parent), begin_(std::move(begin)), end_(std::move(end)) {
  setFixedSize(22, 22);
  setToolTip(QStringLiteral("Hold to preview this version"));
  setAccessibleName(QStringLiteral("Hold to preview this version"));
}

// Has to happen in this destructor: once the QWidget base is being torn down, the hideEvent
// override is out of reach and the callbacks are gone.
PreviewEye::~PreviewEye() { release(); }

void PreviewEye::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double extent = kit::symbolExtent(Theme::body());
  kit::paintSymbol(painter, QRectF((width() - extent) / 2, (height() - extent) / 2, extent, extent),
                   QStringLiteral("eye"), holding_ ? Theme::accent() : Theme::textTertiary());
}

void PreviewEye::mousePressEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton) return;
  // Set before begin_ runs, so that if starting the preview hides the eye, release still sees a
  // hold and ends it.
  holding_ = true;
  begin_();
  update();
}

// Every move while pressed asks again; the session ignores a second begin.
void PreviewEye::mouseMoveEvent(QMouseEvent *event) {
  if (holding_ && (event->buttons() & Qt::LeftButton)) begin_();
}

void PreviewEye::mouseReleaseEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton) release();
}

void PreviewEye::hideEvent(QHideEvent *event) {
  // Also reached when rebuild hides a dropped row or the whole list, so the preview of a version
  // that leaves the list ends with its row.
  release();
  QWidget::hideEvent(event);
}

bool PreviewEye::event(QEvent *event) {
  // The press can end without a release reaching the eye: the window loses
  // focus, or a popup takes the mouse.
  if (event->type() == QEvent::WindowDeactivate || event->type() == QEvent::UngrabMouse) release();
  return QWidget::event(event);
}

// The single way out of a hold, shared by the release, hide, deactivate, ungrab and destructor
// paths. Several of them can follow one press; the first calls end_ and the rest return early.
void PreviewEye::release() {
  if (!holding_) return;
  // Cleared before end_ runs, so a hide or ungrab that end_ itself causes does not call it a
  // second time.
  holding_ = false;
  end_();
  update();
}

// ---- the row ----

VersionRow::VersionRow(const PhotoVersion &version, Actions actions, QWidget *parent)
    : QWidget(parent), version_(version), actions_(std::move(actions)) {
  auto *card = new VersionCard(this);
  card_ = card;
  // Takes the callbacks from actions_, since the constructor's argument has already been moved
  // from.
  eye_ = new PreviewEye(actions_.beginPreview, actions_.endPreview, this);
  delete_ = new kit::SymbolButton(QStringLiteral("xmark.circle.fill"), Theme::body(), Theme::textDisabled(),
                                  QSize(22, 22), this);
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addWidget(card_, 1);
  row->addWidget(eye_);
  row->addWidget(delete_);
  connect(card_, &QAbstractButton::clicked, this, [this] { actions_.restore(); });
  connect(delete_, &QAbstractButton::clicked, this, [this] { actions_.remove(); });
  // Comes last because it fills in the card and the delete button, which must exist by then.
  setVersion(version);
}

// Updates the row in place. The callbacks stay bound to the id the row was created with, so the
// new version must have that same id; rebuild ensures this by finding rows by id.
void VersionRow::setVersion(const PhotoVersion &version) {
  version_ = version;
  // The cast relies on card_ being set once, in the constructor, to a VersionCard.
  static_cast<VersionCard *>(card_)->setVersion(version);
  const QString deleteText = QStringLiteral("Delete Version ") + version.name;
  delete_->setToolTip(deleteText);
  delete_->setAccessibleName(deleteText);
}

// The menu is built anew on each call, so its wording follows the version's present kind. The
// returned pointer owns it, although the row is its parent; deleting the menu takes it off the
// row's children.
std::unique_ptr<QMenu> VersionRow::makeContextMenu() {
  auto menu = std::make_unique<QMenu>(this);
  menu->addAction(QStringLiteral("Restore This Version"), this, [this] { actions_.restore(); });
  // Both wordings lead to the same callback, which looks at the version's kind again when it runs.
  menu->addAction(version_.isAuto() ? QStringLiteral("Save as Named Version…") : QStringLiteral("Rename…"), this,
                  [this] { actions_.renameOrName(); });
  menu->addSeparator();
  menu->addAction(QStringLiteral("Delete"), this, [this] { actions_.remove(); });
  return menu;
}

void VersionRow::contextMenuEvent(QContextMenuEvent *event) { makeContextMenu()->exec(event->globalPos()); }

// ---- the section ----

VersionsSection::VersionsSection(session::EditSession &session, DevelopPanelDialogs &dialogs,
                                 std::function<void()> saveAsPreset, QWidget *parent)
    : QWidget(parent), session_(session), dialogs_(dialogs) {
  setObjectName(QStringLiteral("versionsSection"));
  // The well holds no tab of its own: it reads tab_ and writes through setTab. Option values and
  // the value read back are both ints so that they can be compared. The layout below gives the
  // well its parent.
  tabPicker_ = new kit::SegmentedWell(
      {{QStringLiteral("Named"), int(VersionTab::Named)}, {QStringLiteral("Automatic"), int(VersionTab::Automatic)}},
      kit::Binding<QVariant>{[this] { return QVariant(int(tab_)); },
                             [this](QVariant value) { setTab(VersionTab(value.toInt())); }});
  tabPicker_->setAccessibleName(QStringLiteral("Version type"));
  tabPicker_->fillWidth();

  saveRow_ = new QWidget(this);
  saveButton_ = new QPushButton(QStringLiteral("Save Version…"), saveRow_);
  saveButton_->setFont(Theme::body());
  saveButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  moreButton_ = new QToolButton(saveRow_);
  moreButton_->setText(QStringLiteral("…"));
  moreButton_->setToolTip(QStringLiteral("More version actions"));
  moreButton_->setAccessibleName(QStringLiteral("More version actions"));
  moreButton_->setPopupMode(QToolButton::InstantPopup);
  auto *more = new QMenu(moreButton_);
  QAction *preset = more->addAction(QStringLiteral("Save as Preset…"));
  // Saving a preset belongs to the library; without one the item is offered
  // but cannot be chosen.
  preset->setEnabled(bool(saveAsPreset));
  // The callback is copied into the lambda because the constructor's argument is gone by the time
  // the item is chosen.
  if (saveAsPreset) connect(preset, &QAction::triggered, this, [saveAsPreset] { saveAsPreset(); });
  moreButton_->setMenu(more);
  auto *saveLayout = new QHBoxLayout(saveRow_);
  saveLayout->setContentsMargins(0, 0, 0, 4);
  saveLayout->setSpacing(8);
  saveLayout->addWidget(saveButton_, 1);
  saveLayout->addWidget(moreButton_);
  connect(saveButton_, &QPushButton::clicked, this, &VersionsSection::promptForVersionName);

  emptyLine_ = kit::themedLabel(QString(), Theme::footnote(), Theme::textTertiary(), this);
  emptyLine_->setWordWrap(true);
  list_ = new QWidget(this);
  listLayout_ = new QVBoxLayout(list_);
  listLayout_->setContentsMargins(0, 0, 0, 0);
  listLayout_->setSpacing(4);
  deleteAllRow_ = new QWidget(this);
  deleteAllButton_ = borderlessButton(QStringLiteral("Delete All Automatic…"), deleteAllRow_);
  auto *deleteAllLayout = new QHBoxLayout(deleteAllRow_);
  deleteAllLayout->setContentsMargins(0, 0, 0, 0);
  deleteAllLayout->addStretch(1);
  deleteAllLayout->addWidget(deleteAllButton_);
  connect(deleteAllButton_, &QPushButton::clicked, this, &VersionsSection::confirmDeleteAllAutomatic);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  layout->addWidget(tabPicker_);
  layout->addWidget(saveRow_);
  layout->addWidget(emptyLine_);
  layout->addWidget(list_);
  layout->addWidget(deleteAllRow_);

  connect(&session_, &session::EditSession::versionsChanged, this, &VersionsSection::rebuild);
  // The first fill, after all widgets exist: it sets the empty line's text and decides which of
  // the parts are visible.
  rebuild();
}

// Walks the layout because rowsById_ is a hash and has no order. Dropped rows that still wait for
// deletion are no longer in the layout, so they are not returned.
QList<VersionRow *> VersionsSection::rows() const {
  QList<VersionRow *> out;
  for (int i = 0; i < listLayout_->count(); ++i)
    if (auto *row = qobject_cast<VersionRow *>(listLayout_->itemAt(i)->widget())) out.append(row);
  return out;
}

void VersionsSection::setTab(VersionTab tab) {
  // Must be stored first: refresh reads it back through the binding, and rebuild filters by it.
  tab_ = tab;
  tabPicker_->refresh();
  rebuild();
}

// Matches rows to the tab's versions by id. With rows A, B and C and a new list D, B, A, it
// creates D, reuses B and A in their new places, and drops C.
void VersionsSection::rebuild() {
  const QList<PhotoVersion> shown = versionsForTab(session_.versions(), tab_);
  const bool automatic = tab_ == VersionTab::Automatic;
  saveRow_->setVisible(!automatic);
  emptyLine_->setText(automatic ? QStringLiteral("Automatic recovery points will appear here.")
                                : QStringLiteral("Save important creative states here."));
  emptyLine_->setVisible(shown.isEmpty());
  list_->setVisible(!shown.isEmpty());
  deleteAllRow_->setVisible(automatic && !shown.isEmpty());

  // The rows are kept across rebuilds; only their layout items go.
  while (QLayoutItem *item = listLayout_->takeAt(0)) delete item;
  QHash<QString, VersionRow *> kept;
  for (const PhotoVersion &version : shown) {
    // take removes a known row from the hash and gives null for an unknown id. What remains in the
    // hash after the loop is therefore the set of rows to drop.
    VersionRow *row = rowsById_.take(version.id());
    if (row) {
      row->setVersion(version);
    } else {
      // The callbacks hold their own copy of the id, as they outlive the list being walked here.
      const QString id = version.id();
      row = new VersionRow(
          version,
          VersionRow::Actions{[this, id] { session_.restoreVersion(id); },
                              [this, id] { session_.beginCompareVersion(id); },
                              [this] { session_.endCompareVersion(); }, [this, id] { session_.deleteVersion(id); },
                              [this, id] {
                                // The version is looked up at the time of the action, since its
                                // name or kind may have changed since the row was made. If the id
                                // is gone, nothing happens.
                                for (const PhotoVersion &v : session_.versions()) {
                                  if (v.id() != id) continue;
                                  if (v.isAuto())
                                    promptSaveAsNamed(v);
                                  else
                                    promptRename(v);
                                  return;
                                }
                              }},
          list_);
    }
    listLayout_->addWidget(row);
    // A child created under a parent that is already visible starts hidden, so new rows need this;
    // for kept rows it changes nothing.
    row->show();
    kept.insert(version.id(), row);
  }
  // Rows of versions no longer listed go later, not inside a signal of
  // theirs that may be running now.
  for (VersionRow *gone : std::as_const(rowsById_)) {
    // Deletion waits for the event loop, so the row is hidden at once. Hiding also ends a hold on
    // its eye.
    gone->hide();
    gone->deleteLater();
  }
  rowsById_ = kept;
}

void VersionsSection::promptForVersionName() {
  // The number counts both kinds of version: with 2 named and 3 automatic ones the proposal is
  // "Version 6".
  const QString proposed = QStringLiteral("Version ") + QString::number(session_.versions().size() + 1);
  const std::optional<QString> name =
      dialogs_.askName(QStringLiteral("Save Version"), QStringLiteral("Name this snapshot of the current edit."),
                       proposed, QStringLiteral("Save"));
  if (name) session_.saveVersion(*name);
}

void VersionsSection::promptRename(const PhotoVersion &version) {
  const std::optional<QString> name =
      dialogs_.askName(QStringLiteral("Rename Version"), QStringLiteral("Give this snapshot a new name."), version.name,
                       QStringLiteral("Rename"));
  // Without a name nothing is renamed. The row gets its new text from the rebuild, not from here.
  if (name) session_.renameVersion(version.id(), *name);
}

// Reached from a row's menu for automatic versions only; the automatic name is offered as the
// starting point.
void VersionsSection::promptSaveAsNamed(const PhotoVersion &version) {
  const std::optional<QString> name =
      dialogs_.askName(QStringLiteral("Save as Named Version"), QStringLiteral("Name this automatic recovery point."),
                       version.name, QStringLiteral("Save"));
  if (name) session_.saveAutoAsNamed(version.id(), *name);
}

void VersionsSection::confirmDeleteAllAutomatic() {
  // Asks first, as the call below covers all automatic versions and not just one row.
  if (dialogs_.confirm(QStringLiteral("Delete all automatic versions?"),
                       QStringLiteral("Named versions, edit history, and the current photograph will not change."),
                       QStringLiteral("Delete All")))
    session_.deleteAllAutoVersions();
}

}  // namespace vornel::develop
