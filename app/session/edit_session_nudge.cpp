// The arrow keys on the canvas: each press moves or resizes what the current
// tool edits by a fraction of the image, or pans a zoomed view.

#include "session/edit_session.h"
#include "session/list_selection.h"
#include "session/viewport_state.h"

#include <algorithm>

namespace vornel::session {

namespace {

// One press moves 1 % of the image (or pans this many points).
constexpr double nudgeFraction = 0.01;
// Scaled by the same modifiers as the fraction: 24 points plain, 240 with Shift, 2.4 with Alt.
constexpr double panStep = 24;
// Keeps a radial mask from being shrunk to nothing or to a negative radius.
constexpr double minMaskRadius = 0.02;
constexpr double minBrushSize = 0.02;
constexpr double maxBrushSize = 0.6;

// Positions are fractions of the image, so 0 and 1 are its edges: 0.995 + 0.01 gives 1, not 1.005.
double unitClamped(double value) { return std::clamp(value, 0.0, 1.0); }

}  // namespace

// Turns the key into one signed step and applies it to a copy of the document, chosen by the
// viewport's destination. Cases that break share the ending that sets, commits and renders the
// copy; those that return early leave the document and history alone.
void EditSession::nudgeCanvas(CanvasNudgeDirection direction, Qt::KeyboardModifiers modifiers) {
  const bool horizontal = direction == CanvasNudgeDirection::Left || direction == CanvasNudgeDirection::Right;
  // y grows downward, so the arrow's direction is the direction of movement.
  const double sign = direction == CanvasNudgeDirection::Left || direction == CanvasNudgeDirection::Up ? -1 : 1;
  const bool alt = modifiers.testFlag(Qt::AltModifier);
  // Shift wins over Alt for the size of the step, while Alt still chooses what is changed. Left
  // alone gives -0.01, Alt+Right 0.001, and Shift+Alt+Right 0.1.
  const double factor = modifiers.testFlag(Qt::ShiftModifier) ? 10 : alt ? 0.1 : 1;
  const double step = factor * nudgeFraction * sign;

  bridge::EditDoc next = doc_;
  QString label;
  switch (viewport_->destination()) {
    case bridge::EditorDestination::Crop: {
      bridge::CropM &crop = next.crop;
      (alt ? (horizontal ? crop.w : crop.h) : (horizontal ? crop.x : crop.y)) += step;
      // Clamped after the step, since a changed origin or size may have left the allowed range.
      crop = crop.clamped();
      label = QStringLiteral("Crop");
      break;
    }
    case bridge::EditorDestination::Masks: {
      // Guards the dereference and the list access below; next is still an exact copy of doc_, so
      // the check holds for it too.
      if (!isValidSelection(doc_.selectedMaskIndex, doc_.masks.size())) return;
      bridge::LocalMaskM &mask = next.masks[*next.selectedMaskIndex];
      if (mask.kind == QLatin1String("brush")) {
        // Painted strokes are not moved by the arrows; only Alt does something here, changing the
        // brush size.
        if (!alt) return;
        setBrushSize(std::clamp(brushSize() + step, minBrushSize, maxBrushSize));
      } else if (mask.kind == QLatin1String("linear")) {
        bridge::LinearGeomM &line = mask.linear;
        if (horizontal) {
          // Without Alt both ends move, with Alt only the second. Each end is clamped on its own,
          // so a line pushed against an edge changes length: x1 0.995 and x2 0.5 become 1 and
          // 0.51.
          if (!alt) line.x1 = unitClamped(line.x1 + step);
          line.x2 = unitClamped(line.x2 + step);
        } else {
          if (!alt) line.y1 = unitClamped(line.y1 + step);
          line.y2 = unitClamped(line.y2 + step);
        }
      } else {
        bridge::RadialGeomM &radial = mask.radial;
        // Alt resizes the axis of the arrow, so Alt+Up makes ry smaller; otherwise the centre
        // moves.
        if (alt)
          (horizontal ? radial.rx : radial.ry) =
              std::clamp((horizontal ? radial.rx : radial.ry) + step, minMaskRadius, 1.0);
        else
          (horizontal ? radial.cx : radial.cy) = unitClamped((horizontal ? radial.cx : radial.cy) + step);
      }
      label = QStringLiteral("Mask");
      break;
    }
    case bridge::EditorDestination::Heal: {
      if (!isValidSelection(doc_.selectedSpotIndex, doc_.spots.size())) return;
      bridge::SpotHealM &spot = next.spots[*next.selectedSpotIndex];
      // A reference into next, so the assignment below edits the copy that is then set.
      double &coordinate = alt ? (horizontal ? spot.sx : spot.sy) : (horizontal ? spot.dx : spot.dy);
      coordinate = unitClamped(coordinate + step);
      label = QStringLiteral("Spot");
      break;
    }
    case bridge::EditorDestination::Edit:
    case bridge::EditorDestination::Presets:
      // At a zoom scale of 0 there is nothing to pan, but the pan is still settled. Returning here
      // keeps view movement out of the undo history.
      if (viewport_->zoomScale() > 0) {
        const double pan = factor * panStep * sign;
        const QPointF delta = horizontal ? QPointF(pan, 0) : QPointF(0, pan);
        viewport_->setPanOffset(constrainedPan(viewport_->panOffset() + delta, std::nullopt, false));
        scheduleViewportPresent();
      }
      settleViewportPan();
      return;
  }
  // Every press is its own step, so undo walks back press by press.
  setDoc(next);
  commit(label);
  enqueueRender(false, true);
  settleViewportPan();
}

}  // namespace vornel::session
