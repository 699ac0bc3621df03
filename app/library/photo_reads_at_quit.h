#pragma once

#include <chrono>

namespace vornel::library {

// Whether the reads of the user's files still running as the program quits
// (folder scans, marks, sidecar scans, LUTs and preset files, thumbnails,
// focus scores, and the engine's work left behind with its session) end
// within `bound`; thumbnails and focus scores not yet started are dropped. They bring nothing that must be
// kept, while a read from a hung network mount may never end: a program
// that quits leaves such reads behind rather than wait for them.
bool photoReadsEndWithin(std::chrono::milliseconds bound);

}  // namespace vornel::library
