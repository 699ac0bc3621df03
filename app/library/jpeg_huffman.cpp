/*
 * Turns the code counts and symbols of a DHT into the tables that the inline readers in the header
 * index with upcoming bits. build() first assigns canonical codes, then fills the per-length
 * limits, the symbol lookup and the coefficient table. The pair and skip tables come last, since
 * they chain entries of tables filled before them. decodeLong() is the slower path for codes that
 * the symbol lookup cannot hold.
 */
#include "library/jpeg_huffman.h"

namespace vornel::library {

// Every check comes before the first write to a member, so a refused table leaves the previous
// contents intact.
bool JpegHuffmanTable::build(const std::uint8_t (&counts)[17], const std::uint8_t (&symbols)[256], bool isDc) {
  std::array<std::uint8_t, 257> lengths{};
  std::array<std::uint32_t, 256> codes{};
  int total = 0;
  for (int length = 1; length <= 16; ++length) {
    // Checked before writing, so at most 256 lengths are stored and the last of the 257 entries
    // stays 0, which ends the loop over the codes below.
    if (total + counts[length] > 256) return false;
    for (int i = 0; i < counts[length]; ++i) lengths[total++] = std::uint8_t(length);
  }
  // Canonical codes, shortest first; a length whose codes run out of room
  // (which would make a code of all ones) is refused, as libjpeg does.
  std::uint32_t code = 0;
  int length = lengths[0];
  for (int p = 0; lengths[p] != 0;) {
    while (lengths[p] == length) codes[p++] = code++;
    // For example, two codes of length 1 bring `code` to 2, which equals 1 << 1, so the table is
    // refused; one such code passes, and length 2 starts at binary 10.
    if (code >= (std::uint32_t{1} << length)) return false;
    code <<= 1;
    ++length;
  }
  for (int p = 0; p < total; ++p)
    if (isDc && symbols[p] > 15) return false;

  symbols_ = {};
  for (int p = 0; p < total; ++p) symbols_[p] = symbols[p];
  maxCode_.fill(-1);
  maxCode_[17] = 0xfffff;
  symbolOffset_.fill(0);
  for (int p = 0, l = 1; l <= 16; ++l) {
    if (counts[l] == 0) continue;
    // With two codes of length 2 (00 and 01), the first code of length 3 is 4 while its symbol
    // index is 2, so the offset is -2.
    symbolOffset_[l] = p - std::int32_t(codes[p]);
    p += counts[l];
    maxCode_[l] = std::int32_t(codes[p - 1]);
  }

  isDc_ = isDc;
  lookup_.fill(0);
  coefficients_.fill({});
  std::array<Skip, 1 << fastBits> single{};
  for (int p = 0; p < total; ++p) {
    const int l = lengths[p];
    if (l <= lookupBits) {
      // A short code owns every index that begins with it: code 101 of length 3 fills the 128
      // entries from 640 on.
      const std::uint32_t first = codes[p] << (lookupBits - l);
      for (std::uint32_t j = 0; j < (std::uint32_t{1} << (lookupBits - l)); ++j)
        lookup_[first + j] = std::uint16_t(l << 8 | symbols[p]);
    }
    const int size = isDc ? symbols[p] : symbols[p] & 15;
    // A zero size ends the block unless it is the run of sixteen zeros.
    const int run = isDc ? 0 : size != 0 || symbols[p] == 0xf0 ? symbols[p] >> 4 : 64;
    const int taken = l + size;
    const int advance = run == 64 ? 64 : run + 1;
    if (l <= fastBits) {
      const std::uint32_t first = codes[p] << (fastBits - l);
      for (std::uint32_t j = 0; j < (std::uint32_t{1} << (fastBits - l)); ++j)
        single[first + j] = Skip{std::uint8_t(taken), std::uint8_t(advance), 0};
    }
    // Entries left at length 0 send next() to its symbol-by-symbol path.
    if (taken > fastBits) continue;
    // Each pattern of extra bits gets its own entries: for size 3, pattern 2 gives 2 - 8 + 1 = -5
    // and pattern 5 stays 5.
    for (std::uint32_t extra = 0; extra < (std::uint32_t{1} << size); ++extra) {
      const std::uint32_t bits = (codes[p] << size | extra) << (fastBits - taken);
      // The value the extra bits code, as JpegBitReader::receiveExtended.
      const int value = size == 0 ? 0 : int(extra) < (1 << (size - 1)) ? int(extra) - (1 << size) + 1 : int(extra);
      for (std::uint32_t j = 0; j < (std::uint32_t{1} << (fastBits - taken)); ++j)
        coefficients_[bits + j] = Coefficient{std::int16_t(value), std::uint8_t(taken), std::uint8_t(run)};
    }
  }
  // A DC table gives one difference a block: no pairs, nothing to pass over.
  if (isDc) return true;
  constexpr std::uint32_t mask = (1u << fastBits) - 1;
  for (std::uint32_t index = 0; index <= mask; ++index) {
    const Coefficient first = coefficients_[index];
    Pair pair{first.value, 0, first.length, 0, first.run, 0};
    if (first.length != 0 && first.length < fastBits) {
      // The shift brings in zeros that are not stream data, so the second entry counts only if
      // both lengths together stay within the bits really looked up.
      const Coefficient second = coefficients_[(index << first.length) & mask];
      if (second.length != 0 && first.length + second.length <= fastBits) {
        pair.secondValue = second.value;
        pair.length = std::uint8_t(first.length + second.length);
        pair.secondRun = second.run;
      }
    }
    pairs_[index] = pair;
  }
  // Further symbols join while their bits are all within the lookup too.
  for (std::uint32_t index = 0; index <= mask; ++index) {
    Skip step = single[index];
    while (step.length != 0 && step.advance != 64 && step.length < fastBits) {
      const Skip next = single[(index << step.length) & mask];
      if (next.length == 0 || step.length + next.length > fastBits) break;
      // The guard takes the advance before the new symbol joins: advances 1, 2 and an end of block
      // give guard 3 and advance 64.
      step.guard = step.advance;
      step.length = std::uint8_t(step.length + next.length);
      step.advance = next.advance == 64 ? 64 : std::uint8_t(step.advance + next.advance);
    }
    skip_[index] = step;
  }
  return true;
}

// Tries the lengths from short to long; a length without codes has the limit -1, which no prefix
// can meet. A result of 0 is unambiguous because a found code puts its length, at least 11, in the
// high byte.
std::uint16_t JpegHuffmanTable::decodeLong(std::uint32_t next16) const {
  for (int length = lookupBits + 1; length <= 16; ++length) {
    const auto code = std::int32_t(next16 >> (16 - length));
    if (code <= maxCode_[length]) return std::uint16_t(length << 8 | symbols_[(code + symbolOffset_[length]) & 0xff]);
  }
  return 0;
}

}  // namespace vornel::library
