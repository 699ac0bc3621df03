#pragma once

// The multi-picture index of a JPEG that carries more images after its
// first (a preview, a depth or gain map): an APP2 segment "MPF" holding a
// TIFF-style directory whose MP entries give each image's size and its
// offset from the index's own header. The first image's entry records its
// size from its start of image marker to its end of image marker.

#include <QByteArray>

namespace vornel::bridge::jpeg {

// Changes by `change` bytes the first image's size as the index recorded in
// `file` at `indexAt` (its segment's marker) holds it. The later images'
// offsets count from the index's header, which moves with them, so they stay
// as they are. An index that cannot be followed is left as it is: readers
// can find nothing through it either way.
void changeFirstImageSize(QByteArray &file, qsizetype indexAt, qsizetype change);

}  // namespace vornel::bridge::jpeg
