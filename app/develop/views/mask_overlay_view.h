#pragma once

// The selected local mask drawn over the photo in Masks: a radial mask's
// ellipse, feather ring and handles, a linear mask's segment and guides, a
// brush mask's strokes with the cursor ring. A drag moves or resizes the
// mask, paints, or pans a zoomed view; with the colour pick armed the
// release picks. With no mask selected it lets every press through to the
// canvas beneath.

#include "develop/mask_overlay_model.h"
#include "develop/views/brush_stroke_cache.h"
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
  session::CanvasMap canvasMap() const;

  // What a brush mask's drawing needs besides the mask: the canvas the
  // finished strokes are cached for, whether its last stroke is still being
  // painted (so drawn on top of the cache), and the cursor ring, drawn only
  // with a hover point.
  struct BrushPaint {
    BrushStrokeCache &strokes;
    QSize canvasSize;
    qreal pixelRatio = 1;
    bool lastStrokeLive = false;
    std::optional<QPointF> hover;
    double size = 0;
    bool erase = false;
  };

  // The whole drawing of one mask, for the widget and the paint benchmark
  // alike.
  static void paint(QPainter &painter, const bridge::LocalMaskM &mask, const session::CanvasMap &map,
                    const BrushPaint &brush);

 protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void leaveEvent(QEvent *event) override;

 private:
  void followSelection();

  MaskOverlayModel model_;
  BrushStrokeCache strokes_;
  std::optional<QPointF> start_;
};

}  // namespace vornel::develop
