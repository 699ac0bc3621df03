#pragma once

#include "session/cube_file.h"

class QWidget;

namespace vornel::develop {

// The session's .cube chooser for this window: a modal open dialog that
// takes one existing .cube file.
session::CubeFileChooser cubeFileDialog(QWidget *parent);

}  // namespace vornel::develop
