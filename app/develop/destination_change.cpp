/*
 * Adapts the session's viewport to the newly chosen tool and then schedules a render, last, so
 * that the request is made with the new viewport state already in place.
 */
#include "develop/destination_change.h"

#include "session/edit_session.h"
#include "session/viewport_state.h"

namespace vornel::develop {

using bridge::EditorDestination;

void applyDestinationChange(session::EditSession &session, EditorDestination destination) {
  if (destination == EditorDestination::Crop) session.resetViewportForFramingMode();
  if (destination == EditorDestination::Crop || destination == EditorDestination::Masks ||
      destination == EditorDestination::Heal) {
    session.viewport().setShowBefore(false);
    session.viewport().setSplitFraction(-1);
  }
  session.scheduleRender();
}

}  // namespace vornel::develop
