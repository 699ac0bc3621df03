#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace vornel::shell {

// What presentation needs of a window: whether it is full screen, a toggle
// in and out of full screen, its toolbar, and word when a full screen was
// entered or left (by anyone). The reports come on a later event-loop turn,
// never inside the toggle.
class PresentationWindow : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  virtual bool isFullScreen() const = 0;
  virtual void toggleFullScreen() = 0;
  virtual void setToolbarVisible(bool visible) = 0;
  // Whether a key event sent to `receiver` is typed into this window.
  virtual bool receivesKeysFor(const QObject *receiver) const = 0;

 signals:
  void enteredFullScreen();
  void leftFullScreen();
};

// A top-level widget's full screen. Leaving it brings back the state it was
// entered from, normal or maximised; the window's state changes stand for
// the entered and left reports.
class WidgetPresentationWindow : public PresentationWindow {
  Q_OBJECT

 public:
  // `setToolbarVisible` hides and shows the window's toolbar; none: the
  // window has no toolbar.
  WidgetPresentationWindow(QWidget *window, std::function<void(bool)> setToolbarVisible, QObject *parent = nullptr);

  bool isFullScreen() const override;
  void toggleFullScreen() override;
  void setToolbarVisible(bool visible) override;
  bool receivesKeysFor(const QObject *receiver) const override;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  QPointer<QWidget> window_;
  std::function<void(bool)> setToolbarVisible_;
  bool returnMaximised_ = false;
};

}  // namespace vornel::shell
