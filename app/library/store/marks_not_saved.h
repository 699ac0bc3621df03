#pragma once

#include "library/store/cull_writer.h"

#include <QList>
#include <QString>

namespace vornel::library {

// What the user is told of marks their photos' files refused, out of the
// `photos` marked together: one photo's refusal says why, several say how
// many, e.g. "Couldn’t save metadata for 3 of 12 photos".
QString marksNotSavedMessage(const QList<FailedMark> &failed, qsizetype photos);

}  // namespace vornel::library
