#include "files/webp_xmp_chunk.h"

#include <QList>
#include <QtEndian>

#include <optional>

namespace vornel::bridge::webp {

namespace {

constexpr QByteArrayView xmpType{"XMP "};
// ImageMagick has written the type with a NUL for its space, which readers
// pass over; the packet in it is the file's all the same.
constexpr QByteArrayView misspeltXmpType{"XMP\0", 4};
constexpr QByteArrayView extendedType{"VP8X"};
constexpr char xmpFlag = 0x04;
constexpr char alphaFlag = 0x10;
constexpr qsizetype riffHeader = 12;  // "RIFF", the size of what follows, "WEBP"

struct Chunk {
  QByteArrayView type;
  QByteArrayView data;
  qsizetype start = 0;
  qsizetype end = 0;  // past its pad byte
};

struct Layout {
  QList<Chunk> chunks;
  QList<Chunk> xmp;
  qsizetype riffEnd = 0;  // what follows belongs to no chunk and is copied as it is
};

std::optional<Layout> layoutOf(QByteArrayView file) {
  if (file.size() < riffHeader || !file.startsWith("RIFF") || file.sliced(8, 4) != "WEBP") return std::nullopt;
  const qsizetype riffSize = qFromLittleEndian<quint32>(file.data() + 4);
  if (riffSize < 4 || riffSize > file.size() - 8) return std::nullopt;
  Layout layout;
  layout.riffEnd = 8 + riffSize;
  for (qsizetype at = riffHeader; at < layout.riffEnd;) {
    if (layout.riffEnd - at < 8) return std::nullopt;
    const qsizetype size = qFromLittleEndian<quint32>(file.data() + at + 4);
    // Every chunk starts at an even offset: an odd one is followed by a pad byte.
    if (size + (size & 1) > layout.riffEnd - at - 8) return std::nullopt;
    const Chunk chunk{file.sliced(at, 4), file.sliced(at + 8, size), at, at + 8 + size + (size & 1)};
    layout.chunks.append(chunk);
    if (chunk.type == xmpType || chunk.type == misspeltXmpType) layout.xmp.append(chunk);
    at = chunk.end;
  }
  if (layout.chunks.isEmpty() || layout.xmp.size() > 1) return std::nullopt;
  return layout;
}

QByteArray riffChunk(QByteArrayView type, QByteArrayView data) {
  QByteArray bytes = type.toByteArray();
  bytes.resize(8);
  qToLittleEndian(quint32(data.size()), bytes.data() + 4);
  bytes.append(data);
  if (data.size() % 2) bytes.append('\0');
  return bytes;
}

// The extended header of a simple file (one lossy or lossless bitstream),
// sized from the bitstream's own header.
std::optional<QByteArray> extendedHeaderFor(const Chunk &bitstream) {
  const QByteArrayView data = bitstream.data;
  quint32 width = 0;
  quint32 height = 0;
  char flags = xmpFlag;
  if (bitstream.type == "VP8 " && data.size() >= 10 && data.sliced(3, 3) == "\x9d\x01\x2a") {
    width = (qFromLittleEndian<quint16>(data.data() + 6) & 0x3FFF);
    height = (qFromLittleEndian<quint16>(data.data() + 8) & 0x3FFF);
  } else if (bitstream.type == "VP8L" && data.size() >= 5 && uchar(data[0]) == 0x2F) {
    const quint32 bits = qFromLittleEndian<quint32>(data.data() + 1);
    width = (bits & 0x3FFF) + 1;
    height = ((bits >> 14) & 0x3FFF) + 1;
    if (bits & (1u << 28)) flags |= alphaFlag;
  }
  if (width == 0 || height == 0) return std::nullopt;
  QByteArray header(10, '\0');
  header[0] = flags;
  // Both less one, in 24 bits.
  for (int i = 0; i < 3; ++i) {
    header[4 + i] = char(((width - 1) >> (8 * i)) & 0xFF);
    header[7 + i] = char(((height - 1) >> (8 * i)) & 0xFF);
  }
  return riffChunk(extendedType, header);
}

}  // namespace

MarkBytes xmpPacket(QByteArrayView file) {
  const auto layout = layoutOf(file);
  if (!layout) return MarkWriteFailure::unreadableMetadata;
  if (layout->xmp.isEmpty()) return QByteArray();
  return layout->xmp.first().data.toByteArray();
}

MarkBytes withXmpPacket(QByteArrayView file, QByteArrayView packet) {
  const auto layout = layoutOf(file);
  if (!layout) return MarkWriteFailure::unreadableMetadata;
  const QByteArrayView chunks = file.sliced(riffHeader, layout->riffEnd - riffHeader);
  const QByteArray xmp = riffChunk(xmpType, packet);
  QByteArray body;
  if (layout->xmp.isEmpty()) {
    body.append(chunks).append(xmp);
  } else {
    const Chunk &old = layout->xmp.first();
    body.append(chunks.first(old.start - riffHeader)).append(xmp).append(chunks.sliced(old.end - riffHeader));
  }
  // Readers look for the packet only when the extended header, always the
  // first chunk, says there is one.
  const Chunk &first = layout->chunks.first();
  if (first.type == extendedType) {
    if (first.data.size() < 10) return MarkWriteFailure::unreadableMetadata;
    body[8] = char(body[8] | xmpFlag);
  } else {
    const auto extended = extendedHeaderFor(first);
    if (!extended) return MarkWriteFailure::unreadableMetadata;
    body.prepend(*extended);
  }
  if (body.size() + 4 > 0xFFFFFFFEll) return MarkWriteFailure::metadataTooLarge;
  QByteArray result("RIFF\0\0\0\0WEBP", riffHeader);
  qToLittleEndian(quint32(body.size() + 4), result.data() + 4);
  return result.append(body).append(file.sliced(layout->riffEnd));
}

}  // namespace vornel::bridge::webp
