#include "files/jpeg_multi_picture_index.h"

#include <QtEndian>

#include <limits>
#include <optional>

namespace vornel::bridge::jpeg {

namespace {

constexpr quint16 mpEntryTag = 0xB002;
constexpr qsizetype directoryFieldSize = 12;
constexpr qsizetype mpEntrySize = 16;

// The numbers of the index, read and written in the byte order its header
// names, at offsets from the header; nothing past the index's segment.
class MultiPictureIndex {
 public:
  MultiPictureIndex(QByteArray &file, qsizetype indexAt) : file_(file) {
    // The marker, the length, "MPF\0", then the header.
    if (indexAt + 4 > file.size()) return;
    end_ = indexAt + 2 + qFromBigEndian<quint16>(file.constData() + indexAt + 2);
    header_ = indexAt + 8;
    if (end_ > file.size() || header_ + 8 > end_) return;
    const QByteArrayView order = QByteArrayView(file).sliced(header_, 4);
    if (order == QByteArrayView("II*\0", 4))
      littleEndian_ = true;
    else if (order == QByteArrayView("MM\0*", 4))
      littleEndian_ = false;
  }

  bool readable() const { return littleEndian_.has_value(); }

  template <typename T>
  std::optional<T> read(qint64 offset) const {
    if (!fits<T>(offset)) return std::nullopt;
    const char *at = file_.constData() + header_ + offset;
    return *littleEndian_ ? qFromLittleEndian<T>(at) : qFromBigEndian<T>(at);
  }

  bool write(qint64 offset, quint32 value) {
    if (!fits<quint32>(offset)) return false;
    char *at = file_.data() + header_ + offset;
    *littleEndian_ ? qToLittleEndian(value, at) : qToBigEndian(value, at);
    return true;
  }

 private:
  template <typename T>
  bool fits(qint64 offset) const {
    return readable() && offset >= 0 && offset <= end_ - header_ - qint64(sizeof(T));
  }

  QByteArray &file_;
  qsizetype header_ = 0;
  qsizetype end_ = 0;
  std::optional<bool> littleEndian_;
};

// Where the MP entries stand and how many bytes they take.
std::optional<std::pair<quint32, quint32>> mpEntriesOf(const MultiPictureIndex &index) {
  const auto directory = index.read<quint32>(4);
  const auto fields = directory ? index.read<quint16>(*directory) : std::nullopt;
  if (!fields) return std::nullopt;
  for (qint64 i = 0; i < *fields; ++i) {
    const qint64 field = qint64(*directory) + 2 + directoryFieldSize * i;
    const auto tag = index.read<quint16>(field);
    if (!tag) return std::nullopt;
    if (*tag != mpEntryTag) continue;
    const auto length = index.read<quint32>(field + 4);
    const auto entries = index.read<quint32>(field + 8);
    if (!length || !entries) return std::nullopt;
    return std::pair(*entries, *length);
  }
  return std::nullopt;
}

}  // namespace

void changeFirstImageSize(QByteArray &file, qsizetype indexAt, qsizetype change) {
  MultiPictureIndex index(file, indexAt);
  if (!index.readable()) return;
  const auto entries = mpEntriesOf(index);
  if (!entries) return;
  // The first image is the one at offset zero: the others' offsets count
  // from the index's header, which lies inside it.
  for (qint64 entry = 0; entry + mpEntrySize <= entries->second; entry += mpEntrySize) {
    const qint64 at = qint64(entries->first) + entry;
    const auto size = index.read<quint32>(at + 4);
    const auto offset = index.read<quint32>(at + 8);
    if (!size || !offset) return;
    if (*offset != 0) continue;
    const qint64 changed = qint64(*size) + change;
    if (changed >= 0 && changed <= std::numeric_limits<quint32>::max()) index.write(at + 4, quint32(changed));
    return;
  }
}

}  // namespace vornel::bridge::jpeg
