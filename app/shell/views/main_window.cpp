#include "shell/views/main_window.h"

#include <QCloseEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWindow>

namespace vornel::shell {
namespace {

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
  auto *central = new QWidget(this);
  central->setMinimumSize(minimumContentSize);
  auto *column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  toolbarSlot_ = makeSlot(central, QStringLiteral("workspace.toolbarSlot"));
  splitter_ = new QSplitter(Qt::Horizontal, central);
  splitter_->setChildrenCollapsible(false);
  sidebarSlot_ = makeSlot(splitter_, QStringLiteral("workspace.sidebarSlot"));
  sidebarSlot_->hide();
  detail_ = new QStackedWidget(splitter_);
  libraryArea_ = makeSlot(detail_, QStringLiteral("workspace.library"));
  developArea_ = makeSlot(detail_, QStringLiteral("workspace.develop"));
  detail_->addWidget(libraryArea_);
  detail_->addWidget(developArea_);
  splitter_->addWidget(sidebarSlot_);
  splitter_->addWidget(detail_);
  splitter_->setStretchFactor(1, 1);
  filmstripSlot_ = makeSlot(central, QStringLiteral("workspace.filmstripSlot"));

  column->addWidget(toolbarSlot_);
  column->addWidget(splitter_, 1);
  column->addWidget(filmstripSlot_);
  toolbarSlot_->hide();
  filmstripSlot_->hide();
  setCentralWidget(central);
  showModule(WorkspaceModule::Library);
}

void MainWindow::fillSlot(QWidget *slot, QWidget *content, bool hideWhenEmpty) {
  QLayout *layout = slot->layout();
  while (QLayoutItem *item = layout->takeAt(0)) {
    if (QWidget *old = item->widget()) old->deleteLater();
    delete item;
  }
  if (content) layout->addWidget(content);
  if (hideWhenEmpty) slot->setVisible(content != nullptr);
}

void MainWindow::setToolbar(QWidget *toolbar) { fillSlot(toolbarSlot_, toolbar, true); }

void MainWindow::setSidebar(QWidget *sidebar) { fillSlot(sidebarSlot_, sidebar, true); }

void MainWindow::setFilmstrip(QWidget *filmstrip) { fillSlot(filmstripSlot_, filmstrip, true); }

void MainWindow::setWorkspaceView(WorkspaceModule module, QWidget *view) {
  fillSlot(workspaceArea(module), view, false);
}

QWidget *MainWindow::workspaceArea(WorkspaceModule module) const {
  return module == WorkspaceModule::Library ? libraryArea_ : developArea_;
}

void MainWindow::showModule(WorkspaceModule module) {
  module_ = module;
  detail_->setCurrentWidget(workspaceArea(module));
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
  if (QWindow *handle = windowHandle(); handle && !exposed_) handle->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event) {
  if (!exposed_ && event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed()) {
    exposed_ = true;
    watched->removeEventFilter(this);
    emit firstExposed();
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace vornel::shell
