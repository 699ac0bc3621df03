#pragma once

// The repair-spot editor on the canvas, without its widget: where each spot
// sits on screen, what a press at a point grabs, what a drag does to the
// selected spot, and the click that adds or selects one. It keeps only the
// state of the drag in progress; spots live in the document, and every change
// goes through the edit session. `map` places the photo on the canvas: spots
// are stored in the photo's whole frame and drawn where the canvas shows
// that point, under any crop, straightening or turn.

#include "document/spot_heal.h"
#include "session/canvas_map.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <optional>

namespace vornel::session {
class EditSession;
}

namespace vornel::develop {

enum class SpotHandle { None, Pan, Move, Source, Radius };

// One spot in canvas points.
struct SpotOnScreen {
  QPointF destination;
  QPointF source;
  double radius = 0;
  QPointF radiusHandle;  // on the destination circle, to the right
};

class SpotOverlayModel {
 public:
  // Handles and tiny spots are grabbed from this far (points).
  static constexpr double grabDistance = 16;
  // A gesture that travels no further is a click.
  static constexpr double clickTravel = 3;
  static constexpr double minRadius = 0.005;
  static constexpr double maxRadius = 0.3;

  explicit SpotOverlayModel(session::EditSession &session) : session_(session) {}

  static SpotOnScreen onScreen(const bridge::SpotHealM &spot, const session::CanvasMap &map);
  // What a press at `point` grabs of the selected spot.
  static SpotHandle hitTest(const std::optional<bridge::SpotHealM> &selected, QPointF point,
                            const session::CanvasMap &map);
  // The first spot in list order whose disc (at least 16 points across the
  // radius) holds the point.
  static std::optional<qsizetype> spotAt(const QList<bridge::SpotHealM> &spots, QPointF point,
                                         const session::CanvasMap &map);
  // Whether the feather ring shows: it must lie inside the circle by more
  // than half a point.
  static bool showsFeatherRing(const bridge::SpotHealM &spot, const session::CanvasMap &map);
  static QString accessibilityValue(const std::optional<bridge::SpotHealM> &selected);

  // A change of the drag that started at `start`. The first fixes what is
  // dragged; `sourceModifier` then turns any drag of a selected spot into
  // placing its source.
  void dragChanged(QPointF start, QPointF point, bool sourceModifier, const session::CanvasMap &map);
  // The gesture's end: a click places or selects a spot; a drag of the spot
  // is recorded as one step and a pan settles.
  void dragEnded(QPointF start, QPointF point, const session::CanvasMap &map);
  SpotHandle dragHandle() const { return handle_; }

 private:
  void placeOrSelect(QPointF point, const session::CanvasMap &map);

  session::EditSession &session_;
  SpotHandle handle_ = SpotHandle::None;
  bridge::SpotHealM startSpot_{};
  QPointF startTouchFrame_{};
  QPointF startPanOffset_{};
};

}  // namespace vornel::develop
