#pragma once

class QWidget;

namespace vornel::library {

class CullWriter;

// Before the program quits: waits for the ratings and flags still on their
// way to the photos' files. A wait too short to notice shows nothing; a
// longer one shows how many photos are left, and the user may quit without
// them (the write under way is given up, its file left as it was) or stay. Files that refused their marks meanwhile are told before
// quitting. Whether to quit.
bool finishMarksBeforeQuit(CullWriter &writer, QWidget *parent);

}  // namespace vornel::library
