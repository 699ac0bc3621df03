#pragma once

#include <QByteArrayView>
#include <QString>

namespace vornel::bridge {

// Replaces a photo file's bytes in one step. The new bytes go to a hidden
// temporary file beside the photo (".", the photo's name, a unique part,
// ".tmp"), are flushed to disk and only then renamed over the photo, so a
// crash or a full disk leaves either the old photo or the new one, never a
// part of either. The photo keeps its permissions and its access and
// modification times: the bytes change for its metadata only.
bool replacePhotoFile(const QString &photoPath, QByteArrayView bytes);

}  // namespace vornel::bridge
