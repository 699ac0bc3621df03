// The application's XMP readers on any bytes: the sidecar reader, the
// program's own packet reading, the in-place packet edit and its check, and
// the marks embedded in a photo file. Reading and writing must agree: a
// packet whose marks read takes any marks and reads back with them, and one
// that does not read is never written.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

#include "files/xmp_metadata.h"
#include "files/xmp_packet.h"
#include "files/xmp_packet_edit.h"
#include "files/xmp_packet_reading.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace vornel::bridge::xmp;
  using vornel::library::CullFlag;
  using vornel::library::PhotoCullState;

  const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  const PhotoCullState marks = packetMarks(bytes).value_or(PhotoCullState());
  (void)withBasicProperty(bytes, "Rating", QString::number(marks.rating));
  const auto content = readPacketText(bytes);
  (void)labelToStore(CullFlag::pick, content ? content->label : std::nullopt);
  const auto read = packetMarks(bytes);
  for (const PhotoCullState &wanted :
       {PhotoCullState(3, CullFlag::pick), PhotoCullState(), PhotoCullState(5, CullFlag::reject)}) {
    const auto edited = packetWithMarks(bytes, wanted);
    if (edited.has_value() != read.has_value()) std::abort();
    if (edited && packetMarks(*edited) != wanted) std::abort();
  }
  (void)withEmbeddedMarks(bytes, PhotoCullState(2, CullFlag::reject));
  return 0;
}
