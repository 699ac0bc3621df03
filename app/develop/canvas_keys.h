#pragma once

// Which keys the Develop canvas takes for itself. Plain functions of the key
// and the session's state, so the rules are tested without a window.

#include "session/canvas_arm.h"

#include <Qt>

#include <optional>

namespace vornel::session {
class EditSession;
}

namespace vornel::develop {

// A z with no Ctrl, Alt or Meta (Shift allowed): hold for actual pixels.
bool isBareZ(int key, Qt::KeyboardModifiers modifiers);

// The nudge direction of an arrow key; nothing for any other key.
std::optional<session::CanvasNudgeDirection> arrowDirection(int key);

// Whether the canvas claims an arrow before the menus see it: only while it
// has something to move (the crop, a selected mask or spot, a zoomed view).
// Ctrl+Alt arrows always stay the menus'.
bool canvasClaimsArrow(const session::EditSession &session, Qt::KeyboardModifiers modifiers);

// Escape: disarms an armed mode, else leaves a tool other than Edit for Edit.
// Answers whether Escape was used.
bool handleCanvasEscape(session::EditSession &session);

}  // namespace vornel::develop
