#pragma once

// The before/after divider over the canvas: the line, the label of what the
// left side shows, and a 28-point handle that drags the divider. Presses
// beside the handle go on to the canvas. Shown while a photo is open, the
// split is on and the before view is not held.

#include "kit/views/motion.h"

#include <QWidget>

#include <optional>

namespace vornel::session {
class EditSession;
}

namespace vornel::develop {

class SplitDividerLayer : public QWidget {
  Q_OBJECT

 public:
  explicit SplitDividerLayer(session::EditSession &session, QWidget *parent = nullptr);

  QWidget *handle() const { return handle_; }
  bool handleHovering() const { return hovering_; }
  // How far the hovered look of the line has come in, 0 to 1.
  double hoverLook() const { return hoverLook_.value(); }

 protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void follow();
  void setHovering(bool hovering);

  session::EditSession &session_;
  QWidget *handle_;
  bool hovering_ = false;
  kit::AnimatedNumber hoverLook_;
  // Moves are measured from where the divider was when the drag began, so a
  // re-render during the drag cannot make it drift.
  std::optional<double> dragStartX_;
  QPointF dragStartPoint_;
  QRectF dragDisplayed_;
};

}  // namespace vornel::develop
