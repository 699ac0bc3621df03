#include "files/xmp_metadata.h"

#include "files/exiv2_setup.h"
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

// The packet as the file holds it. The changeable overload of xmpPacket()
// would hand back the toolkit's re-serialisation of what it parsed, and
// TIFF-based files keep theirs in a tag of their own.
QByteArray rawPacketOf(const Exiv2::Image &image) {
  if (!image.xmpPacket().empty()) return QByteArray::fromStdString(image.xmpPacket());
  const auto tag = image.exifData().findKey(Exiv2::ExifKey("Exif.Image.XMLPacket"));
  if (tag == image.exifData().end()) return {};
  QByteArray bytes(int(tag->size()), '\0');
  tag->copy(reinterpret_cast<Exiv2::byte *>(bytes.data()), Exiv2::invalidByteOrder);
  return bytes;
}

// A file exiv2 does not recognise at all is damaged or not what its name
// says, rather than of a format without XMP.
bool isUnwritableFormat(const Exiv2::AnyError &error) {
  switch (error.code()) {
    case Exiv2::kerUnsupportedImageType:
    case Exiv2::kerWritingImageFormatUnsupported:
    case Exiv2::kerInvalidSettingForImage: return true;
    default: return false;
  }
}

void setCullState(Exiv2::XmpData &data, const PhotoCullState &cull) {
  data[ratingKey.key()] = std::to_string(cull.rating);
  if (const auto label = labelToStore(cull.flag, textOf(data, labelKey))) data[labelKey.key()] = label->toStdString();
}

}  // namespace

PhotoCullState readEmbedded(const QString &photoPath) { return tryReadEmbedded(photoPath).value_or(PhotoCullState()); }

std::optional<PhotoCullState> tryReadEmbedded(const QString &photoPath) {
  try {
    ensureExiv2();
    const auto image = Exiv2::ImageFactory::open(QFile::encodeName(photoPath).toStdString());
    image->readMetadata();
    return cullStateOf(image->xmpData());
  } catch (const std::exception &) {
    return std::nullopt;
  }
}

std::variant<QByteArray, MarkWriteFailure> withEmbeddedMarks(const QByteArray &photoBytes, const PhotoCullState &cull) {
  std::unique_ptr<Exiv2::Image> image;
  try {
    ensureExiv2();
    image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(photoBytes.constData()),
                                      static_cast<long>(photoBytes.size()));
    // exiv2 reads HEIF containers but cannot write them.
    if (image->imageType() == Exiv2::ImageType::bmff) return MarkWriteFailure::unsupportedFormat;
    image->readMetadata();
  } catch (const Exiv2::AnyError &error) {
    return isUnwritableFormat(error) ? MarkWriteFailure::unsupportedFormat : MarkWriteFailure::unreadableMetadata;
  } catch (const std::exception &) {
    return MarkWriteFailure::unreadableMetadata;
  }
  try {
    const QByteArray packet = rawPacketOf(*image);
    const auto existing = packet.trimmed().isEmpty() ? std::make_optional(Exiv2::XmpData()) : decodePacket(packet);
    // exiv2 reads a packet it cannot parse as no XMP at all and would write
    // a new one in its place, losing whatever the file held.
    if (!existing) return MarkWriteFailure::unreadableMetadata;
    if (existing->empty()) {
      setCullState(image->xmpData(), cull);
    } else {
      const auto edited = packetWithMarks(packet, cull);
      if (!edited) return MarkWriteFailure::unreadableMetadata;
      image->setXmpPacket(edited->toStdString());
      image->writeXmpFromPacket(true);
      // TIFF-based files write their packet tag from here.
      image->xmpData().setPacket(edited->toStdString());
      image->xmpData().usePacket(true);
    }
    image->writeMetadata();

    Exiv2::BasicIo &io = image->io();
    if (io.open() != 0) return MarkWriteFailure::other;
    const Exiv2::DataBuf written = io.read(io.size());
    io.close();
    if (written.size_ != static_cast<long>(io.size())) return MarkWriteFailure::other;
    return QByteArray(reinterpret_cast<const char *>(written.pData_), written.size_);
  } catch (const Exiv2::AnyError &error) {
    return isUnwritableFormat(error) ? MarkWriteFailure::unsupportedFormat : MarkWriteFailure::other;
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
