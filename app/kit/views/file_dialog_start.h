#pragma once

// Every file dialog of the program starts where the last accepted one of its
// kind was left, in this run or an earlier one (the folder is kept in the
// settings), and in the Pictures folder the first time.

#include "kit/file_dialog_folder.h"

class QFileDialog;

namespace vornel::kit {

// Call once the dialog's file mode is set, and before it selects a file by
// name: the name is taken in the folder set here.
void startWhereTheLastOfItsKindEnded(QFileDialog &dialog, FileChooserKind kind);

}  // namespace vornel::kit
