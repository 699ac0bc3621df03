// The application's XMP readers on any bytes: the sidecar reader, the
// program's own packet reading, the in-place packet edit and its check, and
// the marks embedded in a photo file. Reading and writing must agree: a
// packet whose marks read takes any marks and reads back with them, and one
// that does not read is never written. A mark loses nothing else: the
// program's own reading of the rest is the same after it, and where the
// exiv2 library read the packet before, it reads the marks as written and
// every other property as before. In a photo file, the bytes outside the
// packet stay as they were, but for the lengths of its framing and the
// checksum that follows it.

#include <QByteArray>
#include <QString>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "files/xmp_container.h"
#include "files/xmp_metadata.h"
#include "files/xmp_packet.h"
#include "files/xmp_packet_edit.h"
#include "files/xmp_packet_reading.h"

namespace {

using vornel::library::CullFlag;
using vornel::library::PhotoCullState;

using Properties = std::map<std::string, std::string>;

// Every property as exiv2 reads the packet, by key: its value; nothing when
// it refuses it. The library's namespace registry is the process's: it is
// emptied first, so that no earlier input changes this one's reading.
std::optional<Properties> exiv2Properties(const QByteArray &packet) {
  try {
    Exiv2::XmpProperties::unregisterNs();
    Exiv2::XmpParser::terminate();
    Exiv2::XmpData data;
    if (Exiv2::XmpParser::decode(data, packet.toStdString()) != 0) return std::nullopt;
    Properties properties;
    for (const Exiv2::Xmpdatum &datum : data) properties[datum.key()] = datum.toString();
    return properties;
  } catch (const std::exception &) {
    return std::nullopt;
  }
}

// The packet exiv2 finds in a file; nothing when it cannot read the file.
std::optional<QByteArray> exiv2FilePacket(const QByteArray &file) {
  try {
    const auto image =
        Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(file.constData()), long(file.size()));
    image->readMetadata();
    return QByteArray::fromStdString(image->xmpPacket());
  } catch (const std::exception &) {
    return std::nullopt;
  }
}

PhotoCullState marksOf(const Properties &properties) {
  using namespace vornel::bridge::xmp;
  const auto rating = properties.find("Xmp.xmp.Rating");
  const auto label = properties.find("Xmp.xmp.Label");
  return PhotoCullState(
      rating == properties.end() ? 0 : starsOfRating(QString::fromStdString(rating->second)),
      cullFlagFromLabel(label == properties.end() ? QString() : QString::fromStdString(label->second)));
}

Properties withoutMarks(Properties properties) {
  properties.erase("Xmp.xmp.Rating");
  properties.erase("Xmp.xmp.Label");
  return properties;
}

// Where exiv2 read the packet before, it reads the one written with the
// marks asked for and every other property as before.
void checkExiv2Reading(const std::optional<Properties> &propertiesBefore, const QByteArray &after,
                       const PhotoCullState &wanted) {
  if (!propertiesBefore) return;
  const auto propertiesAfter = exiv2Properties(after);
  if (!propertiesAfter || marksOf(*propertiesAfter) != wanted ||
      withoutMarks(*propertiesAfter) != withoutMarks(*propertiesBefore))
    std::abort();
}

// What the packet reads as before any mark: its marks, as the reader judges
// them, and its text; read once for every mark that is tried.
struct Before {
  std::optional<PhotoCullState> marks;
  std::optional<vornel::bridge::xmp::PacketContent> content;
  std::optional<Properties> exiv2;
};

void checkMarked(const QByteArray &bytes, const Before &before, const PhotoCullState &wanted) {
  using namespace vornel::bridge::xmp;
  const auto edited = packetWithMarks(bytes, wanted);
  if (edited.has_value() != before.marks.has_value()) std::abort();
  if (!edited) return;
  if (packetMarks(*edited) != wanted) std::abort();
  const auto after = readPacketText(*edited);
  if (!before.content || !after || after->besideMarks != before.content->besideMarks) std::abort();
  checkExiv2Reading(before.exiv2, *edited, wanted);
}

// The number of bytes in which two texts of one length differ.
qsizetype differingBytes(QByteArrayView a, QByteArrayView b) {
  qsizetype count = 0;
  for (qsizetype i = 0; i < a.size(); ++i) count += a[i] != b[i] ? 1 : 0;
  return count;
}

// A file's packet is replaced where it stood: before it, no more than the
// lengths of its framing change (a JPEG segment's, a PNG chunk's, a WebP
// chunk's and its RIFF file's: eight bytes at most); after it, no more than
// what a chunk's checksum or pad byte takes. A packet the file holds
// compressed is not looked for.
void checkBytesOutsidePacket(const QByteArray &file, const QByteArray &packet, const QByteArray &marked,
                             const QByteArray &markedPacket) {
  if (packet.trimmed().isEmpty()) return;
  qsizetype at = file.indexOf(packet);
  if (at < 0) return;
  // The first place where the packet stood and the marked one stands.
  while (at >= 0 && !QByteArrayView(marked).sliced(std::min(at, marked.size())).startsWith(markedPacket))
    at = file.indexOf(packet, at + 1);
  if (at < 0) std::abort();
  constexpr qsizetype framingLengths = 8;
  constexpr qsizetype checksumOrPad = 4;
  if (differingBytes(QByteArrayView(file).first(at), QByteArrayView(marked).first(at)) > framingLengths) std::abort();
  const QByteArrayView after = QByteArrayView(file).sliced(at + packet.size());
  const QByteArrayView markedAfter = QByteArrayView(marked).sliced(at + markedPacket.size());
  const qsizetype kept = std::min(after.size(), markedAfter.size()) - checksumOrPad;
  if (kept > 0 && after.last(kept) != markedAfter.last(kept)) std::abort();
  if (std::abs(after.size() - markedAfter.size()) > 1) std::abort();
}

// The marks go into a photo file and read there as written, in exiv2 as in
// this program, with everything outside the packet as it was.
void checkEmbedded(const QByteArray &file, const PhotoCullState &wanted) {
  using namespace vornel::bridge::xmp;
  const auto marked = withEmbeddedMarks(file, wanted);
  const auto *bytes = std::get_if<QByteArray>(&marked);
  if (!bytes || *bytes == file) return;
  const auto packet = embeddedPacket(file);
  const auto markedPacket = embeddedPacket(*bytes);
  if (!std::holds_alternative<QByteArray>(packet) || !std::holds_alternative<QByteArray>(markedPacket)) std::abort();
  const QByteArray &newPacket = std::get<QByteArray>(markedPacket);
  if (packetMarks(newPacket) != wanted) std::abort();
  checkBytesOutsidePacket(file, std::get<QByteArray>(packet), *bytes, newPacket);
  const auto exiv2Before = exiv2FilePacket(file);
  const auto exiv2After = exiv2FilePacket(*bytes);
  if (!exiv2After) std::abort();
  if (exiv2Before) checkExiv2Reading(exiv2Properties(*exiv2Before), *exiv2After, wanted);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace vornel::bridge::xmp;
  Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);

  const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  const Before before{packetMarks(bytes), readPacketText(bytes), exiv2Properties(bytes)};
  (void)withBasicProperty(bytes, "Rating", QString::number(before.marks.value_or(PhotoCullState()).rating));
  (void)withPaddingFor(bytes, bytes.size() - 8);
  (void)labelToStore(CullFlag::pick, before.content ? before.content->label : std::nullopt);
  for (const PhotoCullState &wanted :
       {PhotoCullState(3, CullFlag::pick), PhotoCullState(), PhotoCullState(5, CullFlag::reject)})
    checkMarked(bytes, before, wanted);
  checkEmbedded(bytes, PhotoCullState(2, CullFlag::reject));
  return 0;
}
