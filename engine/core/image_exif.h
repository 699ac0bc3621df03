#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace vornel {

// Bounds-checked reads of a TIFF structure (an EXIF block) that lives inside a
// larger byte buffer. Offsets are relative to the TIFF header, as in the
// format; every read that would leave the buffer answers nothing.
class TiffStructure {
 public:
  // The header at `header` must start with "II" or "MM" followed by 42.
  static std::optional<TiffStructure> at(std::span<const std::uint8_t> data, std::size_t header);

  std::optional<std::uint16_t> u16(std::uint64_t offset) const;
  std::optional<std::uint32_t> u32(std::uint64_t offset) const;
  // The bytes [offset, offset + length), when all of them are inside the buffer.
  std::optional<std::span<const std::uint8_t>> bytes(std::uint64_t offset, std::uint64_t length) const;
  std::uint32_t first_directory() const { return first_directory_; }

  // One 12-byte directory entry.
  struct Entry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::uint64_t value_offset = 0;  // where the 4-byte value field starts
  };
  std::optional<Entry> entry(std::uint64_t directory, std::uint32_t index) const;

 private:
  TiffStructure(std::span<const std::uint8_t> data, std::size_t header, bool little_endian,
                std::uint32_t first_directory)
      : data_(data), header_(header), little_endian_(little_endian), first_directory_(first_directory) {}

  std::span<const std::uint8_t> data_;
  std::size_t header_ = 0;
  bool little_endian_ = true;
  std::uint32_t first_directory_ = 0;
};

// The eight EXIF orientations; Upright (1) when a file says nothing usable.
enum class Orientation : std::uint8_t {
  Upright = 1,
  MirrorHorizontal = 2,
  Rotate180 = 3,
  MirrorVertical = 4,
  Transpose = 5,
  Rotate90 = 6,  // clockwise
  Transverse = 7,
  Rotate270 = 8,  // clockwise
};

// The orientation tag (0x0112) of the first directory of an EXIF TIFF block.
// Damaged or truncated data reads as upright; nothing is read outside `tiff`.
Orientation exif_orientation(std::span<const std::uint8_t> tiff);

// The same, for an EXIF payload that may start with the "Exif\0\0" preamble
// (as JPEG APP1 segments and some WebP EXIF chunks do).
Orientation exif_payload_orientation(std::span<const std::uint8_t> payload);

}  // namespace vornel
