#pragma once

#include <QPoint>
#include <QTimer>
#include <QToolButton>

namespace vornel::session {
class EditSession;
}

namespace vornel::workspace {

// The Before button: a click toggles the before view; a press held for
// 200 ms without moving more than 12 px shows it only until release, and the
// click that ends such a hold does nothing.
class BeforeToolbarButton : public QToolButton {
  Q_OBJECT

 public:
  static constexpr int holdMilliseconds = 200;
  static constexpr int holdSlop = 12;

  explicit BeforeToolbarButton(session::EditSession &session, QWidget *parent = nullptr);

  bool longPressActive() const { return longPressActive_; }

 protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

 private:
  session::EditSession &session_;
  QTimer holdTimer_;
  QPoint pressPosition_;
  bool longPressActive_ = false;
};

}  // namespace vornel::workspace
