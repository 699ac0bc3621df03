#include "files/xmp_packet_edit.h"

#include "files/xmp_packet_layout.h"

#include <algorithm>
#include <optional>

namespace vornel::bridge::xmp {

namespace {

// The trailer counts only where nothing but white space follows it: the
// same characters inside a value or a comment are text.
qsizetype trailerOf(const QByteArray &packet) {
  const qsizetype at = packet.lastIndexOf("<?xpacket end=");
  if (at < 0) return -1;
  const qsizetype end = packet.indexOf("?>", at);
  if (end < 0 || !packet.sliced(end + 2).trimmed().isEmpty()) return -1;
  return at;
}

}  // namespace

std::optional<QByteArray> withBasicProperty(const QByteArray &packet, QByteArrayView localName, const QString &value) {
  auto layout = layoutOf(packet, {localName});
  if (!layout) return std::nullopt;
  const auto edit = propertyEdit(packet, *layout, 0, localName, value);
  if (!edit) return std::nullopt;
  return QByteArray(packet).replace(edit->replaced.start, edit->replaced.end - edit->replaced.start, edit->text);
}

std::optional<qsizetype> largestWithBasicProperties(const QByteArray &packet, const QList<BasicProperty> &properties) {
  QList<QByteArrayView> names;
  for (const BasicProperty &property : properties) names.append(property.localName);
  auto layout = layoutOf(packet, names);
  if (!layout) return std::nullopt;
  qsizetype size = packet.size();
  for (int i = 0; i < properties.size(); ++i) {
    // Every edit that adds to the packet is noted in its layout, and makes
    // it larger; one that makes it smaller changes only a text, and is left out.
    const auto edit = propertyEdit(packet, *layout, i, properties[i].localName, properties[i].value);
    if (!edit) return std::nullopt;
    size += std::max<qsizetype>(edit->growth(), 0);
  }
  if (!withinShapeBounds(*layout)) return std::nullopt;
  return size;
}

QByteArray withPaddingFor(const QByteArray &packet, qsizetype size) {
  // Without its wrapper, a packet is padded at its end, after its root
  // element, where XML allows white space.
  const qsizetype wrapperEnd = trailerOf(packet);
  const qsizetype trailer = wrapperEnd < 0 ? packet.size() : wrapperEnd;
  const qsizetype paddingStart = spaceBefore(packet, trailer);

  if (packet.size() < size) {
    // Before the padding's last line break, so that the trailer keeps a line
    // of its own where it had one.
    const qsizetype at = trailer > paddingStart && packet[trailer - 1] == '\n' ? trailer - 1 : trailer;
    return QByteArray(packet).insert(at, QByteArray(size - packet.size(), ' '));
  }
  // The spaces nearest the trailer go first.
  QByteArray padding = packet.sliced(paddingStart, trailer - paddingStart);
  qsizetype excess = packet.size() - size;
  for (qsizetype i = padding.size() - 1; i >= 0 && excess > 0; --i) {
    if (padding[i] != ' ') continue;
    padding.remove(i, 1);
    --excess;
  }
  return packet.first(paddingStart) + padding + packet.sliced(trailer);
}

}  // namespace vornel::bridge::xmp
