// The application's XMP readers on any bytes: the sidecar reader, the
// program's own packet reading, the in-place packet edit and its check, and
// the marks embedded in a photo file. Reading and writing must agree: a
// packet whose marks read takes any marks and reads back with them, and one
// that does not read is never written. A mark loses nothing else: the
// program's own reading of the rest is the same after it, and where the
// exiv2 library read the packet before, it reads every property but the
// marks as before.

#include <QByteArray>
#include <QString>

#include <exiv2/exiv2.hpp>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "files/xmp_metadata.h"
#include "files/xmp_packet.h"
#include "files/xmp_packet_edit.h"
#include "files/xmp_packet_reading.h"

namespace {

using vornel::library::CullFlag;
using vornel::library::PhotoCullState;

// Every property but the marks as exiv2 reads the packet; nothing when it
// refuses it. The library's namespace registry is the process's: it is
// emptied first, so that no earlier input changes this one's reading.
std::optional<std::map<std::string, std::string>> exiv2PropertiesBesideMarks(const QByteArray &packet) {
  try {
    Exiv2::XmpProperties::unregisterNs();
    Exiv2::XmpParser::terminate();
    Exiv2::XmpData data;
    if (Exiv2::XmpParser::decode(data, packet.toStdString()) != 0) return std::nullopt;
    std::map<std::string, std::string> properties;
    for (const Exiv2::Xmpdatum &datum : data)
      if (datum.key() != "Xmp.xmp.Rating" && datum.key() != "Xmp.xmp.Label")
        properties[datum.key()] = std::string(datum.typeName()) + " " + datum.toString();
    return properties;
  } catch (const std::exception &) {
    return std::nullopt;
  }
}

void checkMarked(const QByteArray &bytes, const PhotoCullState &wanted) {
  using namespace vornel::bridge::xmp;
  const auto read = packetMarks(bytes);
  const auto edited = packetWithMarks(bytes, wanted);
  if (edited.has_value() != read.has_value()) std::abort();
  if (!edited) return;
  if (packetMarks(*edited) != wanted) std::abort();
  const auto before = readPacketText(bytes);
  const auto after = readPacketText(*edited);
  if (!before || !after || after->besideMarks != before->besideMarks) std::abort();
  if (const auto otherBefore = exiv2PropertiesBesideMarks(bytes))
    if (exiv2PropertiesBesideMarks(*edited) != otherBefore) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace vornel::bridge::xmp;
  Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);

  const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  const PhotoCullState marks = packetMarks(bytes).value_or(PhotoCullState());
  (void)withBasicProperty(bytes, "Rating", QString::number(marks.rating));
  (void)withPaddingFor(bytes, bytes.size() - 8);
  const auto content = readPacketText(bytes);
  (void)labelToStore(CullFlag::pick, content ? content->label : std::nullopt);
  for (const PhotoCullState &wanted :
       {PhotoCullState(3, CullFlag::pick), PhotoCullState(), PhotoCullState(5, CullFlag::reject)})
    checkMarked(bytes, wanted);
  (void)withEmbeddedMarks(bytes, PhotoCullState(2, CullFlag::reject));
  return 0;
}
