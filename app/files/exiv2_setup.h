#pragma once

namespace vornel::bridge {

// Makes exiv2 ready for use from any thread: the XMP toolkit's process-wide
// state behind one lock, and the container parser that CR3 and HEIF files
// need. Every exiv2 user calls this first; it does its work once.
void ensureExiv2();

}  // namespace vornel::bridge
