#pragma once

// The crop frame drawn over the fitted photo in Crop: the photo outside the
// frame dimmed, the frame with its thirds and eight handles. A drag moves
// the frame or one of its edges or corners; each change goes to the session
// as it happens and the drag's end is one "Crop" step.

#include "develop/crop_frame.h"
#include "develop/views/crop_overlay_picture.h"
#include "develop/views/canvas_editor_layer.h"

#include <optional>

namespace vornel::develop {

class CropOverlayView : public CanvasEditorLayer {
  Q_OBJECT

 public:
  explicit CropOverlayView(session::EditSession &session, QWidget *parent = nullptr);

  QString accessibleName() const override { return QStringLiteral("Crop frame"); }
  QString accessibleValue() const override;
  QString accessibleHint() const override {
    return QStringLiteral("Arrow keys move the crop. Alt-arrow resizes it. Shift makes a larger move.");
  }
  // The fitted photo: the frame is edited without zoom or pan.
  QRectF imageRect() const;
  CropHandle dragHandle() const { return handle_; }

 protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

 private:
  void change(QPointF point);

  std::optional<QPointF> start_;
  CropHandle handle_ = CropHandle::None;
  bridge::CropM startCrop_{};
  CropOverlayPicture picture_;
};

}  // namespace vornel::develop
