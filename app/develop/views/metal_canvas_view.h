#pragma once

// The Develop canvas: lends its pixel buffers to the engine through the edit
// session, keeps the surface at the widget's pixel size, paints the frame on
// screen (or the read-back images, or the surround while no photo is open),
// and turns pointer, drag, pinch, wheel and key input into session calls.
// The layers over it are its children; a press none of them takes goes to
// the armed canvas drag, else to the pan. Files dropped on it go to the
// library. It holds no document state.

#include "develop/canvas_surface.h"
#include "develop/develop_library_actions.h"
#include "develop/views/canvas_layer.h"
#include "session/canvas_arm.h"

#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>

namespace vornel::session {
class EditSession;
}

namespace vornel::develop {

class CanvasDrag;
class ReadbackFrames;

class MetalCanvasView : public QWidget {
  Q_OBJECT

 public:
  explicit MetalCanvasView(session::EditSession &session, QWidget *parent = nullptr);
  ~MetalCanvasView() override;

  session::EditSession &session() const { return session_; }
  const std::shared_ptr<CanvasSurface> &surface() const { return surface_; }
  // The surface's size for this widget: its size in points times its pixel ratio.
  QSize pixelSize() const;

  // The colour around the photo, and in place of it while none is open.
  void setSurround(const QColor &surround);
  const QColor &surround() const { return surround_; }

  // Installs a layer over the canvas (replacing one installed before), kept
  // covering it and in layer order.
  void setLayer(CanvasLayer layer, QWidget *widget);
  QWidget *layer(CanvasLayer layer) const;

  void setLibraryActions(DevelopLibraryActions actions) { library_ = std::move(actions); }
  // A file drag hovers over the canvas.
  bool isDragTarget() const { return dragTarget_; }

  CanvasDrag &canvasDrag() const { return *drag_; }
  const ReadbackFrames &readbackFrames() const { return *readback_; }

 signals:
  // An arrow key the canvas took, with the modifiers held.
  void canvasNudge(session::CanvasNudgeDirection direction, Qt::KeyboardModifiers modifiers);
  // The pointer over the canvas or any layer, in canvas points; none once it
  // leaves.
  void hovered(std::optional<QPointF> point);
  void dragTargetChanged(bool hovering);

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
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dragLeaveEvent(QDragLeaveEvent *event) override;
  void dropEvent(QDropEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  // Attaches the surface at the widget's size, or follows a new size.
  void syncSurface();
  void onAttachedChanged();
  void watchScreen();
  bool gesturesAllowed() const;
  std::optional<QPointF> cursor() const;
  void pointerAt(std::optional<QPointF> point);
  // Whether the pointer has only moved onto one of the layers.
  bool pointerStaysOver() const;
  void setDragTarget(bool hovering);
  void restackLayers();
  void onPhotoIdChanged();

  session::EditSession &session_;
  std::shared_ptr<CanvasSurface> surface_;
  std::shared_ptr<void> layer_;
  std::optional<QPointF> dragLast_;
  bool shownOnce_ = false;
  QMetaObject::Connection screenWatch_;
  QColor surround_{0x0e, 0x0e, 0x0e};
  std::map<CanvasLayer, QPointer<QWidget>> layers_;
  DevelopLibraryActions library_;
  bool dragTarget_ = false;
  bool hadPhoto_ = false;
  CanvasDrag *drag_;
  ReadbackFrames *readback_;
};

}  // namespace vornel::develop
