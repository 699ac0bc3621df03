#include "files/xmp_metadata.h"

#include "files/exiv2_setup.h"
#include "files/regular_file.h"
#include "files/xmp_container.h"
#include "files/xmp_packet.h"
#include "files/xmp_packet_edit.h"
#include "files/xmp_packet_reading.h"
#include "files/xmp_packet_scan.h"

#include <QFile>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

namespace vornel::bridge::xmp {

using library::CullChange;
using library::PhotoCullState;

namespace {

// Each mark with the longest text a write gives it: a rating is one digit,
// a label one of the flags' texts.
QString longestFlagText() {
  QString longest;
  for (const library::CullFlag flag : library::cullFlagTexts.allCases())
    if (rawValue(flag).size() > longest.size()) longest = rawValue(flag);
  return longest;
}

const QList<BasicProperty> widestMarks{{"Rating", QString::number(PhotoCullState::maxRating)},
                                       {"Label", longestFlagText()}};

// How much of a JPEG file is read first to find its packet: the packet sits
// in the segments before the image data, and only a file whose segments run
// past this is read whole.
constexpr qint64 photoHeadBytes = 1024 * 1024;

// The bounds on a packet are judged on it as writes of marks make it at
// its largest: each mark it lacks added where a write adds it (with the
// namespace declaration, the element or the description that takes it),
// each one whose text is shorter than the longest a write gives it
// lengthened to that. A packet that reads takes any marks, now or after
// other writes, and reads again with them. Judged on the packet as it
// stands, one at a bound would read, and every mark written into it would
// take it past. Refused too where a mark cannot be rewritten (given twice
// or with a structure in it, no place or prefix for it).
bool withinBoundsWhenMarked(const QByteArray &packet) {
  const auto largest = largestWithBasicProperties(packet, widestMarks);
  return largest && *largest <= largestReadPacket;
}

// The packet's marks read once, judged as the writer will judge them: a
// packet whose marks cannot all be rewritten (a mark given twice or with
// qualifiers, no place or prefix for one), or that marks would take past a
// bound, is refused, so that what shows can always be written back.
std::optional<PacketContent> judgedContent(const QByteArray &packet, bool keepRest) {
  if (packet.size() > largestReadPacket) return std::nullopt;
  auto content =
      keepRest ? readPacketText(packet, withinBoundsWhenMarked) : readPacketMarks(packet, withinBoundsWhenMarked);
  if (!content || !content->plainMarks) return std::nullopt;
  return content;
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

// A packet of the marks alone, in the wrapper a file's packet has.
QByteArray newPacket(const PhotoCullState &cull) {
  return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
         "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
         "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"" +
         QByteArray::number(cull.rating) + "\" xmp:Label=\"" + rawValue(cull.flag).toUtf8() +
         "\"/></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

// A packet with a change made to its marks, and the marks it then holds.
struct MarkedPacket {
  QByteArray bytes;
  PhotoCullState marks;
};

// packetWithMarks, with the marks the change leaves: the change applies to
// the marks the packet holds, read under the file's lock with the rest of
// it.
std::optional<MarkedPacket> markedInPlace(const QByteArray &packet, const CullChange &change) {
  const auto before = judgedContent(packet, true);
  if (!before) return std::nullopt;
  // Only what changes is written: a flag leaves the rating as the file
  // holds it ("2.0", "-1"), and a rating the label.
  const PhotoCullState held = before->cull();
  const PhotoCullState cull = change.appliedTo(held);
  std::optional<QByteArray> edited = packet;
  if (held.rating != cull.rating) edited = withBasicProperty(*edited, "Rating", QString::number(cull.rating));
  if (const auto label = labelToStore(cull.flag, before->label); edited && label && held.flag != cull.flag)
    edited = withBasicProperty(*edited, "Label", *label);
  if (!edited) return std::nullopt;
  if (*edited == packet) return MarkedPacket{packet, cull};
  // The edit follows the text only as far as it needs to; the reading has
  // the last word.
  const auto after = readPacketText(*edited);
  if (!after || after->cull() != cull || after->besideMarks != before->besideMarks) return std::nullopt;
  return MarkedPacket{*std::move(edited), cull};
}

// The file's packet with the change made, at its old length where its
// padding allows. A packet is never replaced by a new one while it holds
// anything, even outside its descriptions: one that cannot be edited stays
// as it is.
std::optional<MarkedPacket> markedPacket(const QByteArray &packet, const CullChange &change) {
  if (packet.trimmed().isEmpty()) {
    const PhotoCullState cull = change.appliedTo({});
    return MarkedPacket{newPacket(cull), cull};
  }
  auto edited = markedInPlace(packet, change);
  if (edited) edited->bytes = withPaddingFor(edited->bytes, packet.size());
  return edited;
}

std::optional<PhotoCullState> embeddedPacketMarks(const QByteArray &packet) {
  if (packet.trimmed().isEmpty()) return PhotoCullState();
  const auto content = judgedContent(packet, false);
  if (!content) return std::nullopt;
  return content->cull();
}

// The marks as exiv2 finds the packet in a file (by its path, or its bytes),
// which is how other programs will find them; nothing when it cannot read
// the file's metadata. Only where the packet is: what it holds is read by
// the program itself.
template <typename... Source>
std::optional<PhotoCullState> cullStateRead(const Source &...source) {
  try {
    ensureExiv2();
    const auto image = Exiv2::ImageFactory::open(source...);
    image->readMetadata();
    return embeddedPacketMarks(QByteArray::fromStdString(image->xmpPacket()));
  } catch (const std::exception &) {
    return std::nullopt;
  }
}

// The packet of a file this program writes marks into, found by its own
// reading of the file's framing: from a JPEG's head where its segments end
// there, else from the whole file (a PNG's or WebP's packet may follow the
// image data). Nothing when the file cannot be read; unsupportedFormat for a
// file of another format.
std::optional<MarkBytes> ownPacketOf(QFile &file) {
  // No more than the file holds: a read asks for all it may take at once.
  QByteArray bytes = file.read(std::min(file.size(), photoHeadBytes));
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  MarkBytes packet = embeddedPacket(bytes);
  const auto *failure = std::get_if<MarkWriteFailure>(&packet);
  if (file.atEnd() || (failure && *failure == MarkWriteFailure::unsupportedFormat)) return packet;
  // A JPEG's layout ends at its image data, and fails where the head cuts a
  // segment short.
  if (!failure && bytes.startsWith("\xFF\xD8\xFF")) return packet;
  bytes += file.readAll();
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  return embeddedPacket(bytes);
}

}  // namespace

PhotoCullState readEmbedded(const QString &photoPath) { return tryReadEmbedded(photoPath).value_or(PhotoCullState()); }

std::optional<PhotoCullState> tryReadEmbedded(const QString &photoPath) {
  QFile file;
  if (!openRegularFile(file, photoPath)) return std::nullopt;
  const auto packet = ownPacketOf(file);
  if (!packet) return std::nullopt;
  if (const auto *failure = std::get_if<MarkWriteFailure>(&*packet)) {
    if (*failure != MarkWriteFailure::unsupportedFormat) return std::nullopt;
    return cullStateRead(openedFilePath(file));
  }
  return embeddedPacketMarks(std::get<QByteArray>(*packet));
}

MarkBytes withEmbeddedMarks(const QByteArray &photoBytes, const CullChange &change) {
  try {
    const MarkBytes held = embeddedPacket(photoBytes);
    if (const auto *failure = std::get_if<MarkWriteFailure>(&held)) return withoutPacket(*failure, photoBytes);
    const auto marked = markedPacket(std::get<QByteArray>(held), change);
    if (!marked) return MarkWriteFailure::unreadableMetadata;
    if (marked->bytes == std::get<QByteArray>(held)) return photoBytes;
    MarkBytes rewritten = withEmbeddedPacket(photoBytes, marked->bytes);
    // The file must read back with the marks: when exiv2 finds no packet in
    // it, or other marks than these, other programs will not find them.
    const auto *bytes = std::get_if<QByteArray>(&rewritten);
    if (bytes &&
        cullStateRead(reinterpret_cast<const Exiv2::byte *>(bytes->constData()), long(bytes->size())) != marked->marks)
      return MarkWriteFailure::unreadableMetadata;
    return rewritten;
  } catch (const std::exception &) {
    return MarkWriteFailure::other;
  }
}

std::optional<QByteArray> packetWithMarks(const QByteArray &packet, const CullChange &change) {
  auto marked = markedInPlace(packet, change);
  if (!marked) return std::nullopt;
  return std::move(marked->bytes);
}

std::optional<PhotoCullState> packetMarks(const QByteArray &packet) {
  const auto content = judgedContent(packet, false);
  if (!content) return std::nullopt;
  return content->cull();
}

}  // namespace vornel::bridge::xmp
