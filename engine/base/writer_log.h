#pragma once

// What the writer tells of files it leaves alone and why (a backup it does
// not trust, a key it cannot use), on the program's standard error: nothing
// there is for the user to act on at once, but it explains what they find.
// A line quotes what it found on disk (a mark's text, a journal entry's
// paths), which anybody who may write there chose: each is one line of
// text, its control bytes, bytes that are no UTF-8 and backslashes escaped
// ("\n", "\x1b", "\\"), cut in its middle to a few hundred bytes where it is
// longer, so that nothing found can pass for a line of the program's own.

#include <string>
#include <string_view>

namespace vornel::files {

void log_note(const std::string &text);

// The same, only the first time this text comes up in a run.
void log_once(const std::string &text);

// The line log_note prints for `text`, without its "Vornel: " and newline.
std::string log_line(std::string_view text);

}  // namespace vornel::files
