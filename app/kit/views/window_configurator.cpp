/*
 * Paints a window in the theme's colour, restores its saved geometry, then leaves saving to an
 * event filter owned by the window. The frame's name, kept as a dynamic property on the window,
 * marks it as configured: once a name is there, later calls only refresh the colour.
 */
#include "kit/views/window_configurator.h"

#include "kit/views/theme.h"
#include "basics/app_defaults.h"

#include <QEvent>
#include <QWidget>

namespace vornel::kit {

namespace {

const char *const autosaveProperty = "vornelFrameAutosaveName";

class FrameSaver : public QObject {
 public:
  FrameSaver(QWidget *window, QString key) : QObject(window), window_(window), key_(std::move(key)) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched == window_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
      shell::AppDefaults::store().setValue(key_, window_->saveGeometry());
    }
    // The event is only observed: the window still handles its own move or resize.
    return false;
  }

 private:
  QWidget *window_;
  QString key_;
};

}  // namespace

QString windowFrameKey(const QString &frameAutosaveName) {
  return QStringLiteral("vornel.window.frame.") + frameAutosaveName;
}

void configureWindow(QWidget *window, WindowChromePolicy, const QString &frameAutosaveName) {
  // Both policies paint the window colour: without a compositor an
  // unpainted window shows whatever was on screen before.
  QPalette palette = window->palette();
  // Setting a palette sends the widget a change event, so a matching colour is left alone.
  if (palette.color(QPalette::Window) != Theme::windowBg()) {
    palette.setColor(QPalette::Window, Theme::windowBg());
    window->setPalette(palette);
  }
  window->setAutoFillBackground(true);

  if (!window->property(autosaveProperty).toString().isEmpty()) return;
  const QString key = windowFrameKey(frameAutosaveName);
  const QByteArray saved = shell::AppDefaults::store().data(key);
  if (!saved.isEmpty()) window->restoreGeometry(saved);
  window->setProperty(autosaveProperty, frameAutosaveName);
  // Created after the restore, so events sent during it are not saved back.
  new FrameSaver(window, key);
}

}  // namespace vornel::kit
