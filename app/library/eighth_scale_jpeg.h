#pragma once

// A baseline JPEG decoded at one eighth of its size without libjpeg's
// decoder, giving exactly the pixels libjpeg-turbo gives at that scale.
// At 1/8 most components need only each block's DC value, yet libjpeg
// decodes every coefficient into blocks and walks its whole pipeline per
// block; passing over the AC codes with wide lookups takes a fraction of
// that time. Used for thumbnails and focus scores of large photos.

#include <QImage>

struct jpeg_decompress_struct;

namespace vornel::library::EighthScaleJpeg {

// `header` has read the stream's header from memory (jpeg_mem_src) up to
// its first scan and worked out the output size at scale 1/8 for RGB32 in
// native order (JCS_EXT_BGRA on little-endian) or, for one component,
// grey. The stream itself is read but libjpeg's state is left alone.
// Answers an RGB32 or Grayscale8 image of libjpeg's output size, or a null
// image when libjpeg should decode the stream instead: a layout taken
// nowhere else (progressive, arithmetic coding, CMYK, several scans,
// unusual sampling) or damage anywhere in the data it reads.
QImage decode(const jpeg_decompress_struct &header);

}  // namespace vornel::library::EighthScaleJpeg
