/*
 * Gives presentation a top-level widget's full screen through the PresentationWindow interface.
 * Toggling changes the widget's window state, and an event filter on the widget turns the
 * resulting state changes into the entered and left signals, whoever caused them.
 */
#include "shell/views/presentation_window.h"

#include <QEvent>
#include <QWindow>
#include <QWindowStateChangeEvent>

namespace vornel::shell {

WidgetPresentationWindow::WidgetPresentationWindow(QWidget *window, std::function<void(bool)> setToolbarVisible,
                                                   QObject *parent)
    : PresentationWindow(parent), window_(window), setToolbarVisible_(std::move(setToolbarVisible)) {
  // The widget must not be null here; later its QPointer is tested, as the widget may go first.
  window->installEventFilter(this);
}

bool WidgetPresentationWindow::isFullScreen() const {
  return window_ && window_->windowState().testFlag(Qt::WindowFullScreen);
}

void WidgetPresentationWindow::toggleFullScreen() {
  if (!window_) return;
  if (isFullScreen()) {
    if (returnMaximised_) {
      window_->showMaximized();
    } else {
      window_->showNormal();
    }
    return;
  }
  // Noted before going full screen, as this is what the way back chooses by.
  returnMaximised_ = window_->windowState().testFlag(Qt::WindowMaximized);
  window_->showFullScreen();
}

void WidgetPresentationWindow::setToolbarVisible(bool visible) {
  if (setToolbarVisible_) setToolbarVisible_(visible);
}

bool WidgetPresentationWindow::receivesKeysFor(const QObject *receiver) const {
  if (!window_ || !receiver) return false;
  // Qt hands a key to the native window first and then to a widget, so both kinds of receiver
  // count. A dialog's widgets have the dialog as window() and do not match.
  if (receiver->isWidgetType()) return static_cast<const QWidget *>(receiver)->window() == window_;
  return receiver->isWindowType() && receiver == window_->windowHandle();
}

bool WidgetPresentationWindow::eventFilter(QObject *watched, QEvent *event) {
  if (watched == window_ && event->type() == QEvent::WindowStateChange) {
    // The event carries the old state while the widget already has the new one. A change from
    // normal to maximised has neither and reports nothing.
    const bool was = static_cast<QWindowStateChangeEvent *>(event)->oldState().testFlag(Qt::WindowFullScreen);
    const bool is = isFullScreen();
    // Reported on the next turn: the change may happen inside our own toggle.
    if (!was && is) QMetaObject::invokeMethod(this, &PresentationWindow::enteredFullScreen, Qt::QueuedConnection);
    if (was && !is) QMetaObject::invokeMethod(this, &PresentationWindow::leftFullScreen, Qt::QueuedConnection);
  }
  return false;
}

}  // namespace vornel::shell
