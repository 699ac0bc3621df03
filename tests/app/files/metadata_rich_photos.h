#pragma once

// Photo files carrying metadata of every kind a camera, a photo agency or
// another program leaves, some of it in forms a metadata library rewrites
// when it saves the file (IPTC times of six digits, text chunks it would
// compress, Exif with bytes after its directories), so that a change
// anywhere but the XMP shows.

#include <QByteArray>
#include <QByteArrayView>

namespace vornel::test {

// A JPEG with JFIF, Exif, `packet` in its XMP segment (none when empty), an
// IPTC block among Photoshop's resources with a matching IPTC digest and a
// resolution resource (its TimeCreated and DigitizationTime "154444"), an
// ICC profile, extended XMP, a comment, and the image data.
QByteArray jpegWithRichMetadata(const QByteArray &packet);

// How a PNG holds its XMP.
enum class PngXmp {
  none,
  iTXt,            // the standard chunk, uncompressed
  compressedITXt,  // the standard chunk, its text compressed (zlib's best)
  rawProfile,      // the older compressed "Raw profile type xmp" text chunk
};

// A PNG with an ICC profile, Exif (eXIf), IPTC and Exif as uncompressed
// "Raw profile" text chunks, a comment, `packet` in the form given, and the
// image data.
QByteArray pngWithRichMetadata(const QByteArray &packet, PngXmp form);

// An extended WebP with an ICC profile, Exif with bytes after its
// directories, `packet` in its XMP chunk (none when empty), and a chunk of
// another program's after it. The header flags the XMP chunk when its type
// is the proper one.
QByteArray webpWithRichMetadata(const QByteArray &packet, QByteArrayView xmpType = "XMP ");

// A simple WebP (one lossy or lossless bitstream chunk) of `width` ×
// `height`.
QByteArray simpleWebp(bool lossy, int width, int height);

}  // namespace vornel::test
