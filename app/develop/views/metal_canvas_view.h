#pragma once

// The Develop canvas: lends its pixel buffers to the engine through the edit
// session, keeps the surface at the widget's pixel size, paints the frame on
// screen, and turns pointer, drag, pinch, wheel and key input into session
// calls. It holds no document state.

#include "develop/canvas_surface.h"
#include "session/canvas_arm.h"

#include <QPointF>
#include <QWidget>

#include <memory>
#include <optional>

namespace vornel::session {
class EditSession;
}

namespace vornel::develop {

class MetalCanvasView : public QWidget {
  Q_OBJECT

 public:
  explicit MetalCanvasView(session::EditSession &session, QWidget *parent = nullptr);
  ~MetalCanvasView() override;

  session::EditSession &session() const { return session_; }
  const std::shared_ptr<CanvasSurface> &surface() const { return surface_; }
  // The surface's size for this widget: its size in points times its pixel ratio.
  QSize pixelSize() const;

 signals:
  // An arrow key the canvas took, with the modifiers held.
  void canvasNudge(session::CanvasNudgeDirection direction, Qt::KeyboardModifiers modifiers);

 protected:
  bool event(QEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void changeEvent(QEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void keyReleaseEvent(QKeyEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void leaveEvent(QEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;

 private:
  // Attaches the surface at the widget's size, or follows a new size.
  void syncSurface();
  void onAttachedChanged();
  void watchScreen();
  bool gesturesAllowed() const;
  std::optional<QPointF> cursor() const;

  session::EditSession &session_;
  std::shared_ptr<CanvasSurface> surface_;
  std::shared_ptr<void> layer_;
  std::optional<QPointF> dragLast_;
  bool shownOnce_ = false;
  QMetaObject::Connection screenWatch_;
};

}  // namespace vornel::develop
