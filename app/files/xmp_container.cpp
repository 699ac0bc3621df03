/*
 * Chooses the JPEG, PNG or WebP code by a file's leading bytes and passes the call on. Reading and
 * writing both choose through containerOf, so they agree on a file's format.
 */
#include "files/xmp_container.h"

#include "files/jpeg_xmp_segment.h"
#include "files/png_chunks.h"
#include "files/png_xmp_chunk.h"
#include "files/webp_xmp_chunk.h"

#include <optional>

namespace vornel::bridge::xmp {

namespace {

struct Container {
  MarkBytes (*packet)(QByteArrayView file);
  MarkBytes (*withPacket)(QByteArrayView file, QByteArrayView packet);
};

// By the file's first bytes, whatever its name says.
std::optional<Container> containerOf(QByteArrayView file) {
  if (file.startsWith("\xFF\xD8\xFF")) return Container{jpeg::xmpPacket, jpeg::withXmpPacket};
  if (file.startsWith(png::signature)) return Container{png::xmpPacket, png::withXmpPacket};
  // "RIFF" alone also opens WAV and AVI files, so the form type at offset 8 decides. The size is
  // tested first because sliced(8, 4) needs all 12 bytes to be there.
  if (file.size() >= 12 && file.startsWith("RIFF") && file.sliced(8, 4) == "WEBP")
    return Container{webp::xmpPacket, webp::withXmpPacket};
  return std::nullopt;
}

}  // namespace

MarkBytes embeddedPacket(QByteArrayView file) {
  const auto container = containerOf(file);
  if (!container) return MarkWriteFailure::unsupportedFormat;
  return container->packet(file);
}

MarkBytes withEmbeddedPacket(QByteArrayView file, QByteArrayView packet) {
  const auto container = containerOf(file);
  if (!container) return MarkWriteFailure::unsupportedFormat;
  return container->withPacket(file, packet);
}

}  // namespace vornel::bridge::xmp
