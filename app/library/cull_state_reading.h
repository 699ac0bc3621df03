#pragma once

#include "photos/library_photo.h"
#include "photos/photo_cull_state.h"

#include <QStringList>

#include <optional>

namespace vornel::library {

// The photo's marks from its XMP (the sidecar beside a RAW photo, the
// embedded metadata of any other), read from disk only when the file that
// holds them changed in size or modification time since the last read of
// this photo: after a rating write one file is read again, not the library.
// Safe on several threads at once; a file is read by one of them at a time,
// the others waiting for its marks rather than reading it again. Nothing when the photo's marks cannot be
// read (its sidecar or its metadata is unreadable, or the writer would
// refuse it).
std::optional<PhotoCullState> readCullStateCached(const LibraryPhoto &photo);

// Drops what was read for the photo, once its marks were written: a write
// keeps the photo file's modification time, and often its size. The same
// goes for every other photo read whose marks are in the same file under
// another name (a hard link); answers their ids, whose marks changed too.
QStringList forgetCachedCullState(const QString &photoId);

// The ids of the other photos read whose marks are in the same file as the
// photo's, under other names (hard links), as they were last read. Looks at
// no file: for the GUI thread, to show a mark on every name of its file.
QStringList otherNamesOfMarksFile(const QString &photoId);

}  // namespace vornel::library
