#pragma once

#include <QByteArray>
#include <QList>

#include <ostream>

namespace vornel::test {

// One JPEG segment, PNG chunk or WebP chunk as a reader written apart from
// the program's finds it: `kind` is its marker (in hex) or chunk type, or
// "XMP" for the one that holds the XMP packet.
struct FilePart {
  QByteArray kind;
  QByteArray bytes;
  bool operator==(const FilePart &) const = default;
};

// Its kind, length and a digest of its bytes, for failure messages.
void PrintTo(const FilePart &part, std::ostream *out);

// A JPEG's segments up to the start of scan and everything from there on as
// one part ("image data"), a PNG's chunks after its signature, a WebP's
// chunks after its RIFF header. Fails the running test when the framing
// does not hold: lengths past the end, a wrong PNG CRC or RIFF size.
QList<FilePart> partsOf(const QByteArray &file);

// The same without the XMP part.
QList<FilePart> partsBesideXmp(const QByteArray &file);

// The packet in the file's XMP part (a PNG's iTXt, compressed or not);
// empty when the file has none. Fails the running test when it has more
// than one.
QByteArray xmpPacketOf(const QByteArray &file);

}  // namespace vornel::test
