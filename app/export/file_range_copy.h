#pragma once

// Copies part of one open file into another inside the kernel: exported
// files run to hundreds of megabytes, and their pixels never need to pass
// through this process to get new metadata.

#include <QtGlobal>

namespace vornel::exporting {

// Writes `length` bytes of `sourceFd` from `sourceOffset` into `targetFd` at
// `targetOffset`, leaving both descriptors' positions as they were. False
// when the bytes could not all be read or written.
bool copyFileRange(int sourceFd, qint64 sourceOffset, int targetFd, qint64 targetOffset, qint64 length);

}  // namespace vornel::exporting
