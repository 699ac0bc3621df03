/*
 * Builds a fixed tree of empty slots once, in the constructor; afterwards only what sits in the
 * slots changes. The setters end in fillSlot, which swaps a slot's content and then works out
 * again whether the toolbar and filmstrip slots show. showModule turns the sidebar stack and the
 * detail stack to the same module, and drops and makes the views of modules that have a maker. The
 * show event and the event filter work together to report the first exposure once.
 */
#include "shell/views/main_window.h"

#include "shell/models/sidebar_column.h"

#include <QCloseEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWindow>

namespace vornel::shell {
namespace {

// The slot gets its layout here because fillSlot, hasSidebar and applySlotVisibility use
// slot->layout() without a null check.
QWidget *makeSlot(QWidget *parent, const QString &name) {
  auto *slot = new QWidget(parent);
  slot->setObjectName(name);
  auto *layout = new QVBoxLayout(slot);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return slot;
}

}  // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("main"));
  workspace_ = new QWidget(this);
  workspace_->setObjectName(QStringLiteral("workspace"));
  workspace_->setMinimumSize(minimumContentSize);
  auto *column = new QVBoxLayout(workspace_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  toolbarSlot_ = makeSlot(workspace_, QStringLiteral("workspace.toolbarSlot"));
  content_ = makeSlot(workspace_, QStringLiteral("workspace.content"));
  splitter_ = new QSplitter(Qt::Horizontal, content_);
  splitter_->setObjectName(QStringLiteral("workspace.split"));
  sidebarSlot_ = new QStackedWidget(splitter_);
  sidebarSlot_->setObjectName(QStringLiteral("workspace.sidebarSlot"));
  sidebarSlot_->setMinimumWidth(SidebarGeometry::minWidth);
  sidebarSlot_->setMaximumWidth(SidebarGeometry::maxWidth);
  librarySidebar_ = makeSlot(sidebarSlot_, QStringLiteral("workspace.sidebar.library"));
  developSidebar_ = makeSlot(sidebarSlot_, QStringLiteral("workspace.sidebar.develop"));
  sidebarSlot_->addWidget(librarySidebar_);
  sidebarSlot_->addWidget(developSidebar_);
  // The column starts hidden, and no method here shows it again: that is left to the holder of
  // sidebarColumn() or splitter().
  sidebarSlot_->hide();
  detail_ = new QStackedWidget(splitter_);
  detail_->setMinimumWidth(detailMinimumWidth);
  libraryArea_ = makeSlot(detail_, QStringLiteral("workspace.library"));
  developArea_ = makeSlot(detail_, QStringLiteral("workspace.develop"));
  detail_->addWidget(libraryArea_);
  detail_->addWidget(developArea_);
  splitter_->addWidget(sidebarSlot_);
  splitter_->addWidget(detail_);
  // Index 1 is the detail column, so extra window width goes there and the sidebar keeps its own.
  splitter_->setStretchFactor(1, 1);
  // The user may drag the sidebar shut; the detail column never goes.
  splitter_->setCollapsible(0, true);
  splitter_->setCollapsible(1, false);
  filmstripSlot_ = makeSlot(content_, QStringLiteral("workspace.filmstripSlot"));

  auto *body = static_cast<QVBoxLayout *>(content_->layout());
  body->addWidget(splitter_, 1);
  body->addWidget(filmstripSlot_);
  column->addWidget(toolbarSlot_);
  column->addWidget(content_, 1);
  setCentralWidget(workspace_);
  // module_ is Library already, so this only picks the pages: no maker runs and moduleChanged is
  // not emitted.
  showModule(WorkspaceModule::Library);
  applySlotVisibility();
}

// A null content just empties the slot. Content must not be the widget already in the slot, since
// that one is scheduled for deletion.
void MainWindow::fillSlot(QWidget *slot, QWidget *content) {
  QLayout *layout = slot->layout();
  while (QLayoutItem *item = layout->takeAt(0)) {
    // takeAt hands over the layout item but not the widget, so both are disposed of. The widget
    // goes later, as it may be the one whose event led here.
    if (QWidget *old = item->widget()) old->deleteLater();
    delete item;
  }
  if (content) layout->addWidget(content);
  applySlotVisibility();
}

void MainWindow::applySlotVisibility() {
  // Both conditions count: a filmstrip asked for while its slot is empty gives true && 0 > 0, so
  // it stays hidden until fillSlot adds content and calls this again.
  toolbarSlot_->setVisible(toolbarVisible_ && toolbarSlot_->layout()->count() > 0);
  filmstripSlot_->setVisible(filmstripVisible_ && filmstripSlot_->layout()->count() > 0);
}

void MainWindow::setToolbar(QWidget *toolbar) { fillSlot(toolbarSlot_, toolbar); }

void MainWindow::setSidebar(WorkspaceModule module, QWidget *sidebar) {
  fillSlot(module == WorkspaceModule::Library ? librarySidebar_ : developSidebar_, sidebar);
}

bool MainWindow::hasSidebar(WorkspaceModule module) const {
  return (module == WorkspaceModule::Library ? librarySidebar_ : developSidebar_)->layout()->count() > 0;
}

void MainWindow::setFilmstrip(QWidget *filmstrip) { fillSlot(filmstripSlot_, filmstrip); }

void MainWindow::setToolbarVisible(bool visible) {
  toolbarVisible_ = visible;
  applySlotVisibility();
}

void MainWindow::setFilmstripVisible(bool visible) {
  filmstripVisible_ = visible;
  applySlotVisibility();
}

void MainWindow::setWorkspaceView(WorkspaceModule module, QWidget *view) { fillSlot(workspaceArea(module), view); }

QWidget *MainWindow::workspaceArea(WorkspaceModule module) const {
  return module == WorkspaceModule::Library ? libraryArea_ : developArea_;
}

void MainWindow::setWorkspaceViewMaker(WorkspaceModule module, std::function<QWidget *()> make) {
  viewMakers_[module] = std::move(make);
  // The current module gets its view at once; for another one the slot is emptied and the maker
  // waits for showModule.
  setWorkspaceView(module, module == module_ ? viewMakers_[module]() : nullptr);
}

void MainWindow::showModule(WorkspaceModule module) {
  const bool changed = module != module_;
  if (changed) {
    // module_ still names the module being left, so it may only be assigned after this block.
    if (viewMakers_.contains(module_)) setWorkspaceView(module_, nullptr);
    if (const auto make = viewMakers_.find(module); make != viewMakers_.end()) setWorkspaceView(module, make->second());
  }
  module_ = module;
  detail_->setCurrentWidget(workspaceArea(module));
  sidebarSlot_->setCurrentWidget(module == WorkspaceModule::Library ? librarySidebar_ : developSidebar_);
  // Emitted last, so that receivers find module() and both stacks already switched.
  if (changed) emit moduleChanged(module);
}

void MainWindow::closeEvent(QCloseEvent *event) {
  if (closeGuard_ && !closeGuard_()) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

void MainWindow::showEvent(QShowEvent *event) {
  QMainWindow::showEvent(event);
  // The native window exists only once the widget is being shown, hence not in the constructor.
  // Showing again before the first exposure does no harm, as Qt moves a filter that is installed
  // twice.
  if (QWindow *handle = windowHandle(); handle && !exposed_) handle->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event) {
  // An expose event also comes when a window stops being exposed, so isExposed() is asked too.
  if (!exposed_ && event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed()) {
    exposed_ = true;
    watched->removeEventFilter(this);
    emit firstExposed();
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace vornel::shell
