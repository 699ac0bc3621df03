#pragma once

// What the writer tells of files it leaves alone and why (a backup it does
// not trust, a key it cannot use), on the program's standard error: nothing
// there is for the user to act on at once, but it explains what they find.

#include <string>

namespace vornel::files {

void log_note(const std::string &text);

// The same, only the first time this text comes up in a run.
void log_once(const std::string &text);

}  // namespace vornel::files
