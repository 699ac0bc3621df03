#pragma once

// The selected local mask's editor on the canvas, without its widget: the
// shapes drawn for a radial, linear or brush mask, what a press grabs, what
// a drag does to the mask, painting, the colour pick and the spoken texts.
// It keeps only the drag in progress and the brush cursor; the mask lives in
// the document, and every change goes through the edit session. `map`
// places the photo on the canvas: masks are stored in the photo's whole
// frame, between its pixel centres as the engine weighs them, and drawn
// where the canvas shows that point, so a handle or a dab lands on the pixel
// under the pointer and an ellipse on a turned photo is drawn turned with it.

#include "document/local_mask.h"
#include "session/canvas_map.h"

#include <QLineF>
#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QString>

#include <memory>
#include <optional>

namespace vornel::session {
class EditSession;
}

namespace vornel::develop {

enum class MaskHandle { None, Pan, Move, EdgeX, EdgeY, P1, P2, Line, Paint };

// Which editor a mask kind gets: any kind but "linear" and "brush" is edited
// as a radial mask, so a mask of an unknown kind can still be moved.
enum class MaskShape { Radial, Linear, Brush };
MaskShape maskShape(const QString &kind);

// A radial mask in canvas points.
struct RadialOnScreen {
  QPolygonF outline;
  // Only while the feather leaves a visibly smaller ring inside.
  std::optional<QPolygonF> featherRing;
  QPointF centre;
  QPointF edgeX;
  QPointF edgeY;
};

// A linear mask in canvas points, with the guides across each end.
struct LinearOnScreen {
  QPointF p1;
  QPointF p2;
  QLineF guide1;
  QLineF guide2;
};

// One brush stroke in canvas points: a dot when it holds one point.
struct BrushStrokeOnScreen {
  QPolygonF points;
  double width = 0;
  bool erase = false;
};

class MaskOverlayModel {
 public:
  // Handles and the linear segment are grabbed from this far (points).
  static constexpr double grabDistance = 16;
  static constexpr int ellipseSegments = 48;
  static constexpr double minRadius = 0.02;
  // A press this far out in the ellipse's own units still moves it.
  static constexpr double moveReach = 1.1;

  explicit MaskOverlayModel(session::EditSession &session) : session_(session) {}

  // The ellipse at `scale` of its radii, turned in mask fractions (so a
  // turned ellipse on a photo that is not square is drawn sheared).
  static QPolygonF ellipse(const bridge::RadialGeomM &radial, double scale, const session::CanvasMap &map);
  static RadialOnScreen radialOnScreen(const bridge::RadialGeomM &radial, const session::CanvasMap &map);
  static LinearOnScreen linearOnScreen(const bridge::LinearGeomM &linear, const session::CanvasMap &map);
  // Strokes without a point are left out; a trailing odd number is ignored.
  static QList<BrushStrokeOnScreen> brushOnScreen(const bridge::BrushMaskM &brush, const session::CanvasMap &map);
  // What a press at `point` grabs of `mask`; a miss is a pan.
  static MaskHandle hitTest(const bridge::LocalMaskM &mask, QPointF point, const session::CanvasMap &map);

  static QString accessibilityName(const std::optional<bridge::LocalMaskM> &selected);
  static QString accessibilityValue(const std::optional<bridge::LocalMaskM> &selected, double brushSize);
  static const QString accessibilityHint;

  // Where the brush cursor ring is drawn: only over a selected brush mask
  // while no colour pick is armed. Nothing when the pointer left.
  void hover(std::optional<QPointF> point);
  const std::optional<QPointF> &hoverPoint() const { return hoverPoint_; }

  // A change of the drag that started at `start`; the press is the first.
  void dragChanged(QPointF start, QPointF point, const session::CanvasMap &map);
  // The drag's end: a pick with a colour pick armed, else the end of the
  // stroke, the pan or the geometry edit.
  void dragEnded(QPointF point, const session::CanvasMap &map);
  MaskHandle dragHandle() const { return handle_; }

 private:
  session::EditSession &session_;
  MaskHandle handle_ = MaskHandle::None;
  // Held from a drag's first change to its end: one drag, one step.
  std::shared_ptr<const void> commitHold_{};
  bridge::LocalMaskM startMask_{};
  QPointF startTouch_{};
  QPointF startPanOffset_{};
  std::optional<QPointF> hoverPoint_{};
};

}  // namespace vornel::develop
