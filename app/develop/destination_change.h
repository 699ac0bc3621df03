#pragma once

#include "basics/editor_destination.h"

namespace vornel::session {
class EditSession;
}

namespace vornel::develop {

// What the Develop workspace does when the tool shown changes: Crop frames
// the whole photo again; Crop, Masks and Heal end the before view and the
// split, whose comparisons would hide what is being edited; every change
// renders again.
void applyDestinationChange(session::EditSession &session, bridge::EditorDestination destination);

}  // namespace vornel::develop
