/*
 * Shows the sidebar model as a tree and ties its current row to the store's sidebar selection in
 * both directions. A row made current by the user sends its route to the store, and a change in
 * the store selects the matching row, with a flag that keeps the second from setting off the
 * first. After the model rebuilds its folder rows, the view expands them, places its buttons and
 * selects again. The view also takes dropped files and paints the selection fill and the drop
 * outline itself.
 */
#include "workspace/views/sidebar_view.h"

#include "kit/views/theme.h"
#include "library/add_folder_panel.h"
#include "library/store/library_store.h"
#include "kit/gui/symbol_icon.h"
#include "library/folder_model.h"
#include "workspace/sidebar_model.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QToolButton>

namespace vornel::workspace {

using kit::Theme;

namespace {

// Folder rows: the name elided in the middle and, when the folder has
// photos, the count after it in the monospaced caption face.
class SidebarDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // The view draws the selected row's fill itself; the style would draw
    // it, and tint the row's icon, in the desktop's highlight colour.
    option->state &= ~QStyle::State_Selected;
    // The tinted icon is made from the symbol name on each call, so it replaces the untinted one
    // stored on the item.
    if (index.data(SidebarModel::accentRole).toBool())
      option->icon = kit::symbolIcon(index.data(SidebarModel::symbolRole).toString(), Theme::accent());
    if (SidebarModel::kind(index) == SidebarModel::RowKind::header) {
      option->font = Theme::sectionCaps();
      option->palette.setColor(QPalette::Text, Theme::textSecondary());
    }
  }

  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    // A row with a widget of its own (the Folders header, the add button) is
    // drawn by that widget alone.
    if (auto *view = qobject_cast<const QAbstractItemView *>(option.widget); view && view->indexWidget(index)) return;
    const qint64 count = index.data(SidebarModel::photoCountRole).toLongLong();
    // Rows without a count read as 0 and are drawn in the standard way, as are folders with no
    // photos.
    if (SidebarModel::kind(index) != SidebarModel::RowKind::folder || count <= 0) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    const QString text = QString::number(count);
    const int countWidth = QFontMetrics(Theme::captionMono()).horizontalAdvance(text);
    QStyleOptionViewItem named = option;
    // The name's area ends before the count, so a long name is elided and does not run under it.
    // With a right edge of 240, a count 20 px wide and a padInner of 8, the name ends at 240 - 20
    // - 6 - 8 = 206.
    named.rect.setRight(option.rect.right() - countWidth - 6 - int(Theme::padInner));
    QStyledItemDelegate::paint(painter, named, index);
    painter->save();
    painter->setFont(Theme::captionMono());
    painter->setPen(Theme::textTertiary());
    painter->drawText(option.rect.adjusted(0, 0, -int(Theme::padInner), 0), Qt::AlignRight | Qt::AlignVCenter, text);
    painter->restore();
  }
};

QToolButton *plusButton(const QString &help, QWidget *parent) {
  auto *button = new QToolButton(parent);
  button->setIcon(kit::symbolIcon(QStringLiteral("plus")));
  button->setToolTip(help);
  // The button has no text, so the help text also names it for accessibility.
  button->setAccessibleName(help);
  button->setAutoRaise(true);
  return button;
}

}  // namespace

// Keeps the order and leaves out web links and other URLs that name no local file; the result may
// be empty.
QList<QUrl> localFileUrls(const QList<QUrl> &urls) {
  QList<QUrl> local;
  for (const QUrl &url : urls)
    if (url.isLocalFile()) local.append(url);
  return local;
}

SidebarView::SidebarView(library::LibraryStore &store, std::shared_ptr<library::AddFolderPanel> addFolderPanel,
                         QWidget *parent)
    : QTreeView(parent),
      store_(store),
      addFolderPanel_(std::move(addFolderPanel)),
      model_(new SidebarModel(store.folders(), this)) {
  setObjectName(QStringLiteral("workspace.sidebar"));
  // setModel() also creates the selection model, so it has to come before the connection to
  // selectionModel() below.
  setModel(model_);
  setItemDelegate(new SidebarDelegate(this));
  header()->hide();
  setTextElideMode(Qt::ElideMiddle);
  setFrameShape(QFrame::NoFrame);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setRootIsDecorated(true);
  setAcceptDrops(true);
  setDropIndicatorShown(false);
  viewport()->setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DropOnly);
  setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  expandAll();
  placeRowWidgets();

  // New rows arrive collapsed and without widgets. Only the header and the roots are opened here,
  // so deeper folders stay closed after a rebuild, unlike after the expandAll() at the start.
  // followStore() comes last, as it needs the new rows.
  connect(model_, &SidebarModel::foldersRebuilt, this, [this] {
    expand(model_->foldersHeader());
    for (int row = 0; row < model_->rowCount(model_->foldersHeader()); ++row)
      expand(model_->index(row, 0, model_->foldersHeader()));
    placeRowWidgets();
    followStore();
  });
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
    if (followingStore_) return;
    // Headers and the add row have no route, so moving onto one leaves the store's selection as it
    // was.
    if (const auto route = SidebarModel::route(current)) store_.setSidebarSelection(route);
  });
  connect(&store_, &library::LibraryStore::sidebarSelectionChanged, this, &SidebarView::followStore);
  followStore();
}

// Runs at the start and after each rebuild. The view owns the widgets given to setIndexWidget(),
// and a new one for the Folders header replaces and deletes the one before it.
void SidebarView::placeRowWidgets() {
  auto *header = new QWidget;
  auto *row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, int(Theme::padInner), 0);
  auto *title = new QLabel(QStringLiteral("Folders"), header);
  title->setFont(Theme::sectionCaps());
  row->addWidget(title, 0, Qt::AlignVCenter);
  row->addStretch();
  QToolButton *add = plusButton(QStringLiteral("Add a folder"), header);
  add->setObjectName(QStringLiteral("workspace.sidebar.add-folder"));
  connect(add, &QToolButton::clicked, this, [this] { store_.folders().presentAddRootPanel(*addFolderPanel_); });
  row->addWidget(add, 0, Qt::AlignVCenter);
  setIndexWidget(model_->foldersHeader(), header);

  const QModelIndex first = model_->index(0, 0, model_->foldersHeader());
  // The add row exists only when there are no roots, and then it is the first child, so looking at
  // row 0 is enough.
  if (SidebarModel::kind(first) == SidebarModel::RowKind::addFolder) {
    auto *button = new QToolButton;
    button->setObjectName(QStringLiteral("workspace.sidebar.add-folder-empty"));
    button->setText(QStringLiteral("Add Folder\u2026"));
    button->setIcon(kit::symbolIcon(QStringLiteral("plus"), Theme::textSecondary()));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, Theme::textSecondary());
    button->setPalette(palette);
    connect(button, &QToolButton::clicked, this, [this] { store_.folders().presentAddRootPanel(*addFolderPanel_); });
    setIndexWidget(first, button);
  }
}

// Setting the current index emits currentChanged at once, inside this call. Without the flag the
// handler would write the route straight back to the store.
void SidebarView::followStore() {
  followingStore_ = true;
  const auto &route = store_.sidebarSelection();
  // No route, or a route that no row carries, gives an invalid index, and then both the selection
  // and the current row are cleared.
  const QModelIndex index = route ? model_->indexOf(*route) : QModelIndex();
  if (index.isValid())
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  else
    selectionModel()->clear();
  followingStore_ = false;
}

// Returns null for rows that are not folders or whose folder is no longer in the model. The caller
// has to show and dispose of the menu; until then it is a child of the view.
QMenu *SidebarView::contextMenuFor(const QModelIndex &index) {
  const auto node = model_->folder(index);
  if (!node) return nullptr;
  auto *menu = new QMenu(this);
  if (index.data(SidebarModel::isRootRole).toBool()) {
    // Removing a root touches no file: nothing to confirm.
    menu->addAction(QStringLiteral("Remove from Library"), this,
                    [this, root = *node] { store_.folders().removeRoot(root); });
  }
  menu->addAction(QStringLiteral("Reveal in File Manager"), this, [this, path = node->id] { store_.revealFile(path); });
  return menu;
}

void SidebarView::contextMenuEvent(QContextMenuEvent *event) {
  QMenu *menu = contextMenuFor(indexAt(viewport()->mapFrom(this, event->pos())));
  if (!menu) return;
  // popup() returns at once, so the menu must outlive this function and deletes itself when it
  // closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

void SidebarView::dragEnterEvent(QDragEnterEvent *event) {
  // Only the presence of URLs is checked here; whether they are local is decided in dropEvent().
  // The drag handlers do not call the base class, whose handling would ask the model about each
  // row.
  if (!event->mimeData()->hasUrls()) {
    event->ignore();
    return;
  }
  setDropTarget(true);
  event->acceptProposedAction();
}

void SidebarView::dragMoveEvent(QDragMoveEvent *event) {
  if (event->mimeData()->hasUrls())
    event->acceptProposedAction();
  else
    event->ignore();
}

void SidebarView::dragLeaveEvent(QDragLeaveEvent *event) {
  setDropTarget(false);
  event->accept();
}

void SidebarView::dropEvent(QDropEvent *event) {
  // The outline goes away first, whether or not the drop is accepted.
  setDropTarget(false);
  const QList<QUrl> urls = localFileUrls(event->mimeData()->urls());
  // A drop of two local files and a web link passes on the two files. It is refused when no local
  // file is left or the store declines.
  if (!urls.isEmpty() && store_.handleDrop(urls))
    event->acceptProposedAction();
  else
    event->ignore();
}

void SidebarView::setDropTarget(bool on) {
  // Returns early when nothing changes, which spares a repaint.
  if (isDropTarget_ == on) return;
  isDropTarget_ = on;
  viewport()->update();
}

void SidebarView::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
  QStyleOptionViewItem row = option;
  if (selectionModel()->isSelected(index)) {
    // The fill takes its width from the viewport, so it also covers the indentation to the left of
    // the item. It leaves 1 px free above and below: a row 24 px high starting at 48 is filled
    // from 49 to 71.
    const QRectF fill(selectionInset, option.rect.top() + 1, viewport()->width() - 2 * selectionInset,
                      option.rect.height() - 2);
    QPainterPath shape;
    shape.addRoundedRect(fill, Theme::radiusSm, Theme::radiusSm);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(shape, Theme::accentSoft());
    painter->restore();
    // Nor does the style fill the disclosure column beside it.
    row.palette.setColor(QPalette::Highlight, Qt::transparent);
  }
  // Called after the fill is painted, so that the icon and text lie on top of it.
  QTreeView::drawRow(painter, row, index);
}

void SidebarView::paintEvent(QPaintEvent *event) {
  // The base class paints the rows first. The outline then lands on top, and its painter opens
  // only after the base class has finished with the viewport.
  QTreeView::paintEvent(event);
  if (!isDropTarget_) return;
  QPainter painter(viewport());
  painter.setRenderHint(QPainter::Antialiasing);
  // The outline sits over the whole list, so it is drawn in the list's
  // coordinates even though the viewport paints it.
  const QRectF list = QRectF(viewport()->mapFrom(this, QPoint(0, 0)), size());
  // A pen is centred on its path, so half its width is added to the inset to keep the whole stroke
  // inside. With an inset of 4 and a width of 2, the path runs at 5 and the stroke covers 4 to 6.
  const double half = dropOutlineWidth / 2.0;
  QPainterPath outline;
  outline.addRoundedRect(list.adjusted(dropOutlineInset + half, dropOutlineInset + half, -dropOutlineInset - half,
                                       -dropOutlineInset - half),
                         dropOutlineRadius, dropOutlineRadius);
  painter.setPen(QPen(Theme::accent(), dropOutlineWidth));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(outline);
}

}  // namespace vornel::workspace
