#pragma once

#include "files/mark_write.h"
#include "photos/cull_change.h"
#include "photos/library_photo.h"
#include "photos/photo_cull_state.h"

#include <QString>

#include <optional>

namespace vornel::bridge {

// Ratings and pick/reject flags stored in XMP, where other photo software sees
// them: in a sidecar beside a RAW photo, inside every other photo file. Safe
// to call from any thread; writes to one file are serialised.
class XmpSidecarWriter {
 public:
  XmpSidecarWriter() = delete;

  // Never fails: anything unreadable reads as rating 0 and no flag.
  static library::PhotoCullState readCullState(const library::LibraryPhoto &photo);
  // The marks, or nothing when the photo or its sidecar cannot be read: a
  // readable photo without marks reads as unmarked.
  static std::optional<library::PhotoCullState> tryReadCullState(const library::LibraryPhoto &photo);

  // Stored, or why not: the change made to the marks the file holds, read
  // under its lock. A file whose metadata cannot be read is left alone.
  static MarkWrite write(const library::CullChange &change, const library::LibraryPhoto &photo);

  // Where a new sidecar for the photo goes: its name without the last
  // extension, then ".xmp", in the photo's folder.
  static QString sidecarPath(const QString &photoPath);
  // The file `write` stores the photo's marks in: a RAW photo's paired
  // sidecar (the one every reader uses, else where a new one goes), the
  // photo itself for any other.
  static QString marksFilePath(const library::LibraryPhoto &photo);

 private:
  static MarkWrite writeSidecar(const library::CullChange &change, const library::LibraryPhoto &photo);
  static MarkWrite writeEmbedded(const library::CullChange &change, const library::LibraryPhoto &photo);
};

}  // namespace vornel::bridge
