#include "files/xmp_packet_compression.h"

#include <zlib.h>

namespace vornel::bridge::xmp {

std::optional<QByteArray> inflatedPacket(QByteArrayView stream) {
  if (stream.isEmpty()) return QByteArray();
  z_stream inflation{};
  if (inflateInit(&inflation) != Z_OK) return std::nullopt;
  // zlib only reads its input, whatever the pointer's type says.
  inflation.next_in = const_cast<Bytef *>(reinterpret_cast<const Bytef *>(stream.data()));
  // A PNG chunk holds less than 2 GB: its length fits zlib's count.
  inflation.avail_in = uInt(stream.size());
  // Room for one byte past the bound tells a packet that exceeds it, without
  // unpacking the rest.
  QByteArray text;
  int status = Z_OK;
  while (status == Z_OK && text.size() <= largestUnpackedPacket) {
    const qsizetype unpacked = text.size();
    text.resize(qMin(unpacked + qMax(unpacked, qsizetype(64 * 1024)), largestUnpackedPacket + 1));
    inflation.next_out = reinterpret_cast<Bytef *>(text.data() + unpacked);
    inflation.avail_out = uInt(text.size() - unpacked);
    status = inflate(&inflation, Z_NO_FLUSH);
    text.resize(text.size() - qsizetype(inflation.avail_out));
  }
  inflateEnd(&inflation);
  if (status != Z_STREAM_END || text.size() > largestUnpackedPacket) return std::nullopt;
  return text;
}

std::optional<QByteArray> deflatedPacket(QByteArrayView packet) {
  uLongf size = compressBound(uLong(packet.size()));
  QByteArray stream(qsizetype(size), Qt::Uninitialized);
  if (compress2(reinterpret_cast<Bytef *>(stream.data()), &size, reinterpret_cast<const Bytef *>(packet.data()),
                uLong(packet.size()), Z_BEST_COMPRESSION) != Z_OK)
    return std::nullopt;
  stream.resize(qsizetype(size));
  return stream;
}

}  // namespace vornel::bridge::xmp
