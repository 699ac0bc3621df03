#pragma once

// The selected local mask drawn over the photo in Masks: a radial mask's
// ellipse, feather ring and handles, a linear mask's segment and guides, a
// brush mask's strokes with the cursor ring. A drag moves or resizes the
// mask, paints, or pans a zoomed view; with the colour pick armed the
// release picks. With no mask selected it lets every press through to the
// canvas beneath.

#include "develop/mask_overlay_model.h"
#include "develop/views/canvas_editor_layer.h"

#include <optional>

namespace vornel::develop {

class MaskOverlayView : public CanvasEditorLayer {
  Q_OBJECT

 public:
  explicit MaskOverlayView(session::EditSession &session, QWidget *parent = nullptr);

  QString accessibleName() const override;
  QString accessibleValue() const override;
  QString accessibleHint() const override { return MaskOverlayModel::accessibilityHint; }
  const MaskOverlayModel &model() const { return model_; }
  QRectF imageRect() const;

  // The whole drawing of one mask, for the widget and the paint benchmark
  // alike. The ring is drawn only with a hover point.
  static void paint(QPainter &painter, const bridge::LocalMaskM &mask, const QRectF &r,
                    std::optional<QPointF> hover, double brushSize, bool brushErase);

 protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void leaveEvent(QEvent *event) override;

 private:
  void followSelection();

  MaskOverlayModel model_;
  std::optional<QPointF> start_;
};

}  // namespace vornel::develop
