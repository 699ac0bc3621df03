#include "files/xmp_metadata.h"

#include "files/exiv2_setup.h"
#include "files/xmp_container.h"
#include "files/xmp_packet.h"
#include "files/xmp_packet_edit.h"

#include <QFile>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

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

PhotoCullState cullStateOf(const Exiv2::XmpData &data) {
  const auto rating = textOf(data, ratingKey);
  return PhotoCullState(rating ? parseXmpInteger(*rating).value_or(0) : 0,
                        cullFlagFromLabel(textOf(data, labelKey).value_or(QString())));
}

// Every property but the marks, as the toolkit reads it, in a stable order.
std::vector<std::string> propertiesBesideMarks(const Exiv2::XmpData &data) {
  std::vector<std::string> properties;
  for (const Exiv2::Xmpdatum &datum : data) {
    if (datum.key() == ratingKey.key() || datum.key() == labelKey.key()) continue;
    properties.push_back(datum.key() + '\n' + datum.typeName() + '\n' + datum.toString());
  }
  std::sort(properties.begin(), properties.end());
  return properties;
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

// The file's packet with the marks set, at its old length where its padding
// allows. A packet without properties has nothing to keep, and exiv2 reads
// one it cannot parse as no XMP at all: writing a new packet in its place
// would lose whatever it held.
MarkBytes markedPacket(const QByteArray &packet, const PhotoCullState &cull) {
  const auto existing = packet.trimmed().isEmpty() ? std::make_optional(Exiv2::XmpData()) : decodePacket(packet);
  if (!existing) return MarkWriteFailure::unreadableMetadata;
  if (existing->empty()) return newPacket(cull);
  const auto edited = packetWithMarks(packet, cull);
  if (!edited) return MarkWriteFailure::unreadableMetadata;
  return withPaddingFor(*edited, packet.size());
}

// The marks as exiv2 reads a file (by its path, or its bytes), which is how
// other programs will read them; nothing when it cannot read the file's
// metadata.
template <typename... Source>
std::optional<PhotoCullState> cullStateRead(const Source &...source) {
  try {
    ensureExiv2();
    const auto image = Exiv2::ImageFactory::open(source...);
    image->readMetadata();
    return cullStateOf(image->xmpData());
  } catch (const std::exception &) {
    return std::nullopt;
  }
}

}  // namespace

PhotoCullState readEmbedded(const QString &photoPath) { return tryReadEmbedded(photoPath).value_or(PhotoCullState()); }

std::optional<PhotoCullState> tryReadEmbedded(const QString &photoPath) {
  return cullStateRead(QFile::encodeName(photoPath).toStdString());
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
    const auto before = decodePacket(packet);
    if (!before) return std::nullopt;
    auto edited = withBasicProperty(packet, "Rating", QString::number(cull.rating));
    if (const auto label = labelToStore(cull.flag, textOf(*before, labelKey)); label && edited)
      edited = withBasicProperty(*edited, "Label", *label);
    if (!edited) return std::nullopt;
    // The edit follows the text only as far as it needs to: the toolkit has
    // the last word on whether it changed nothing but the marks.
    const auto after = decodePacket(*edited);
    if (!after || cullStateOf(*after) != cull || propertiesBesideMarks(*after) != propertiesBesideMarks(*before))
      return std::nullopt;
    return edited;
  } catch (const std::exception &) {
    return std::nullopt;
  }
}

}  // namespace vornel::bridge::xmp
