#pragma once

// The crop frame drawn over the photo in Crop, at the canvas's zoom and pan:
// the photo outside the frame dimmed, the frame with its thirds and eight
// handles. A drag moves the frame or one of its edges or corners; each
// change goes to the session as it happens and the drag's end is one "Crop"
// step. The frame shows the pixels the engine will cut, so a straight frame
// sits on whole pixels of the photo, while the crop it edits keeps the
// fractions the pointer gives: the picture, the export and every tool use
// the same whole pixels, and a drag is as smooth as the pointer.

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
  // The photo on the canvas, as the canvas shows it.
  QRectF imageRect() const;
  // The crop the frame shows: the document's as the engine renders it.
  bridge::CropM shownCrop() const;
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
