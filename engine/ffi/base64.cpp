/*
 * Converts bytes to padded Base64 text and back. Both directions pack three bytes and four
 * characters through one 24-bit integer, and both rest on a single alphabet string: the encoder
 * indexes it, the decoder uses a reverse table built from it at compile time. No mutable state is
 * shared, so calls may come in any order.
 */
#include "ffi/base64.h"

#include <array>

namespace vornel::ffi {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> decoding_table() {
  std::array<std::int8_t, 256> table{};
  // Bytes outside the alphabet must read as negative; the zero the array starts with would pass
  // for 'A'.
  table.fill(-1);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i)
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return table;
}

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out.push_back(kAlphabet[(group >> 18) & 63]);
    out.push_back(kAlphabet[(group >> 12) & 63]);
    out.push_back(kAlphabet[(group >> 6) & 63]);
    out.push_back(kAlphabet[group & 63]);
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // One byte left gives two characters and two pads, two bytes give three and one; the missing
    // low bytes count as zero bits.
    std::uint32_t group = std::uint32_t{bytes[i]} << 16;
    if (rest == 2) group |= std::uint32_t{bytes[i + 1]} << 8;
    out.push_back(kAlphabet[(group >> 18) & 63]);
    out.push_back(kAlphabet[(group >> 12) & 63]);
    out.push_back(rest == 2 ? kAlphabet[(group >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> base64_decode_lines(std::string_view text) {
  static constexpr auto table = decoding_table();
  std::string joined;
  joined.reserve(text.size());
  for (char c : text)
    if (c != '\r' && c != '\n') joined.push_back(c);
  if (joined.empty() || joined.size() % 4 != 0) return std::nullopt;

  std::vector<std::uint8_t> out;
  out.reserve(joined.size() / 4 * 3);
  for (std::size_t at = 0; at < joined.size(); at += 4) {
    const std::string_view group(joined.data() + at, 4);
    const std::size_t first_pad = group.find('=');
    const std::size_t data_chars = first_pad == std::string_view::npos ? 4 : first_pad;
    std::size_t pads = 0;
    for (char c : group) pads += c == '=' ? 1 : 0;
    // Comparing the first pad's position with the pad count rejects data after a pad: "A=BC" has
    // one data character before the pad, but 4 - 1 = 3 are required.
    if (pads > 2 || data_chars != 4 - pads) return std::nullopt;
    std::uint32_t bits = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      std::uint32_t sextet = 0;
      if (k < data_chars) {
        // The cast keeps the index within 0 to 255 where char is signed.
        const std::int8_t value = table[static_cast<unsigned char>(group[k])];
        if (value < 0) return std::nullopt;
        sextet = static_cast<std::uint32_t>(value);
      }
      bits = (bits << 6) | sextet;
    }
    out.push_back(static_cast<std::uint8_t>(bits >> 16));
    if (pads < 2) out.push_back(static_cast<std::uint8_t>(bits >> 8));
    if (pads == 0) out.push_back(static_cast<std::uint8_t>(bits));
  }
  return out;
}

}  // namespace vornel::ffi
