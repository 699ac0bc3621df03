#pragma once

#include "basics/editor_destination.h"

#include <array>
#include <optional>

namespace vornel::session {

// The click mode armed on the canvas.
enum class CanvasArm { None, WbPick, CurveTarget, MaskColorPick };

inline constexpr std::array<CanvasArm, 4> allCanvasArms{CanvasArm::None, CanvasArm::WbPick, CanvasArm::CurveTarget,
                                                        CanvasArm::MaskColorPick};

// The workspace destination a mode belongs to; arming it goes there first.
inline std::optional<bridge::EditorDestination> canvasArmDestination(CanvasArm arm) {
  switch (arm) {
    case CanvasArm::WbPick:
    case CanvasArm::CurveTarget: return bridge::EditorDestination::Edit;
    case CanvasArm::MaskColorPick: return bridge::EditorDestination::Masks;
    case CanvasArm::None: break;
  }
  return std::nullopt;
}

// The arrow-key directions handed to the keyboard nudge.
enum class CanvasNudgeDirection { Up, Down, Left, Right };

}  // namespace vornel::session
