/*
 * Finds the capture date inside a JPEG and turns it into the short text that is stamped on a
 * picture. The JPEG's segments are walked until an Exif block turns up, its first TIFF directory
 * gives the offset of the Exif directory, and the DateTimeOriginal text read there is cut into
 * year, month and day. Nothing is kept between calls, and a step that fails answers nothing, which
 * the callers pass straight on.
 */
#include <algorithm>
#include <charconv>
#include <cstring>

#include "core/image_exif.h"
#include "core/stamp.h"

namespace vornel::stamp {
namespace {

// An entry of the first directory with this tag holds the offset of the Exif directory, where
// DateTimeOriginal lives.
constexpr std::uint16_t kExifDirectoryTag = 0x8769;
constexpr std::uint16_t kDateTimeOriginalTag = 0x9003;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// UTF-8 with every invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::span<const std::uint8_t> bytes) {
  std::string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::uint8_t lead = bytes[i];
    // The lead byte's high bits give the sequence length. A stray continuation byte or a lead from
    // 0xF8 up gets 0 and so counts as invalid.
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x6  ? 2
                               : (lead >> 4) == 0xE  ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 0;
    bool valid = length > 0 && i + length <= bytes.size();
    for (std::size_t k = 1; valid && k < length; ++k) valid = (bytes[i + k] & 0xC0) == 0x80;
    if (valid && length > 1) {
      // The shift leaves just the payload bits of the lead: 0x1F for two bytes, 0x0F for three,
      // 0x07 for four.
      std::uint32_t cp = lead & (0x7F >> length);
      for (std::size_t k = 1; k < length; ++k) cp = cp << 6 | (bytes[i + k] & 0x3F);
      // Indexed by length, this rejects overlong forms: C0 80 decodes to 0, below the 0x80 that
      // two bytes must reach. Surrogates and values past U+10FFFF fail as well.
      const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
      valid = cp >= smallest[length] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    }
    if (!valid) {
      out += "\xEF\xBF\xBD";
      // Just one byte is skipped, so the bytes after a bad lead are judged afresh: E2 82 41
      // becomes two replacement characters and then A.
      ++i;
      continue;
    }
    out.append(reinterpret_cast<const char *>(bytes.data() + i), length);
    i += length;
  }
  return out;
}

std::string trimmed(std::string text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && is_space(text[begin])) ++begin;
  while (end > begin && is_space(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// The DateTimeOriginal of one directory: the last such entry wins; any entry
// or value that leaves the data makes the whole answer nothing.
std::optional<std::string> read_ifd(const TiffStructure &tiff, std::uint64_t directory) {
  const auto count = tiff.u16(directory);
  if (!count || *count == 0) return std::nullopt;
  std::optional<std::string> found;
  for (std::uint32_t i = 0; i < *count; ++i) {
    const auto entry = tiff.entry(directory, i);
    if (!entry) return std::nullopt;
    if (entry->tag != kDateTimeOriginalTag) continue;
    // TIFF keeps values of up to four bytes in the entry itself; for longer ones that field holds
    // their offset. A usual 20-byte date with its closing zero is therefore read through the
    // offset.
    const std::uint64_t at = entry->count < 5 ? entry->value_offset : *tiff.u32(entry->value_offset);
    const auto value = tiff.bytes(at, entry->count);
    if (!value) return std::nullopt;
    const auto *zero = static_cast<const std::uint8_t *>(std::memchr(value->data(), 0, value->size()));
    const std::size_t length = zero ? static_cast<std::size_t>(zero - value->data()) : value->size();
    found = trimmed(utf8_lossy(value->first(length)));
  }
  return found;
}

// The whole field has to be digits after at most one plus sign, which from_chars would not accept
// by itself. "05" gives 5, while an empty field, "+", "-3", "5a" or a number beyond 32 bits gives
// nothing.
std::optional<std::uint32_t> parse_unsigned(std::string_view field) {
  if (!field.empty() && field.front() == '+') field.remove_prefix(1);
  if (field.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::string> parse_tiff_datetime_original(std::span<const std::uint8_t> bytes, std::size_t tiff_header) {
  const auto tiff = TiffStructure::at(bytes, tiff_header);
  if (!tiff) return std::nullopt;
  const std::uint64_t first = tiff->first_directory();
  const auto count = tiff->u16(first);
  if (!count || *count == 0) return std::nullopt;
  std::optional<std::uint32_t> exif_directory;
  for (std::uint32_t i = 0; i < *count; ++i) {
    const auto entry = tiff->entry(first, i);
    if (!entry) return std::nullopt;
    // A later pointer replaces an earlier one, and the loop runs on to the end, so an unreadable
    // entry after the pointer still makes the answer nothing.
    if (entry->tag == kExifDirectoryTag) exif_directory = *tiff->u32(entry->value_offset);
  }
  if (!exif_directory) return std::nullopt;
  return read_ifd(*tiff, *exif_directory);
}

std::optional<std::string> jpeg_capture_date_stamp_text(std::span<const std::uint8_t> bytes) {
  static constexpr std::uint8_t kExifPreamble[6] = {'E', 'x', 'i', 'f', 0, 0};
  if (bytes.size() < 12 || bytes[0] != 0xFF || bytes[1] != 0xD8) return std::nullopt;
  std::size_t at = 2;
  while (at + 2 <= bytes.size()) {
    if (bytes[at] != 0xFF) break;
    const std::uint8_t marker = bytes[at + 1];
    // After a start of scan (DA) comes compressed image data instead of further segments with
    // lengths, so the walk ends there, as it does at the end of image (D9).
    if (marker == 0xDA || marker == 0xD9 || at + 4 > bytes.size()) break;
    // The big-endian length counts its own two bytes but not the marker's. A segment at 2 with
    // length 16 is followed by one at 2 + 2 + 16 = 20.
    const std::size_t length = std::size_t{bytes[at + 2]} << 8 | bytes[at + 3];
    if (length < 2 || at + 2 + length > bytes.size()) break;
    const std::size_t content = at + 4;
    // Other metadata also uses E1 segments, so the preamble decides whether this one is Exif.
    if (marker == 0xE1 && content + 6 <= bytes.size() && std::memcmp(bytes.data() + content, kExifPreamble, 6) == 0) {
      const auto date = parse_tiff_datetime_original(bytes, content + 6);
      // The first Exif segment settles the answer; without a usable date in it, later segments are
      // not tried.
      return date ? format_stamp_date(*date) : std::nullopt;
    }
    at += 2 + length;
    if (at + 4 > bytes.size()) break;
  }
  return std::nullopt;
}

// Cuts the text at colons and spaces and uses the first three fields, so "2024:05:17 10:30:00"
// becomes "2024 5 17". The year is copied as text and must be four bytes long; month and day go
// through numbers, which drops their leading zeros.
std::optional<std::string> format_stamp_date(std::string_view exif_date) {
  std::string_view fields[3];
  std::size_t start = 0;
  for (int f = 0; f < 3; ++f) {
    if (start > exif_date.size()) return std::nullopt;
    // When no separator is left, min turns npos into the text's size. The next start is then one
    // past the size, which the check above takes as a missing field.
    const std::size_t end = std::min(exif_date.find_first_of(": ", start), exif_date.size());
    fields[f] = exif_date.substr(start, end - start);
    start = end + 1;
  }
  if (fields[0].size() != 4) return std::nullopt;
  const auto month = parse_unsigned(fields[1]);
  const auto day = parse_unsigned(fields[2]);
  if (!month || *month < 1 || *month > 12 || !day || *day < 1 || *day > 31) return std::nullopt;
  return std::string(fields[0]) + " " + std::to_string(*month) + " " + std::to_string(*day);
}

}  // namespace vornel::stamp
