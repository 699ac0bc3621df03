// The application's XMP readers on any bytes: the sidecar attribute reader,
// the in-place packet edit with and without the toolkit's check, and the
// marks embedded in a photo file.

#include <QByteArray>
#include <QString>

#include <cstdint>

#include "files/xmp_metadata.h"
#include "files/xmp_packet.h"
#include "files/xmp_packet_edit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace vornel::bridge::xmp;
  using vornel::library::CullFlag;
  using vornel::library::PhotoCullState;

  const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  const QString text = QString::fromUtf8(bytes);
  const PhotoCullState marks = cullStateFromAttributes(text);
  (void)withBasicProperty(bytes, "Rating", QString::number(marks.rating));
  (void)labelToStore(CullFlag::pick, firstAttributeValue(text, labelAttribute));
  (void)packetWithMarks(bytes, PhotoCullState(3, CullFlag::pick));
  (void)withEmbeddedMarks(bytes, PhotoCullState(2, CullFlag::reject));
  return 0;
}
