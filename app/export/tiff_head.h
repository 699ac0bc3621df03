#pragma once

// New metadata for a TIFF without moving its pixels through memory: a head
// is written before the whole file as it was. The head holds the metadata
// and a new first directory; the old directory's image entries are copied
// into it with their offsets shifted by the head's size, so they point into
// the unchanged file behind the head. The old header and directory stay
// behind as bytes no reader visits. For classic TIFFs holding one image, as
// exports do.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <functional>
#include <optional>

namespace vornel::exporting::TiffHead {

// One directory entry as stored: its value, or the offset of its value when
// that does not fit in four bytes, is kept as the file's raw bytes.
struct Entry {
  quint16 tag = 0;
  quint16 type = 0;
  quint32 count = 0;
  QByteArray field;  // four bytes, in the file's byte order
};

struct Directory {
  bool littleEndian = true;
  QList<Entry> entries;
  quint32 next = 0;
};

// The first directory of a classic TIFF; nothing when the bytes are none.
std::optional<Directory> firstDirectory(QByteArrayView file);

// The value of a one-number SHORT or LONG entry.
std::optional<quint32> number(const Directory &directory, quint16 tag);

// The head to write before `file`, whose first directory is `old`; the file
// then starts at the head's size, a multiple of 4096 so that its blocks can
// be shared. `exif` is a TIFF laid out from offset 0 in the file's byte order
// (as exiv2 encodes Exif for a JPEG); its first directory's entries, the
// entries of `old` for which `keep` holds, and the XMP packet and IPTC
// records, when not empty, make the new first directory. Nothing when `old`
// points outside `file`, holds sub-images or further directories, or `exif`
// is no TIFF of that byte order.
std::optional<QByteArray> head(QByteArrayView file, const Directory &old, const std::function<bool(quint16)> &keep,
                               QByteArrayView exif, QByteArrayView xmp, QByteArrayView iptc);

}  // namespace vornel::exporting::TiffHead
