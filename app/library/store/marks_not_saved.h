#pragma once

#include "library/store/cull_writer.h"

#include <QList>
#include <QString>

namespace vornel::library {

// What the user is told of marks their photos' files refused, out of the
// `photos` marked together: one photo's refusal says why, several say how
// many and why, the photos gathered by reason, e.g. "Couldn’t save metadata
// for 3 of 12 photos — 2 photos: their XMP sidecars can’t be read, so they
// were left unchanged; b.jpg: no space left on its disk".
QString marksNotSavedMessage(const QList<FailedMark> &failed, qsizetype photos);

}  // namespace vornel::library
