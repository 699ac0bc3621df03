/*
 * Finds a picture's orientation by walking the first directory of a TIFF structure. The header
 * check fixes the byte order, and later reads go through one bounds check that answers nothing
 * when a range leaves the buffer. The orientation functions turn such misses into Upright. The
 * structure only views the caller's bytes, so they must outlive it.
 */
#include "core/image_exif.h"

#include <cstring>

namespace vornel {

std::optional<TiffStructure> TiffStructure::at(std::span<const std::uint8_t> data, std::size_t header) {
  // Subtracting after the first test cannot wrap, as header + 8 could. These eight bytes also
  // guarantee that the u32(4) dereferenced below has a value.
  if (header > data.size() || data.size() - header < 8) return std::nullopt;
  bool little_endian = false;
  if (data[header] == 'I' && data[header + 1] == 'I')
    little_endian = true;
  else if (!(data[header] == 'M' && data[header + 1] == 'M'))
    return std::nullopt;
  TiffStructure tiff(data, header, little_endian, 0);
  if (tiff.u16(2) != 42) return std::nullopt;
  tiff.first_directory_ = *tiff.u32(4);
  return tiff;
}

std::optional<std::span<const std::uint8_t>> TiffStructure::bytes(std::uint64_t offset, std::uint64_t length) const {
  const std::uint64_t available = data_.size() - header_;
  // Comparing length with what remains past offset avoids the overflow that offset + length could
  // produce.
  if (offset > available || length > available - offset) return std::nullopt;
  return data_.subspan(header_ + offset, length);
}

std::optional<std::uint16_t> TiffStructure::u16(std::uint64_t offset) const {
  const auto b = bytes(offset, 2);
  if (!b) return std::nullopt;
  const auto &v = *b;
  return static_cast<std::uint16_t>(little_endian_ ? v[0] | v[1] << 8 : v[0] << 8 | v[1]);
}

std::optional<std::uint32_t> TiffStructure::u32(std::uint64_t offset) const {
  const auto b = bytes(offset, 4);
  if (!b) return std::nullopt;
  const auto &v = *b;
  // Each byte is widened to unsigned before shifting, since a promoted int shifted by 24 could
  // reach the sign bit.
  return little_endian_
             ? std::uint32_t{v[0]} | std::uint32_t{v[1]} << 8 | std::uint32_t{v[2]} << 16 | std::uint32_t{v[3]} << 24
             : std::uint32_t{v[0]} << 24 | std::uint32_t{v[1]} << 16 | std::uint32_t{v[2]} << 8 | std::uint32_t{v[3]};
}

std::optional<TiffStructure::Entry> TiffStructure::entry(std::uint64_t directory, std::uint32_t index) const {
  // Entries follow a 2-byte count: with the directory at 8, entry 2 starts at 8 + 2 + 24 = 34.
  const std::uint64_t at = directory + 2 + std::uint64_t{index} * 12;
  if (!bytes(at, 12)) return std::nullopt;
  return Entry{*u16(at), *u16(at + 2), *u32(at + 4), at + 8};
}

Orientation exif_orientation(std::span<const std::uint8_t> tiff_bytes) {
  constexpr std::uint16_t kOrientationTag = 0x0112;
  const auto tiff = TiffStructure::at(tiff_bytes, 0);
  if (!tiff) return Orientation::Upright;
  const auto count = tiff->u16(tiff->first_directory());
  if (!count) return Orientation::Upright;
  for (std::uint32_t i = 0; i < *count; ++i) {
    const auto entry = tiff->entry(tiff->first_directory(), i);
    // The count comes from the file and may promise more entries than the buffer holds.
    if (!entry) break;
    if (entry->tag != kOrientationTag) continue;
    // A 16-bit value occupies the first two bytes of the value field in either byte order.
    const auto value = tiff->u16(entry->value_offset);
    if (value && *value >= 1 && *value <= 8) return static_cast<Orientation>(*value);
    break;
  }
  return Orientation::Upright;
}

Orientation exif_payload_orientation(std::span<const std::uint8_t> payload) {
  static constexpr std::uint8_t kPreamble[6] = {'E', 'x', 'i', 'f', 0, 0};
  if (payload.size() >= 6 && std::memcmp(payload.data(), kPreamble, 6) == 0) payload = payload.subspan(6);
  return exif_orientation(payload);
}

}  // namespace vornel
