#pragma once

#include <QByteArrayView>
#include <QString>

namespace vornel::bridge {

// Replaces an existing photo file's bytes in one step (saveFileAtomically),
// so a crash or a full disk leaves either the old photo or the new one, never
// a part of either. The photo keeps its owner, group, permissions, extended
// attributes and access list as saveFileAtomically keeps them, and its
// access and modification times: the bytes change for its metadata only. On failure
// errno tells why.
bool replacePhotoFile(const QString &photoPath, QByteArrayView bytes);

}  // namespace vornel::bridge
