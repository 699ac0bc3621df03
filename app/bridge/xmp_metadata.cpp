/*
 * Reads and writes a photo's rating and label through exiv2, either inside image bytes or in a
 * bare XMP packet. Both write paths decode what exists, change it with setCullState and serialise
 * the whole again, so other properties are carried along. They return the new bytes or text and
 * leave storing them to the caller. Standard exceptions end as an empty result.
 */
#include "bridge/xmp_metadata.h"

#include "bridge/exiv2_setup.h"
#include "bridge/xmp_packet.h"

#include <QFile>

#include <exiv2/exiv2.hpp>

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

// A missing or unparsable rating counts as 0, and a missing label is passed on as empty text.
PhotoCullState cullStateOf(const Exiv2::XmpData &data) {
  const auto rating = textOf(data, ratingKey);
  return PhotoCullState(rating ? parseXmpInteger(*rating).value_or(0) : 0,
                        cullFlagFromLabel(textOf(data, labelKey).value_or(QString())));
}

void setCullState(Exiv2::XmpData &data, const PhotoCullState &cull) {
  data[ratingKey.key()] = std::to_string(cull.rating);
  // labelToStore sees the present label and may answer nothing, in which case the label property
  // stays as it is.
  if (const auto label = labelToStore(cull.flag, textOf(data, labelKey)))
    data[labelKey.key()] = label->toStdString();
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

std::optional<QByteArray> withEmbeddedMarks(const QByteArray &photoBytes, const PhotoCullState &cull) {
  try {
    ensureExiv2();
    // The image lives in memory, so writeMetadata below changes neither the caller's bytes nor a
    // file.
    const auto image = Exiv2::ImageFactory::open(
        reinterpret_cast<const Exiv2::byte *>(photoBytes.constData()), static_cast<long>(photoBytes.size()));
    // exiv2 reads HEIF containers but cannot write them.
    if (image->imageType() == Exiv2::ImageType::bmff) return std::nullopt;
    // Read first: writeMetadata stores what the image object holds, so unread metadata would be
    // lost.
    image->readMetadata();
    setCullState(image->xmpData(), cull);
    image->writeMetadata();

    Exiv2::BasicIo &io = image->io();
    // Opening again puts the position back at the start, so the read takes the whole image.
    if (io.open() != 0) return std::nullopt;
    const Exiv2::DataBuf written = io.read(io.size());
    io.close();
    // A short read would yield a cut-off photo, so it counts as failure.
    if (written.size_ != static_cast<long>(io.size())) return std::nullopt;
    return QByteArray(reinterpret_cast<const char *>(written.pData_), written.size_);
  } catch (const std::exception &) {
    return std::nullopt;
  }
}

std::optional<QString> rewritePacketWithMarks(const QString &packet, const PhotoCullState &cull) {
  // The toolkit reads text without any RDF as an empty packet; rewriting that
  // would throw away whatever the file holds.
  if (!packet.contains(QLatin1StringView("http://www.w3.org/1999/02/22-rdf-syntax-ns#")))
    return std::nullopt;
  try {
    ensureExiv2();
    Exiv2::XmpData data;
    if (Exiv2::XmpParser::decode(data, packet.toStdString()) != 0) return std::nullopt;
    setCullState(data, cull);
    std::string rewritten;
    // The compact form writes simple properties as attributes, which is where the sidecar writer
    // looks when it checks the result.
    if (Exiv2::XmpParser::encode(rewritten, data,
                                 Exiv2::XmpParser::omitPacketWrapper | Exiv2::XmpParser::useCompactFormat) != 0)
      return std::nullopt;
    return QString::fromStdString(rewritten);
  } catch (const std::exception &) {
    return std::nullopt;
  }
}

}  // namespace vornel::bridge::xmp
