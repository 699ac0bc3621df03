#pragma once

// The chunk framing of PNG files: a big-endian length, a four-letter type,
// the data and a CRC-32 over type and data.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

namespace vornel::bridge::png {

inline constexpr QByteArrayView signature{"\x89PNG\r\n\x1a\n", 8};

struct Chunk {
  QByteArrayView type;
  QByteArrayView data;
  qsizetype start = 0;  // of its length field, in the file
  qsizetype end = 0;    // just past its CRC
};

// The chunks after the signature, up to and with IEND, or up to the last one
// that ends within the file when there is no IEND; nothing without the
// signature or when a chunk's length runs past the end of the file. CRCs are
// not checked.
std::optional<QList<Chunk>> chunksOf(QByteArrayView file);

// A whole chunk, CRC and all.
QByteArray chunk(QByteArrayView type, QByteArrayView data);

}  // namespace vornel::bridge::png
