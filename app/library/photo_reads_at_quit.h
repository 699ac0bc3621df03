#pragma once

#include <chrono>

namespace vornel::library {

// Whether the reads of the user's files still running as the program quits
// (folder scans, marks, sidecar scans, thumbnails) end within `bound`;
// thumbnails not yet started are dropped. They bring nothing that must be
// kept, while a read from a hung network mount may never end: a program
// that quits leaves such reads behind rather than wait for them.
bool photoReadsEndWithin(std::chrono::milliseconds bound);

}  // namespace vornel::library
