#pragma once

#include "kit/binding.h"
#include "shell/views/presentation_window.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>

namespace vornel::shell {

// Ties presentation to the window's full screen: presentation on takes the
// window into full screen without its toolbar, off brings it back, Escape
// ends it, and leaving full screen by any other means ends it too. A full
// screen the user entered is never left on presentation's behalf.
class PresentationBridge : public QObject {
  Q_OBJECT

 public:
  // `window` gives the window to follow at each update, or null while there
  // is none yet.
  PresentationBridge(kit::Binding<bool> presenting, std::function<PresentationWindow *()> window,
                     QObject *parent = nullptr);
  ~PresentationBridge() override;

  // Queues one sync for the next event-loop turn, which reads the wanted
  // state then; several updates in one turn make one sync.
  void update();
  // Brings the window in line with `desired` now.
  void sync(bool desired, PresentationWindow *window);
  // Stops watching; the window's full screen and toolbar stay as they are.
  void teardown();

  bool presentationOwnsFullscreen() const { return ownsFullscreen_; }
  bool fullscreenTransitionInFlight() const { return transitionInFlight_; }
  bool escapeMonitorInstalled() const { return escapeMonitor_; }

  // How long a transition may go unreported before the flags are taken from
  // the window's state again; the report is not guaranteed on this desktop.
  void setTransitionTimeout(std::chrono::milliseconds timeout) { watchdog_.setInterval(timeout); }
  static constexpr std::chrono::milliseconds defaultTransitionTimeout{2000};

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void follow(PresentationWindow *window);
  void installEscapeMonitor();
  void removeEscapeMonitor();
  void askToggle();
  void didEnterFullScreen();
  void didExitFullScreen();
  void transitionUnreported();

  kit::Binding<bool> presenting_;
  std::function<PresentationWindow *()> windowSource_;
  QPointer<PresentationWindow> window_;
  QList<QMetaObject::Connection> windowConnections_;
  bool escapeMonitor_ = false;
  bool ownsFullscreen_ = false;
  bool transitionInFlight_ = false;
  bool updateQueued_ = false;
  QTimer watchdog_;
};

}  // namespace vornel::shell
