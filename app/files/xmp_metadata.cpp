#include "files/xmp_metadata.h"

#include "files/exiv2_setup.h"
#include "files/regular_file.h"
#include "files/xmp_container.h"
#include "files/xmp_packet.h"
#include "files/xmp_packet_edit.h"
#include "files/xmp_packet_reading.h"

#include <QFile>

#include <exiv2/exiv2.hpp>

#include <memory>
#include <string>

namespace vornel::bridge::xmp {

using library::PhotoCullState;

namespace {

const Exiv2::XmpKey ratingKey("Xmp.xmp.Rating");
const Exiv2::XmpKey labelKey("Xmp.xmp.Label");

std::optional<QString> textOf(const Exiv2::XmpData &data, const Exiv2::XmpKey &key) {
  const auto found = data.findKey(key);
  if (found == data.end()) return std::nullopt;
  return QString::fromStdString(found->toString());
}

// The marks and every other property, as the toolkit reads them, in a stable
// order.
PacketContent contentOf(const Exiv2::XmpData &data) {
  PacketContent content{textOf(data, ratingKey), textOf(data, labelKey), {}};
  for (const Exiv2::Xmpdatum &datum : data) {
    if (datum.key() == ratingKey.key() || datum.key() == labelKey.key()) continue;
    content.besideMarks << QString::fromStdString(datum.key() + '\n' + datum.typeName() + '\n' + datum.toString());
  }
  content.besideMarks.sort();
  return content;
}

// Nothing when the toolkit fails on the packet (duplicate properties, XML
// that is not well-formed), or when it holds no RDF: the toolkit reads such
// text as an empty packet.
std::optional<Exiv2::XmpData> decodePacket(const QByteArray &packet) {
  if (!packet.contains("http://www.w3.org/1999/02/22-rdf-syntax-ns#")) return std::nullopt;
  ensureExiv2();
  Exiv2::XmpData data;
  if (Exiv2::XmpParser::decode(data, packet.toStdString()) != 0) return std::nullopt;
  return data;
}

// Why a file whose packet cannot be found is refused: a file of no format
// exiv2 knows is damaged or not what its name says, rather than of a format
// without XMP this program writes.
MarkWriteFailure withoutPacket(MarkWriteFailure failure, const QByteArray &photoBytes) {
  if (failure != MarkWriteFailure::unsupportedFormat) return failure;
  try {
    ensureExiv2();
    const int type = Exiv2::ImageFactory::getType(reinterpret_cast<const Exiv2::byte *>(photoBytes.constData()),
                                                  long(photoBytes.size()));
    if (type != Exiv2::ImageType::none) return failure;
  } catch (const std::exception &) {
    // Too short to tell: no image at all.
  }
  return MarkWriteFailure::unreadableMetadata;
}

// A packet of the marks alone, laid out as the toolkit writes one into a
// file, padding and all.
MarkBytes newPacket(const PhotoCullState &cull) {
  Exiv2::XmpData data;
  data[ratingKey.key()] = std::to_string(cull.rating);
  data[labelKey.key()] = rawValue(cull.flag).toStdString();
  std::string packet;
  if (Exiv2::XmpParser::encode(packet, data,
                               Exiv2::XmpParser::useCompactFormat | Exiv2::XmpParser::omitAllFormatting) != 0)
    return MarkWriteFailure::other;
  return QByteArray::fromStdString(packet);
}

std::optional<PacketContent> readByToolkit(const QByteArray &packet) {
  const auto data = decodePacket(packet);
  if (!data) return std::nullopt;
  return contentOf(*data);
}

// The packet with the marks set and every other byte as it was, checked by
// reading it before and after: nothing when the reading fails, or finds
// anything but the marks changed. The edit follows the text only as far as
// it needs to; the reading has the last word.
std::optional<QByteArray> packetEditedWithMarks(const QByteArray &packet, const PhotoCullState &cull,
                                                std::optional<PacketContent> (*read)(const QByteArray &)) {
  const auto before = read(packet);
  if (!before) return std::nullopt;
  auto edited = withBasicProperty(packet, "Rating", QString::number(cull.rating));
  if (const auto label = labelToStore(cull.flag, before->label); label && edited)
    edited = withBasicProperty(*edited, "Label", *label);
  if (!edited) return std::nullopt;
  const auto after = read(*edited);
  if (!after || after->cull() != cull || after->besideMarks != before->besideMarks) return std::nullopt;
  return edited;
}

// The file's packet with the marks set, at its old length where its padding
// allows. A packet without properties has nothing to keep. One the toolkit
// refuses is edited all the same when it is well-formed XML (a property
// given twice), checked by the program's own reading; one that is not stays
// as it is: exiv2 reads it as no XMP at all, and writing a new packet in its
// place would lose whatever it held.
MarkBytes markedPacket(const QByteArray &packet, const PhotoCullState &cull) {
  const auto existing = packet.trimmed().isEmpty() ? std::make_optional(Exiv2::XmpData()) : decodePacket(packet);
  if (existing && existing->empty()) return newPacket(cull);
  const auto edited = existing ? packetWithMarks(packet, cull) : packetEditedWithMarks(packet, cull, readPacketText);
  if (!edited) return MarkWriteFailure::unreadableMetadata;
  return withPaddingFor(*edited, packet.size());
}

// The marks as exiv2 reads a file (by its path, or its bytes), which is how
// other programs will read them; nothing when it cannot read the file's
// metadata. exiv2 reads a packet its toolkit refuses as no XMP at all: the
// marks such a packet holds are read by the program itself.
template <typename... Source>
std::optional<PhotoCullState> cullStateRead(const Source &...source) {
  try {
    ensureExiv2();
    const auto image = Exiv2::ImageFactory::open(source...);
    image->readMetadata();
    if (image->xmpData().empty() && !image->xmpPacket().empty()) {
      if (const auto content = readPacketText(QByteArray::fromStdString(image->xmpPacket()))) return content->cull();
    }
    return contentOf(image->xmpData()).cull();
  } catch (const std::exception &) {
    return std::nullopt;
  }
}

}  // namespace

PhotoCullState readEmbedded(const QString &photoPath) { return tryReadEmbedded(photoPath).value_or(PhotoCullState()); }

std::optional<PhotoCullState> tryReadEmbedded(const QString &photoPath) {
  QFile file;
  if (!openRegularFile(file, photoPath)) return std::nullopt;
  return cullStateRead(openedFilePath(file));
}

MarkBytes withEmbeddedMarks(const QByteArray &photoBytes, const PhotoCullState &cull) {
  try {
    const MarkBytes held = embeddedPacket(photoBytes);
    if (const auto *failure = std::get_if<MarkWriteFailure>(&held)) return withoutPacket(*failure, photoBytes);
    const MarkBytes marked = markedPacket(std::get<QByteArray>(held), cull);
    if (const auto *failure = std::get_if<MarkWriteFailure>(&marked)) return *failure;
    MarkBytes rewritten = withEmbeddedPacket(photoBytes, std::get<QByteArray>(marked));
    // The file must read back with the marks: when exiv2 finds no metadata
    // in it, or other marks than these, other programs will not find them.
    const auto *bytes = std::get_if<QByteArray>(&rewritten);
    if (bytes && cullStateRead(reinterpret_cast<const Exiv2::byte *>(bytes->constData()), long(bytes->size())) != cull)
      return MarkWriteFailure::unreadableMetadata;
    return rewritten;
  } catch (const std::exception &) {
    return MarkWriteFailure::other;
  }
}

std::optional<QByteArray> packetWithMarks(const QByteArray &packet, const PhotoCullState &cull) {
  try {
    return packetEditedWithMarks(packet, cull, readByToolkit);
  } catch (const std::exception &) {
    return std::nullopt;
  }
}

std::optional<PhotoCullState> packetMarks(const QByteArray &packet) {
  try {
    const auto content = readByToolkit(packet);
    if (!content) return std::nullopt;
    // Writing back what the packet holds edits it as any later mark will.
    const PhotoCullState marks = content->cull();
    if (!packetEditedWithMarks(packet, marks, readByToolkit)) return std::nullopt;
    return marks;
  } catch (const std::exception &) {
    return std::nullopt;
  }
}

}  // namespace vornel::bridge::xmp
