#pragma once

#include "session/edit_session.h"

class QWidget;

namespace vornel::develop {

// The session's .cube chooser for this window: a modal open dialog that
// takes one existing .cube file.
session::EditSession::CubeFileChooser cubeFileDialog(QWidget *parent);

}  // namespace vornel::develop
