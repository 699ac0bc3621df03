#pragma once

#include "files/file_contents.h"

#include <QString>

namespace vornel::bridge {

// Changes an existing photo file's bytes in one step under its lock
// (changeFileAtomically), so a crash or a full disk leaves either the old
// photo or the new one, never a part of either, and a second writer of the
// photo makes its bytes from the first one's. The photo keeps its owner,
// group, permissions, extended attributes and access list as
// saveFileAtomically keeps them, and its access and modification times: the
// bytes change for its metadata only. `change` gets the photo, or nothing
// where there is none. On failure errno tells why.
bool changePhotoFile(const QString &photoPath, const FileChange &change);

}  // namespace vornel::bridge
