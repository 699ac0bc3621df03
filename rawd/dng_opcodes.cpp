/*
 * Finds opcode lists by walking the TIFF directories breadth first, from the header's first offset
 * through a queue fed by SubIFDs and next-directory links. Each range is checked with
 * TiffBytes::has before it is read, since the readers themselves check nothing. A directory that
 * is the main image and has a list ends the walk; otherwise the first one that had a list is the
 * answer.
 */
#include "dng_opcodes.h"

#include <deque>
#include <set>

namespace vornel::rawd {
namespace {

constexpr std::uint16_t kNewSubFileType = 254;
constexpr std::uint16_t kSubIfds = 330;
constexpr std::uint16_t kOpcodeList2 = 51009;
constexpr std::uint16_t kOpcodeList3 = 51022;
// A real DNG has a handful of directories; the cap keeps a crafted file
// from making the walk long.
constexpr std::size_t kMaxDirectories = 64;

class TiffBytes {
 public:
  TiffBytes(std::span<const std::uint8_t> file, bool big_endian) : file_(file), big_endian_(big_endian) {}

  bool has(std::uint64_t offset, std::uint64_t size) const {
    // Subtracting avoids the overflow offset + size could have: in 100 bytes, offset 90 and size
    // 20 fail because 20 > 10.
    return offset <= file_.size() && size <= file_.size() - offset;
  }
  std::uint32_t u16(std::uint64_t at) const { return read(at, 2); }
  std::uint32_t u32(std::uint64_t at) const { return read(at, 4); }
  std::span<const std::uint8_t> bytes(std::uint64_t at, std::uint64_t size) const { return file_.subspan(at, size); }

 private:
  std::uint32_t read(std::uint64_t at, int size) const {
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i) {
      // Takes the most significant byte first in either order: little-endian 2A 00 is read as 00,
      // then 2A, giving 42.
      int index = big_endian_ ? i : size - 1 - i;
      value = value << 8 | file_[at + index];
    }
    return value;
  }

  std::span<const std::uint8_t> file_;
  bool big_endian_;
};

// Bytes per item of a TIFF field type; 0 for an unknown type makes the entry's size 0, so it is
// skipped.
int type_size(std::uint32_t type) {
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

struct Directory {
  bool main_image = true;  // NewSubFileType absent counts as the main image
  DngOpcodeLists lists;
};

}  // namespace

DngOpcodeLists read_dng_opcode_lists(std::span<const std::uint8_t> file) {
  if (file.size() < 8) return {};
  bool big_endian;
  if (file[0] == 'I' && file[1] == 'I')
    big_endian = false;
  else if (file[0] == 'M' && file[1] == 'M')
    big_endian = true;
  else
    return {};
  TiffBytes tiff(file, big_endian);
  if (tiff.u16(2) != 42) return {};

  std::deque<std::uint32_t> pending{tiff.u32(4)};
  std::set<std::uint32_t> seen;
  std::optional<DngOpcodeLists> first_with_lists;
  while (!pending.empty() && seen.size() < kMaxDirectories) {
    std::uint32_t offset = pending.front();
    pending.pop_front();
    // An offset already seen is dropped, so directories that link in a circle end the walk.
    if (offset == 0 || !seen.insert(offset).second || !tiff.has(offset, 2)) continue;
    std::uint32_t count = tiff.u16(offset);
    // Twelve bytes an entry, plus four for the link to the next directory.
    if (!tiff.has(offset + 2, std::uint64_t{count} * 12 + 4)) continue;

    Directory directory;
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint64_t entry = offset + 2 + std::uint64_t{i} * 12;
      std::uint32_t tag = tiff.u16(entry);
      std::uint32_t type = tiff.u16(entry + 2);
      std::uint32_t items = tiff.u32(entry + 4);
      std::uint64_t size = std::uint64_t{items} * type_size(type);
      // Values of up to four bytes sit in the entry itself, larger ones at the offset it holds:
      // one LONG is inline, two are not.
      std::uint64_t data = size <= 4 ? entry + 8 : tiff.u32(entry + 8);
      if (size == 0 || !tiff.has(data, size)) continue;
      if (tag == kNewSubFileType) {
        directory.main_image = (type == 3 ? tiff.u16(data) : tiff.u32(data)) == 0;
      } else if (tag == kSubIfds && (type == 4 || type == 13)) {
        for (std::uint32_t k = 0; k < items; ++k) pending.push_back(tiff.u32(data + 4 * k));
      } else if (tag == kOpcodeList2 || tag == kOpcodeList3) {
        auto span = tiff.bytes(data, size);
        auto &list = tag == kOpcodeList2 ? directory.lists.list2 : directory.lists.list3;
        list.emplace(span.begin(), span.end());
      }
    }
    // Queued after this directory's SubIFDs, so those are visited first.
    pending.push_back(tiff.u32(offset + 2 + std::uint64_t{count} * 12));

    bool has_lists = directory.lists.list2 || directory.lists.list3;
    if (has_lists && directory.main_image) return directory.lists;
    if (has_lists && !first_with_lists) first_with_lists = directory.lists;
  }
  return first_with_lists.value_or(DngOpcodeLists{});
}

}  // namespace vornel::rawd
