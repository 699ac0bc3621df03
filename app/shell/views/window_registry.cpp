#include "shell/views/window_registry.h"

#include "shell/models/window_placement.h"

#include <QAction>
#include <QScreen>

#include <vector>

namespace vornel::shell {

std::span<const WindowRegistry::Scene> WindowRegistry::scenes() {
  // The palette answers Escape itself; the second display is a window to
  // keep, as the main one is.
  static const std::vector<Scene> scenes{
      {QStringLiteral("main"), QStringLiteral("Vornel")},
      {QStringLiteral("about"), QStringLiteral("About Vornel"), true},
      {QStringLiteral("shortcuts"), QStringLiteral("Keyboard Shortcuts"), true},
      {QStringLiteral("command-palette"), QStringLiteral("Command Palette")},
      {QStringLiteral("second-display"), QStringLiteral("Photos on Second Display")},
      {QStringLiteral("settings"), QStringLiteral("Settings"), true},
  };
  return scenes;
}

namespace {

const WindowRegistry::Scene *sceneOf(const QString &id) {
  for (const WindowRegistry::Scene &scene : WindowRegistry::scenes()) {
    if (scene.id == id) return &scene;
  }
  return nullptr;
}

// Wherever the window's focus is, as in a dialog, and when nothing in it
// takes the focus; not in a sheet of its own.
void closeOnEscape(QWidget &window) {
  auto *close = new QAction(&window);
  close->setShortcut(QKeySequence::Cancel);
  close->setShortcutContext(Qt::WindowShortcut);
  QObject::connect(close, &QAction::triggered, &window, &QWidget::close);
  window.addAction(close);
}

}  // namespace

QString WindowRegistry::title(const QString &id) {
  const Scene *scene = sceneOf(id);
  return scene ? scene->title : QString();
}

WindowRegistry::WindowRegistry(QObject *parent) : QObject(parent) {}

void WindowRegistry::setFactory(const QString &id, Factory factory) { factories_.insert(id, std::move(factory)); }

QWidget *WindowRegistry::window(const QString &id) const { return windows_.value(id); }

void WindowRegistry::placeOverMainWindow(QWidget &window) const {
  const QWidget *main = this->window(QStringLiteral("main"));
  // A window that places itself is left where it goes.
  if (!main || main == &window || !main->isVisible() || window.testAttribute(Qt::WA_Moved)) return;
  window.ensurePolished();
  const QSize size = window.testAttribute(Qt::WA_Resized) ? window.size() : window.sizeHint();
  const QScreen *screen = main->screen();
  window.move(centredPlacement(main->frameGeometry(), size, screen ? screen->availableGeometry() : QRect()));
}

QWidget *WindowRegistry::open(const QString &id) {
  QWidget *existing = window(id);
  if (!existing) {
    const Factory factory = factories_.value(id);
    if (!factory) return nullptr;
    existing = factory();
    if (!existing) return nullptr;
    existing->setAttribute(Qt::WA_DeleteOnClose);
    existing->setWindowTitle(title(id));
    if (const Scene *scene = sceneOf(id); scene && scene->closesOnEscape) closeOnEscape(*existing);
    windows_.insert(id, existing);
    placeOverMainWindow(*existing);
    emit opened(id, existing);
  }
  existing->show();
  existing->raise();
  existing->activateWindow();
  return existing;
}

}  // namespace vornel::shell
