#include "files/jpeg_xmp_segment.h"

#include "files/jpeg_multi_picture_index.h"

#include <QList>
#include <QtEndian>

#include <optional>

namespace vornel::bridge::jpeg {

namespace {

constexpr QByteArrayView xmpNamespace{"http://ns.adobe.com/xap/1.0/\0", 29};
constexpr QByteArrayView exifHeader{"Exif\0", 5};
constexpr QByteArrayView multiPictureHeader{"MPF\0", 4};
static_assert(largestXmpPacket == 0xFFFF - 2 - xmpNamespace.size());

constexpr uchar app0 = 0xE0;
constexpr uchar app1 = 0xE1;
constexpr uchar app2 = 0xE2;
constexpr uchar startOfScan = 0xDA;

// [start, end) of one segment, its marker included.
struct Span {
  qsizetype start = 0;
  qsizetype end = 0;
};

struct Layout {
  QList<Span> xmp;
  // The multi-picture index of a file that carries more images after this
  // one (a preview, a depth or gain map) finds them by offsets from its own
  // place: nothing between it and them may change length.
  std::optional<qsizetype> multiPictureAt;
  // Where a new XMP segment goes: after the JFIF and Exif segments the file
  // starts with, the order readers expect.
  qsizetype newXmpAt = 2;
};

bool isStandalone(uchar marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7); }

// The segments up to the start of the image data; everything from there on
// is copied unread.
std::optional<Layout> layoutOf(QByteArrayView jpeg) {
  if (jpeg.size() < 4 || uchar(jpeg[0]) != 0xFF || uchar(jpeg[1]) != 0xD8) return std::nullopt;
  Layout layout;
  bool leading = true;
  qsizetype at = 2;
  for (;;) {
    if (at + 1 >= jpeg.size() || uchar(jpeg[at]) != 0xFF) return std::nullopt;
    // A marker may be preceded by fill bytes.
    while (at + 2 < jpeg.size() && uchar(jpeg[at + 1]) == 0xFF) ++at;
    const uchar marker = uchar(jpeg[at + 1]);
    if (marker == startOfScan) return layout;
    if (isStandalone(marker)) {
      at += 2;
      leading = false;
      continue;
    }
    if (marker == 0x00 || marker == 0xFF || marker == 0xD8 || marker == 0xD9 || at + 4 > jpeg.size())
      return std::nullopt;
    const qsizetype length = qFromBigEndian<quint16>(jpeg.data() + at + 2);
    if (length < 2 || length > jpeg.size() - at - 2) return std::nullopt;
    const Span segment{at, at + 2 + length};
    const QByteArrayView body = jpeg.sliced(at + 4, length - 2);
    if (marker == app1 && body.startsWith(xmpNamespace)) layout.xmp.append(segment);
    if (marker == app2 && body.startsWith(multiPictureHeader) && !layout.multiPictureAt)
      layout.multiPictureAt = segment.start;
    leading = leading && (marker == app0 || (marker == app1 && body.startsWith(exifHeader)));
    if (leading) layout.newXmpAt = segment.end;
    at = segment.end;
  }
}

}  // namespace

MarkBytes xmpPacket(QByteArrayView jpeg) {
  const auto layout = layoutOf(jpeg);
  if (!layout || layout->xmp.size() > 1) return MarkWriteFailure::unreadableMetadata;
  if (layout->xmp.isEmpty()) return QByteArray();
  const Span segment = layout->xmp.first();
  const qsizetype packetStart = segment.start + 4 + xmpNamespace.size();
  return jpeg.sliced(packetStart, segment.end - packetStart).toByteArray();
}

MarkBytes withXmpPacket(QByteArrayView jpeg, QByteArrayView packet) {
  const auto layout = layoutOf(jpeg);
  if (!layout || layout->xmp.size() > 1) return MarkWriteFailure::unreadableMetadata;
  if (packet.size() > largestXmpPacket) return MarkWriteFailure::metadataTooLarge;
  const Span replaced = layout->xmp.isEmpty() ? Span{layout->newXmpAt, layout->newXmpAt} : layout->xmp.first();
  const qsizetype oldLength = replaced.end - replaced.start;
  const qsizetype newLength = 4 + xmpNamespace.size() + packet.size();
  const qsizetype change = newLength - oldLength;
  // Where the multi-picture index is when this change moves it; -1 when it
  // does not.
  const qsizetype index = change != 0 ? layout->multiPictureAt.value_or(-1) : -1;
  if (index >= 0 && index < replaced.start) return MarkWriteFailure::metadataTooLarge;

  QByteArray segment(4, '\0');
  segment[0] = char(0xFF);
  segment[1] = char(app1);
  qToBigEndian(quint16(newLength - 2), segment.data() + 2);
  segment.append(xmpNamespace).append(packet);

  QByteArray file;
  file.reserve(jpeg.size() - oldLength + newLength);
  file.append(jpeg.first(replaced.start)).append(segment).append(jpeg.sliced(replaced.end));
  // The index moved with the segment; the first image it records is now
  // longer or shorter by as much.
  if (index >= 0) changeFirstImageSize(file, index + change, change);
  return file;
}

}  // namespace vornel::bridge::jpeg
