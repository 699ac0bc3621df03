#include "files/png_xmp_chunk.h"

#include "files/png_chunks.h"
#include "files/xmp_packet_compression.h"
#include "metadata_rich_photos.h"

#include <gtest/gtest.h>

namespace vornel::bridge::png {
namespace {

using test::PngXmp;

// A PNG with `chunk` right after its header.
QByteArray pngWith(const QByteArray &chunk) {
  const QByteArray png = test::pngWithRichMetadata({}, PngXmp::none);
  const qsizetype afterHeader = 8 + 25;
  return png.first(afterHeader) + chunk + png.sliced(afterHeader);
}

QByteArray zlibStream(const QByteArray &text) { return qCompress(text).sliced(4); }

// Every compressed form unpacks a packet as large as the bound allows, and
// none a byte larger: what lies beyond is not unpacked at all.
TEST(PngXmpChunk, CompressedPacketsUnpackUpToTheBoundAndNoFurther) {
  const QByteArray largest = "<x:xmpmeta/>" + QByteArray(xmp::largestUnpackedPacket - 12, ' ');
  const QByteArray tooLarge = largest + ' ';
  struct Case {
    const char *name;
    QByteArray chunk;
    std::optional<QByteArray> packet;  // none: unreadable
  };
  const auto iTXt = [](const QByteArray &text) {
    return chunk("iTXt", QByteArray("XML:com.adobe.xmp\0\1\0\0\0", 22) + zlibStream(text));
  };
  const auto zTXt = [](const QByteArray &text) {
    return chunk("zTXt", QByteArray("XML:com.adobe.xmp\0\0", 19) + zlibStream(text));
  };
  const Case cases[] = {
      {"iTXt at the bound", iTXt(largest), largest},
      {"iTXt past the bound", iTXt(tooLarge), std::nullopt},
      {"zTXt at the bound", zTXt(largest), largest},
      {"zTXt past the bound", zTXt(tooLarge), std::nullopt},
      {"a stream cut short",
       chunk("iTXt", QByteArray("XML:com.adobe.xmp\0\1\0\0\0", 22) + zlibStream(largest).chopped(9)), std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(xmpPacket(pngWith(c.chunk)), c.packet ? MarkBytes(*c.packet) : MarkWriteFailure::unreadableMetadata);
  }
}

}  // namespace
}  // namespace vornel::bridge::png
