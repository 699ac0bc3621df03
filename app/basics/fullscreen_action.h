#pragma once

namespace vornel::shell {

// What presentation asks of the window's full screen.
enum class FullscreenAction { None, Enter, Exit };

// Pure: the window is asked nothing while a transition it was asked for is
// still running, enters when presentation is wanted and it is not full, and
// leaves only a full screen that presentation itself entered.
FullscreenAction fullscreenAction(bool desired, bool isFull, bool presentationOwnsFullscreen, bool transitionInFlight);

}  // namespace vornel::shell
