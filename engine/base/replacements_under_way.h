#pragma once

// What the writer keeps of the replacements under way, so that a program
// that ends without waiting can give them all up at once
// (abandon_replacements): whether it has, and how many files are being
// rewritten in place. Nothing here is held while a file is written: a write
// that never returns (a hung network folder) stalls no other.

#include <chrono>

namespace vornel::files {

// Whether the program has given its writes up: a replacement that has not
// put its file in place leaves it as it was, and none starts any more.
bool replacements_abandoned();

// Gives every replacement up, then waits up to `wait` for the files being
// rewritten in place to get their old bytes back from their writers' own
// threads. The calling thread touches no file: what a writer leaves
// unfinished is a leftover, as after a kill.
void give_up_replacements(std::chrono::milliseconds wait);

// A rewrite in place under way, counted from the making of its backup until
// its file holds old or new bytes whole again.
class RewriteUnderWay {
 public:
  RewriteUnderWay();
  ~RewriteUnderWay();
  RewriteUnderWay(const RewriteUnderWay &) = delete;
  RewriteUnderWay &operator=(const RewriteUnderWay &) = delete;
};

}  // namespace vornel::files
