#pragma once

// The repair spots drawn over the canvas in Heal: every spot's circle, the
// selected one with its source, feather ring and handles. A click adds or
// selects a spot; dragging moves the selected spot, its source (with Alt,
// from anywhere) or its radius, or pans a zoomed view.

#include "develop/spot_overlay_model.h"
#include "develop/views/canvas_editor_layer.h"

#include <optional>

namespace vornel::develop {

class SpotOverlayView : public CanvasEditorLayer {
  Q_OBJECT

 public:
  explicit SpotOverlayView(session::EditSession &session, QWidget *parent = nullptr);

  QString accessibleName() const override { return QStringLiteral("Selected repair spot"); }
  QString accessibleValue() const override;
  QString accessibleHint() const override {
    return QStringLiteral("Arrow keys move the destination. Alt-arrow moves the source. Shift makes a larger move.");
  }
  const SpotOverlayModel &model() const { return model_; }

 protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

 private:
  session::CanvasMap canvasMap() const;

  SpotOverlayModel model_;
  std::optional<QPointF> start_;
  bool sourceModifier_ = false;
};

}  // namespace vornel::develop
