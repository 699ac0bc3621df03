#pragma once

// Every file dialog of the program starts in the folder the last accepted one
// was left in during this run, and in the Pictures folder the first time.

class QFileDialog;

namespace vornel::kit {

// Call before the dialog selects a file by name: the name is taken in the
// folder set here.
void startWhereTheLastDialogEnded(QFileDialog &dialog);

}  // namespace vornel::kit
