/*
 * Sorts out which key presses the canvas uses, from the key, the modifiers and the session's
 * present mode. Apart from the Escape handler, which changes the session, these functions only
 * answer questions.
 */
#include "develop/canvas_keys.h"

#include "session/edit_session.h"
#include "session/viewport_state.h"

namespace vornel::develop {

using bridge::EditorDestination;
using session::CanvasArm;
using session::CanvasNudgeDirection;

bool isBareZ(int key, Qt::KeyboardModifiers modifiers) {
  return key == Qt::Key_Z && !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

std::optional<CanvasNudgeDirection> arrowDirection(int key) {
  switch (key) {
    case Qt::Key_Left: return CanvasNudgeDirection::Left;
    case Qt::Key_Right: return CanvasNudgeDirection::Right;
    case Qt::Key_Up: return CanvasNudgeDirection::Up;
    case Qt::Key_Down: return CanvasNudgeDirection::Down;
    default: return std::nullopt;
  }
}

bool canvasClaimsArrow(const session::EditSession &session, Qt::KeyboardModifiers modifiers) {
  // Tested before the mode, so that this combination is refused even while cropping.
  if ((modifiers & Qt::ControlModifier) && (modifiers & Qt::AltModifier)) return false;
  const bridge::EditDoc &doc = session.doc();
  switch (session.viewport().destination()) {
    case EditorDestination::Crop: return true;
    case EditorDestination::Masks:
      if (doc.selectedMaskIndex) return true;
      break;
    case EditorDestination::Heal:
      if (doc.selectedSpotIndex) return true;
      break;
    case EditorDestination::Edit:
    case EditorDestination::Presets: break;
  }
  // Masks and Heal without a selection end up here like Edit and Presets: a zoom scale of 0 claims
  // nothing.
  return session.viewport().zoomScale() > 0;
}

bool handleCanvasEscape(session::EditSession &session) {
  // One step per press: with a mode armed in Crop, the first Escape disarms, the second returns to
  // Edit and the third is left unused.
  if (session.viewport().arm() != CanvasArm::None) {
    session.arm(CanvasArm::None);
    return true;
  }
  if (session.viewport().destination() == EditorDestination::Edit) return false;
  session.go(EditorDestination::Edit);
  return true;
}

}  // namespace vornel::develop
