/*
 * Parses the first directory of a classic TIFF and builds the bytes that, put before the file,
 * give it a new one. head() merges the entries by tag, the Exif first, then the kept old ones,
 * then XMP and IPTC. It then gives everything its position, and only after that writes, because
 * the shifted offsets depend on the final size of the head. All refusals come before the first
 * byte is written.
 */
#include "export/tiff_head.h"

#include <QMap>
#include <QtEndian>

namespace vornel::exporting::TiffHead {

namespace {

// Reads and writes a TIFF's integers in the file's own byte order.
struct Order {
  bool littleEndian;

  template <class T>
  std::optional<T> read(QByteArrayView bytes, qint64 at) const {
    // The sum is made in 64 bits, so an offset near the 32-bit limit does not wrap round and pass
    // the check.
    if (at < 0 || at + qint64(sizeof(T)) > bytes.size()) return std::nullopt;
    return littleEndian ? qFromLittleEndian<T>(bytes.data() + at) : qFromBigEndian<T>(bytes.data() + at);
  }

  template <class T>
  QByteArray bytesOf(T value) const {
    QByteArray out(sizeof(T), '\0');
    if (littleEndian)
      qToLittleEndian(value, out.data());
    else
      qToBigEndian(value, out.data());
    return out;
  }
};

constexpr quint16 typeShort = 3;
constexpr quint16 typeLong = 4;
constexpr quint16 typeIfd = 13;
constexpr quint16 subIfdsTag = 0x014a;
constexpr quint16 xmpTag = 0x02bc;
constexpr quint16 iptcTag = 0x83bb;
constexpr qint64 blockSize = 4096;

// Bytes per value of a TIFF field type; 0 marks a type not known here, which head() refuses in a
// kept entry.
qint64 typeSize(quint16 type) {
  switch (type) {
    case 1:
    case 2:
    case 6:
    case 7: return 1;
    case 3:
    case 8: return 2;
    case 4:
    case 9:
    case 11:
    case 13: return 4;
    case 5:
    case 10:
    case 12: return 8;
    default: return 0;
  }
}

// Entries whose values are offsets of image data in the file.
bool holdsOffsets(quint16 tag) { return tag == 0x0111 || tag == 0x0120 || tag == 0x0144 || tag == 0x0201; }

// TIFF wants values and directories at even offsets, so an odd size gets a byte of padding: 13
// becomes 14.
qint64 even(qint64 size) { return size + (size & 1); }

// Finds the value in the field itself when it has up to four bytes, else at the offset the field
// holds: two SHORTs are inline, three are not. An inline view points into `entry`, which must
// outlive it. Nothing when the value runs past the file's end.
std::optional<QByteArrayView> valueOf(QByteArrayView file, const Order &order, const Entry &entry) {
  const qint64 size = typeSize(entry.type) * qint64(entry.count);
  if (size <= 4) return QByteArrayView(entry.field).first(size);
  const auto offset = order.read<quint32>(entry.field, 0);
  if (!offset || qint64(*offset) + size > file.size()) return std::nullopt;
  return file.sliced(*offset, size);
}

// An entry of the new directory.
struct Planned {
  quint16 type = 0;
  quint32 count = 0;
  QByteArray field{};             // the four bytes as they stand, when `data` is empty
  QByteArray data{};              // a value written by the head, inline when it fits
  bool shiftsField = false;       // `field` is the offset of a value in the old file
  QList<quint32> imageOffsets{};  // offsets of image data in the old file
  // Position in the head, set only for entries that need room behind the directory.
  qint64 dataAt = 0;
};

// Asked while laying out, when image offsets are not yet turned into data, and again while
// writing; both answers must agree. A single offset fits the field and needs no room.
bool writesData(const Planned &entry) { return entry.data.size() > 4 || entry.imageOffsets.size() > 1; }

}  // namespace

std::optional<Directory> firstDirectory(QByteArrayView file) {
  if (file.size() < 8) return std::nullopt;
  const QByteArrayView mark = file.first(4);
  if (mark != QByteArrayView("II*\0", 4) && mark != QByteArrayView("MM\0*", 4)) return std::nullopt;
  const Order order{mark[0] == 'I'};
  const auto at = order.read<quint32>(file, 4);
  if (!at) return std::nullopt;
  const auto count = order.read<quint16>(file, *at);
  if (!count) return std::nullopt;
  Directory directory{order.littleEndian, {}, 0};
  const qint64 entriesAt = qint64(*at) + 2;
  // The next directory's offset follows the last 12-byte entry. Reading it first proves that all
  // entries lie inside the file, so the loop may dereference its reads unchecked.
  const auto next = order.read<quint32>(file, entriesAt + 12 * qint64(*count));
  if (!next) return std::nullopt;
  directory.next = *next;
  for (qint64 i = 0; i < *count; ++i) {
    const qint64 entryAt = entriesAt + 12 * i;
    directory.entries.append(Entry{*order.read<quint16>(file, entryAt), *order.read<quint16>(file, entryAt + 2),
                                   *order.read<quint32>(file, entryAt + 4), file.sliced(entryAt + 8, 4).toByteArray()});
  }
  return directory;
}

std::optional<quint32> number(const Directory &directory, quint16 tag) {
  const Order order{directory.littleEndian};
  for (const Entry &entry : directory.entries) {
    if (entry.tag != tag || entry.count != 1) continue;
    if (entry.type == typeShort) return order.read<quint16>(entry.field, 0);
    if (entry.type == typeLong) return order.read<quint32>(entry.field, 0);
  }
  return std::nullopt;
}

std::optional<QByteArray> head(QByteArrayView file, const Directory &old, const std::function<bool(quint16)> &keep,
                               QByteArrayView exif, QByteArrayView xmp, QByteArrayView iptc) {
  const Order order{old.littleEndian};
  if (old.next != 0) return std::nullopt;
  const auto exifDirectory = firstDirectory(exif);
  // Fields are merged as raw bytes, so both directories must share one byte order.
  if (!exifDirectory || exifDirectory->littleEndian != old.littleEndian) return std::nullopt;

  QMap<quint16, Planned> planned;  // kept in tag order, as TIFF wants
  // The Exif goes to offset 0 of the head, so its fields stay right as they are, offsets included.
  for (const Entry &entry : exifDirectory->entries)
    planned.insert(entry.tag, Planned{.type = entry.type, .count = entry.count, .field = entry.field});
  for (const Entry &entry : old.entries) {
    if (!keep(entry.tag)) continue;
    // A sub-directory has offsets of its own that the shift would not reach, and with a type of
    // unknown size the field could be a value or an offset.
    if (entry.tag == subIfdsTag || entry.type == typeIfd || typeSize(entry.type) == 0) return std::nullopt;
    const auto value = valueOf(file, order, entry);
    if (!value) return std::nullopt;
    Planned kept{.type = entry.type, .count = entry.count, .field = entry.field};
    if (holdsOffsets(entry.tag)) {
      if (entry.type != typeShort && entry.type != typeLong) return std::nullopt;
      // A shifted offset may outgrow 16 bits, as 65000 + 4096 does, so SHORT offsets become LONG
      // ones.
      kept.type = typeLong;
      for (quint32 i = 0; i < entry.count; ++i)
        kept.imageOffsets.append(entry.type == typeShort ? *order.read<quint16>(*value, 2 * i)
                                                         : *order.read<quint32>(*value, 4 * i));
    } else {
      kept.shiftsField = value->size() > 4;
    }
    // Inserting replaces, so a kept entry wins over an Exif entry with the same tag.
    planned.insert(entry.tag, kept);
  }
  if (!xmp.isEmpty())
    planned.insert(xmpTag, Planned{.type = 1, .count = quint32(xmp.size()), .data = xmp.toByteArray()});
  if (!iptc.isEmpty())
    planned.insert(iptcTag, Planned{.type = 7, .count = quint32(iptc.size()), .data = iptc.toByteArray()});

  // Where everything goes: the Exif as exiv2 laid it out, the directory,
  // the values written here, then the old file from the next block on.
  const qint64 directoryAt = even(exif.size());
  // Two bytes of count, 12 per entry and four for the next directory's offset: with 600 bytes of
  // Exif and 20 entries, the values start at 846.
  qint64 end = directoryAt + 2 + 12 * planned.size() + 4;
  for (Planned &entry : planned) {
    if (!writesData(entry)) continue;
    entry.dataAt = end;
    end += even(entry.imageOffsets.isEmpty() ? entry.data.size() : 4 * entry.imageOffsets.size());
  }
  // Rounds up to whole blocks: 5000 gives 8192, while 4096 stays 4096.
  const qint64 shift = (end + blockSize - 1) / blockSize * blockSize;
  // Classic TIFF offsets have 32 bits, so head and file together must stay within their reach.
  if (shift + file.size() > 0xffffffffLL) return std::nullopt;

  QByteArray result = exif.toByteArray();
  result.resize(directoryAt, '\0');
  // Bytes 4 to 7 of the header name the first directory; this turns readers from the Exif's own
  // directory to the merged one.
  result.replace(4, 4, order.bytesOf<quint32>(quint32(directoryAt)));
  result += order.bytesOf<quint16>(quint16(planned.size()));
  for (auto it = planned.begin(); it != planned.end(); ++it) {
    Planned &entry = *it;
    if (!entry.imageOffsets.isEmpty()) {
      entry.data.clear();
      for (const quint32 offset : entry.imageOffsets) entry.data += order.bytesOf<quint32>(quint32(offset + shift));
    }
    QByteArray field = entry.field;
    if (entry.shiftsField) {
      field = order.bytesOf<quint32>(quint32(*order.read<quint32>(entry.field, 0) + shift));
    } else if (writesData(entry)) {
      field = order.bytesOf<quint32>(quint32(entry.dataAt));
    } else if (!entry.data.isEmpty()) {
      // A short value stands at the start of the field in either byte order, with zeros behind it.
      field = entry.data;
      field.resize(4, '\0');
    }
    result += order.bytesOf<quint16>(it.key()) + order.bytesOf<quint16>(entry.type) +
              order.bytesOf<quint32>(entry.count) + field;
  }
  result += order.bytesOf<quint32>(0);
  for (const Planned &entry : planned) {
    if (!writesData(entry)) continue;
    // Fills up to the reserved position, which adds the padding after an odd value.
    result.resize(entry.dataAt, '\0');
    result += entry.data;
  }
  // The old file must begin exactly at the shift that went into the offsets.
  result.resize(shift, '\0');
  return result;
}

}  // namespace vornel::exporting::TiffHead
