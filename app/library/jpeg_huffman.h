#pragma once

// The entropy-coded data of a baseline JPEG scan read bit by bit, and its
// Huffman codes decoded by table lookup, for the eighth-scale decode.
// A code no table holds is reported, never guessed at, so the caller can
// hand the stream to libjpeg, which decides what a damaged stream shows.

#include <array>
#include <cstdint>
#include <cstring>

#include <QtEndian>

namespace vornel::library {

// Reads the entropy-coded data of a scan in place. A stuffed 0xFF 0x00
// reads as 0xFF; a marker, or the end of the data, reads as zero bits
// counted as padding, so consuming any of them shows as overran().
class JpegBitReader {
 public:
  JpegBitReader(const std::uint8_t *begin, const std::uint8_t *end) : next_(begin), end_(end) { refill(); }

  // At least 56 bits ready: room for the longest code and the longest run
  // of extra bits after it, with 25 to spare. It only adds bits below those
  // ready, so a lookup of the first ones need not wait for it: a decode
  // looks up with the bits it has, refills, then consumes. Refilling every
  // time costs less than a branch on how many bits are left, which goes
  // either way. Everything here is inline, so a decode loop keeps the
  // reader in registers.
  void refill() {
    if (end_ - next_ >= 8) {
      std::uint64_t word;
      std::memcpy(&word, next_, sizeof word);
      word = qFromBigEndian(word);
      // Without a 0xFF among the eight bytes there is nothing to unstuff:
      // take as many whole bytes as fit, and the leading bits of the next,
      // which the next refill takes again.
      constexpr std::uint64_t ones = 0x0101010101010101u;
      if (((~word - ones) & word & (ones << 7)) == 0) {
        bits_ |= word >> count_;
        next_ += (63 - count_) >> 3;
        count_ |= 56;
        return;
      }
    }
    refillBytes();
  }
  // The next `n` bits (1 to 32) without consuming them.
  std::uint32_t peek(int n) const { return std::uint32_t(bits_ >> (64 - n)); }
  void skip(int n) {
    bits_ <<= n;
    count_ -= n;
  }
  // `n` extra bits as the signed value they code; 0 when `n` is 0.
  int receiveExtended(int n) {
    if (n == 0) return 0;
    const int raw = int(peek(n));
    skip(n);
    return raw < (1 << (n - 1)) ? raw - (1 << n) + 1 : raw;
  }

  // Whether a bit past the data has been consumed: the stream ended or
  // met a marker while the scan still needed bits.
  bool overran() const { return count_ < padding_; }

  // Steps over the restart marker that must follow the data consumed so
  // far: only the fill bits of the last byte may be left, then RSTn after
  // any 0xFF fill bytes. False when something else is there.
  bool restart(int index) {
    if (overran() || count_ - padding_ >= 8) return false;
    const std::uint8_t *marker = next_;
    while (marker < end_ && *marker == 0xff) ++marker;
    if (marker == next_ || marker == end_ || *marker != 0xd0 + index) return false;
    *this = JpegBitReader(marker + 1, end_);
    return true;
  }

 private:
  void refillBytes() {
    while (count_ < 56) {
      std::uint64_t byte = 0;
      const bool atMarker = next_ < end_ && next_[0] == 0xff && (end_ - next_ < 2 || next_[1] != 0);
      if (next_ < end_ && !atMarker) {
        byte = *next_;
        next_ += byte == 0xff ? 2 : 1;
      } else {
        padding_ += 8;
      }
      bits_ |= byte << (56 - count_);
      count_ += 8;
    }
  }

  const std::uint8_t *next_;
  const std::uint8_t *end_;
  // Bits not yet consumed, the first one in the top bit; below the
  // `count_` valid ones lie the leading bits of the next byte or zeros.
  std::uint64_t bits_ = 0;
  int count_ = 0;  // at most 63, so a refill's shift stays within the word
  // Zero bits at the bottom of the valid ones that stand for data the
  // stream lacks.
  int padding_ = 0;
};

class JpegHuffmanTable {
 public:
  // Codes up to this long decode with one lookup.
  static constexpr int lookupBits = 10;

  // Builds the table from a DHT's counts per code length (counts[1..16])
  // and its symbols; false when libjpeg would refuse the table.
  bool build(const std::uint8_t (&counts)[17], const std::uint8_t (&symbols)[256], bool isDc);

  // The next symbol, or -1 for a code no table holds. Needs 16 bits ready.
  int decode(JpegBitReader &reader) const {
    std::uint16_t entry = lookup_[reader.peek(lookupBits)];
    if (entry == 0) {
      entry = decodeLong(reader.peek(16));
      if (entry == 0) return -1;
    }
    reader.skip(entry >> 8);
    return entry & 0xff;
  }

  // Codes and extra bits that fit in this many bits take one lookup.
  static constexpr int fastBits = 12;

  // The next coefficient, or for a DC table the next DC difference: its
  // value and how many zeros go before it along the zigzag (15 with value
  // 0 for a run of sixteen zeros; 64 for the end of the block). False for
  // a code no table holds. Needs `fastBits` ready, refills, and leaves at
  // least 25.
  bool next(JpegBitReader &reader, int &run, int &value) const {
    const Coefficient entry = coefficients_[reader.peek(fastBits)];
    reader.refill();
    if (entry.length != 0) {
      reader.skip(entry.length);
      run = entry.run;
      value = entry.value;
      return true;
    }
    const int symbol = decode(reader);
    if (symbol < 0) return false;
    const int size = isDc_ ? symbol : symbol & 15;
    run = isDc_ ? 0 : size != 0 || symbol == 0xf0 ? symbol >> 4 : 64;
    value = reader.receiveExtended(size);
    return true;
  }

  // One lookup for the next one or two AC coefficients of a block, as
  // next() reads them: the second when both symbols' codes and extra bits
  // fit in `fastBits` and the first leaves the block unfinished (the caller
  // knows: k < 63 after the first), else the first alone. First length 0:
  // read it with next(). Needs `fastBits` ready.
  struct Pair {
    std::int16_t firstValue;
    std::int16_t secondValue;
    std::uint8_t firstLength;
    std::uint8_t length;  // of both; 0 when the second is not within the lookup
    std::uint8_t firstRun;
    std::uint8_t secondRun;
  };
  Pair pair(const JpegBitReader &reader) const { return pairs_[reader.peek(fastBits)]; }

  // One lookup for the next AC coefficients of a block whose values are
  // not needed: as many symbols as have their codes and extra bits within
  // `fastBits`. `advance` moves along the zigzag, 64 for an end of block.
  // The symbols after the first belong to the block only if those before
  // the last leave it unfinished (k + guard < 64); otherwise read them one
  // at a time with next(). A symbol whose code is within `fastBits` but
  // whose extra bits run past them comes alone, its length above
  // `fastBits`. Length 0: a longer code, or none; read it with next().
  // Four bytes, so the lookup is one scaled load.
  struct alignas(4) Skip {
    std::uint8_t length;
    std::uint8_t advance;
    std::uint8_t guard;  // the advance of all symbols but the last
  };
  Skip skip(const JpegBitReader &reader) const { return skip_[reader.peek(fastBits)]; }

 private:
  // (length << 8) | symbol for a code longer than lookupBits at the top
  // of `next16`; 0 when no code is there.
  std::uint16_t decodeLong(std::uint32_t next16) const;

  // (length << 8) | symbol for every code up to lookupBits long; 0 else.
  std::array<std::uint16_t, 1 << lookupBits> lookup_{};
  struct Coefficient {
    std::int16_t value;
    std::uint8_t length;  // 0: not in one lookup
    std::uint8_t run;
  };
  std::array<Coefficient, 1 << fastBits> coefficients_{};
  std::array<Skip, 1 << fastBits> skip_{};
  std::array<Pair, 1 << fastBits> pairs_{};
  bool isDc_ = false;
  // The largest code of each length (-1 when none) and the offset from a
  // code of that length to its symbol, as canonical codes are read.
  std::array<std::int32_t, 18> maxCode_{};
  std::array<std::int32_t, 17> symbolOffset_{};
  std::array<std::uint8_t, 256> symbols_{};
};

}  // namespace vornel::library
