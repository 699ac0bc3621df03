/*
 * Decides the window request from four flags alone, a running transition overruling the other
 * three.
 */
#include "basics/fullscreen_action.h"

namespace vornel::shell {

FullscreenAction fullscreenAction(bool desired, bool isFull, bool presentationOwnsFullscreen, bool transitionInFlight) {
  if (transitionInFlight) return FullscreenAction::None;
  if (desired) return isFull ? FullscreenAction::None : FullscreenAction::Enter;
  // Not desired, full, but not owned by presentation gives None, so a full screen entered some
  // other way stays.
  return isFull && presentationOwnsFullscreen ? FullscreenAction::Exit : FullscreenAction::None;
}

}  // namespace vornel::shell
