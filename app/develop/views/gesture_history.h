#pragma once

// Keeps a dragged control's edits to one history step: while the control
// reports a drag, the edit session's coalesced step waits, so a pause in the
// drag records nothing until the pointer is let go.

#include "session/edit_session.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace vornel::develop {

// `Control` has a signal draggingChanged(bool). The hold lives with the
// connection, so a control destroyed in mid-drag lets go of it.
template <class Control>
void holdHistoryWhileDragging(Control *control, session::EditSession &session) {
  auto hold = std::make_shared<session::EditSession::CommitHold>();
  QObject::connect(control, &Control::draggingChanged, control,
                   [hold, owner = QPointer<session::EditSession>(&session)](bool dragging) {
                     *hold = dragging && owner ? owner->holdCommits() : nullptr;
                   });
}

}  // namespace vornel::develop
