/*
 * Keeps a window's full screen in step with a presentation flag, in both directions. A change of
 * the flag is queued by update() and applied by sync(), which asks the window to toggle when
 * fullscreenAction says so. The window's entered and left reports then settle the flags, and a
 * watchdog stands in for a report that does not come. Leaving full screen or pressing Escape
 * writes false back through the binding.
 */
#include "shell/views/presentation_bridge.h"

#include "basics/fullscreen_action.h"

#include <QApplication>
#include <QKeyEvent>

namespace vornel::shell {

PresentationBridge::PresentationBridge(kit::Binding<bool> presenting, std::function<PresentationWindow *()> window,
                                       QObject *parent)
    : QObject(parent), presenting_(std::move(presenting)), windowSource_(std::move(window)) {
  watchdog_.setSingleShot(true);
  watchdog_.setInterval(defaultTransitionTimeout);
  connect(&watchdog_, &QTimer::timeout, this, &PresentationBridge::transitionUnreported);
}

PresentationBridge::~PresentationBridge() { teardown(); }

void PresentationBridge::update() {
  if (updateQueued_) return;
  updateQueued_ = true;
  // Never in the middle of whatever changed the value.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before the sync, so an update() asked for while it runs queues another one.
        updateQueued_ = false;
        sync(presenting_(), windowSource_ ? windowSource_() : nullptr);
      },
      Qt::QueuedConnection);
}

void PresentationBridge::sync(bool desired, PresentationWindow *window) {
  if (!window) return;
  if (window != window_) follow(window);
  const bool isFull = window->isFullScreen();
  if (desired) {
    installEscapeMonitor();
    // A window not yet full screen keeps its toolbar until didEnterFullScreen() hides it.
    if (isFull) window->setToolbarVisible(false);
  } else {
    removeEscapeMonitor();
    window->setToolbarVisible(true);
  }
  switch (fullscreenAction(desired, isFull, ownsFullscreen_, transitionInFlight_)) {
    case FullscreenAction::Enter:
      // Marked before the toggle, because didEnterFullScreen() leaves again only a full screen
      // that presentation asked for.
      ownsFullscreen_ = true;
      askToggle();
      break;
    case FullscreenAction::Exit: askToggle(); break;
    case FullscreenAction::None: break;
  }
}

void PresentationBridge::follow(PresentationWindow *window) {
  // The old window's reports must not settle the flags of the new one.
  for (const QMetaObject::Connection &connection : std::as_const(windowConnections_)) disconnect(connection);
  window_ = window;
  windowConnections_ = {
      connect(window, &PresentationWindow::enteredFullScreen, this, &PresentationBridge::didEnterFullScreen),
      connect(window, &PresentationWindow::leftFullScreen, this, &PresentationBridge::didExitFullScreen)};
}

void PresentationBridge::teardown() {
  removeEscapeMonitor();
  for (const QMetaObject::Connection &connection : std::as_const(windowConnections_)) disconnect(connection);
  windowConnections_.clear();
  watchdog_.stop();
}

void PresentationBridge::askToggle() {
  // The flag and the timer are set before the toggle, so a report that clears them cannot be
  // overwritten afterwards.
  transitionInFlight_ = true;
  watchdog_.start();
  window_->toggleFullScreen();
}

void PresentationBridge::didEnterFullScreen() {
  transitionInFlight_ = false;
  watchdog_.stop();
  if (presenting_()) {
    window_->setToolbarVisible(false);
  } else if (ownsFullscreen_) {
    // Presentation ended while the window was still on its way in.
    askToggle();
  }
}

void PresentationBridge::didExitFullScreen() {
  transitionInFlight_ = false;
  ownsFullscreen_ = false;
  watchdog_.stop();
  if (window_) window_->setToolbarVisible(true);
  removeEscapeMonitor();
  // Writing only when the flag is still on avoids a needless change when presentation itself asked
  // to leave.
  if (presenting_()) presenting_.write(false);
}

void PresentationBridge::transitionUnreported() {
  if (!transitionInFlight_ || !window_) return;
  // If the window is not full screen after the timeout, an entry that never happened is handled as
  // an exit, which also ends presentation.
  if (window_->isFullScreen()) {
    didEnterFullScreen();
  } else {
    didExitFullScreen();
  }
}

void PresentationBridge::installEscapeMonitor() {
  if (escapeMonitor_) return;
  qApp->installEventFilter(this);
  escapeMonitor_ = true;
}

void PresentationBridge::removeEscapeMonitor() {
  // The application object may already be gone when the destructor gets here.
  if (escapeMonitor_ && qApp) qApp->removeEventFilter(this);
  escapeMonitor_ = false;
}

bool PresentationBridge::eventFilter(QObject *watched, QEvent *event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
  if (static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape) return false;
  // An open alert, sheet or menu gets its Escape first.
  if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return false;
  // The filter sees the events of the whole application, so an Escape typed in another window must
  // pass.
  if (!window_ || !window_->receivesKeysFor(watched)) return false;
  if (type == QEvent::ShortcutOverride) {
    // Claimed, so no shortcut on Escape takes it before the key press.
    event->accept();
    return true;
  }
  presenting_.write(false);
  return true;
}

}  // namespace vornel::shell
