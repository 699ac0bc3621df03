#pragma once

#include "photos/library_photo.h"
#include "photos/photo_cull_state.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace vornel::library {

// What a read of a photo's marks found: its marks, or nothing where they
// cannot be shown, and then why.
struct MarksRead {
  std::optional<PhotoCullState> marks;
  // Where there are no marks because a rewrite in place of the file that
  // holds them was cut short: the writer's refusal of it, else 0.
  int cutShort = 0;
  friend bool operator==(const MarksRead &, const MarksRead &) = default;
};

// Why the file that holds a photo's marks may not be read now
// (bridge::cutShortRewriteOf): 0, or the writer's refusal of a rewrite in
// place of it cut short.
using CutShortCheck = std::function<int(const QString &marksFile)>;

// The photo's marks from its XMP (the sidecar beside a RAW photo, the
// embedded metadata of any other), read from disk only when the file that
// holds them changed in size, modification time or status change time since
// the last read of this photo: after a rating write one file is read again,
// not the library. Safe on several threads at once; a file is read by one of
// them at a time, the others waiting for its marks rather than reading it
// again. Nothing when the photo's marks cannot be read: its sidecar or its
// metadata is unreadable, or `cutShort` (the writer's own check when empty)
// says a rewrite in place of the file that holds them was cut short and is
// not put right, and then nothing is read from its torn bytes. The writer's
// check is handed the status the read takes; a file it found without a
// mark, and that stays so while its status does (bridge::CutShortLook), is
// not asked again until its size, modification time or status change time
// moves, as a mark set or taken off moves the last. Any other check is asked
// on every read. May read the whole file: off the GUI thread.
MarksRead readMarks(const LibraryPhoto &photo, const CutShortCheck &cutShort = {});

// Drops what was read for the photo, once its marks were written: a write
// keeps the photo file's modification time, and often its size. The same
// goes for every other photo read whose marks are in the same file under
// another name (a hard link), or, where the file system numbers each name of
// a file apart (FUSE), may be: every one read on its device whose file has
// other names. Answers their ids, whose marks may have changed too, to be
// read again.
QStringList forgetCachedCullState(const QString &photoId);

// The ids of the other photos read whose marks are surely in the same file
// as the photo's, under other names (hard links), as they were last read:
// none where the file system numbers names apart. Looks at no file: for the
// GUI thread, to show a mark on every name of its file.
QStringList otherNamesOfMarksFile(const QString &photoId);

}  // namespace vornel::library
