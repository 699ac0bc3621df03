#include "library/eighth_scale_jpeg.h"

#include "library/jpeg_huffman.h"

#include <QtEndian>

#include <array>
#include <bit>
#include <cstdio>
#include <memory>
#include <vector>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace vornel::library::EighthScaleJpeg {

namespace {

// libjpeg refuses an MCU of more blocks than this.
constexpr int maxBlocksInMcu = 10;

// Where the coefficient read at each zigzag index lands in the block. A
// run past the block's end (damage libjpeg does not report) lands on the
// last coefficient, as in libjpeg's own table, and so does the zero an end
// of block counts as (see JpegHuffmanTable::next).
constexpr std::array<std::uint8_t, 128> landing = [] {
  constexpr std::uint8_t zigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                       12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                       35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                       58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
  std::array<std::uint8_t, 128> table{};
  for (std::size_t k = 0; k < table.size(); ++k) table[k] = k < 64 ? zigzag[k] : 63;
  return table;
}();

// libjpeg's limit after an inverse DCT: the value is taken modulo 1024 and
// centred, so values far out of range wrap instead of clamping.
std::uint8_t idctSample(int value) {
  const int wrapped = value & 1023;
  if (wrapped < 128) return std::uint8_t(wrapped + 128);
  if (wrapped < 512) return 255;
  if (wrapped < 896) return 0;
  return std::uint8_t(wrapped - 896);
}

// Rounding right shift, as libjpeg's DESCALE.
constexpr int descale(int value, int bits) { return (value + (1 << (bits - 1))) >> bits; }

// The one sample of a block at 1/8: its DC value, rounded.
std::uint8_t idct1x1(int dequantizedDc) { return idctSample(descale(dequantizedDc, 3)); }

// libjpeg's reduced inverse DCT to 2 × 2 samples, which it uses for a
// component sampled at half the resolution of the largest in both
// directions (the chroma of 4:2:0), reads the coefficients in rows and
// columns 0, 1, 3, 5 and 7; its first pass runs down each of those columns,
// the second along the two rows that gives.
constexpr int reducedLines[5] = {0, 1, 3, 5, 7};

// Each natural position's line among those five, or -1.
constexpr std::array<std::int8_t, 8> reducedLine = {0, 1, -1, 2, -1, 3, -1, 4};

// The weights of the odd lines 1, 3, 5 and 7 (line 0 is the even term).
constexpr int reducedWeight[5] = {0, 29692, -10426, 6967, -5906};

// The AC coefficients it reads; a block with none of them set is flat.
constexpr std::uint64_t reducedAcs = [] {
  std::uint64_t mask = 0;
  for (int row : reducedLines)
    for (int column : reducedLines) mask |= std::uint64_t{1} << (row * 8 + column);
  return mask & ~std::uint64_t{1};
}();

// Its SIMD version agrees with libjpeg's C while every dequantized
// coefficient stays within this, far beyond what an encoder writes for
// 8-bit samples; then nothing overflows 16 bits after its first pass or
// 32 bits in its second.
constexpr int reducedInputLimit = 2047;

bool withinReducedLimit(int dequantized) {
  return unsigned(dequantized + reducedInputLimit) <= unsigned(2 * reducedInputLimit);
}

// The reduced inverse DCT of a block whose DC is `dc` and whose set AC
// coefficients are `set`: each one adds its term to its column's sums, so
// the zeros cost nothing. False for inputs beyond the limit.
bool idct2x2(int dc, const std::int16_t *coefficients, const std::int16_t *quant, std::uint64_t set,
             std::uint8_t *out, int stride) {
  int even[5] = {dc * quant[0] * (1 << 15), 0, 0, 0, 0};
  int odd[5] = {};
  bool within = withinReducedLimit(dc * quant[0]);
  for (set &= reducedAcs; set != 0; set &= set - 1) {
    const int at = std::countr_zero(set);
    const int z = coefficients[at] * quant[at];
    within &= withinReducedLimit(z);
    const int row = reducedLine[std::size_t(at >> 3)];
    const int column = reducedLine[std::size_t(at & 7)];
    if (row == 0)
      even[column] = z * (1 << 15);
    else
      odd[column] += z * reducedWeight[row];
  }
  if (!within) return false;
  int work[2][5];
  for (int c = 0; c < 5; ++c) {
    work[0][c] = descale(even[c] + odd[c], 13);
    work[1][c] = descale(even[c] - odd[c], 13);
  }
  for (int row = 0; row < 2; ++row) {
    const int *w = work[row];
    const int rowEven = w[0] * (1 << 15);
    int rowOdd = 0;
    for (int c = 1; c < 5; ++c) rowOdd += w[c] * reducedWeight[c];
    out[row * stride] = idctSample(descale(rowEven + rowOdd, 20));
    out[row * stride + 1] = idctSample(descale(rowEven - rowOdd, 20));
  }
  return true;
}

// Passes over one block's AC coefficients. A refill leaves room for two
// steps out of the skip table, so the second one goes without a check.
bool skipAcs(JpegBitReader &reader, const JpegHuffmanTable &table) {
  const auto take = [&](JpegHuffmanTable::Skip step, int &k) {
    const bool whole = k + step.guard < 64;
    reader.skip(whole ? step.length : step.firstLength);
    k += whole ? step.advance : step.firstAdvance;
  };
  for (int k = 1; k < 64;) {
    reader.refill();
    JpegHuffmanTable::Skip step = table.skip(reader);
    if (step.length != 0) {
      take(step, k);
      if (k >= 64) break;
      step = table.skip(reader);
      if (step.length != 0) {
        take(step, k);
        continue;
      }
      reader.refill();
    }
    int run, value;
    if (!table.next(reader, run, value)) return false;
    k += run + 1;
  }
  return true;
}

// One block's AC coefficients into `block` (natural order, zeroed);
// `set` gains a bit for each position given a value other than zero.
bool decodeAcs(JpegBitReader &reader, const JpegHuffmanTable &table, std::int16_t *block, std::uint64_t &set) {
  for (int k = 1; k < 64; ++k) {
    reader.refill();
    int run, value;
    if (!table.next(reader, run, value)) return false;
    k += run;
    block[landing[k]] = std::int16_t(value);
    set |= std::uint64_t(value != 0) << landing[k];
  }
  return true;
}

// libjpeg-turbo's fixed-point YCbCr to RGB tables.
struct YccTables {
  std::array<int, 256> crToR, cbToB, crToG, cbToG;
  YccTables() {
    const auto fix = [](double x) { return int(x * 65536 + 0.5); };
    for (int i = 0; i < 256; ++i) {
      const int x = i - 128;
      crToR[i] = (fix(1.40200) * x + 32768) >> 16;
      cbToB[i] = (fix(1.77200) * x + 32768) >> 16;
      crToG[i] = -fix(0.71414) * x;
      cbToG[i] = -fix(0.34414) * x + 32768;
    }
  }
};

std::uint8_t clampSample(int value) { return std::uint8_t(value < 0 ? 0 : value > 255 ? 255 : value); }

struct Component {
  int blocksAcross = 1;  // in one MCU
  int blocksDown = 1;
  int samplesPerBlock = 1;  // a side: 1, or 2 through the reduced inverse DCT
  const JpegHuffmanTable *dc = nullptr;
  const JpegHuffmanTable *ac = nullptr;
  std::array<std::int16_t, 64> quant{};
  // Output pixels per sample of `plane`, across and down.
  int repeatAcross = 1;
  int repeatDown = 1;
  std::vector<std::uint8_t> plane;
  int stride = 0;
  std::uint32_t prediction = 0;
};

class Decoder {
 public:
  explicit Decoder(const jpeg_decompress_struct &header) : header_(header) {}

  QImage run() {
    if (!plan()) return {};
    if (!decodeScan()) return {};
    return assemble();
  }

 private:
  bool plan();
  const JpegHuffmanTable *table(JHUFF_TBL *const *tables, int index, bool isDc);
  bool decodeScan();
  bool decodeBlock(JpegBitReader &reader, Component &c, int blockX, int blockY);
  QImage assemble() const;

  const jpeg_decompress_struct &header_;
  std::vector<Component> components_;  // in scan order
  std::array<int, 4> outputOrder_{};   // scan index of Y, Cb, Cr
  int mcusAcross_ = 0;
  int mcusDown_ = 0;
  std::array<std::unique_ptr<JpegHuffmanTable>, 8> tables_;
  // The coefficients of the block being decoded for the reduced inverse
  // DCT, zero between blocks.
  std::array<std::int16_t, 64> block_{};
};

bool Decoder::plan() {
  const jpeg_decompress_struct &h = header_;
  constexpr J_COLOR_SPACE nativeRgb32 = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB;
  const bool grey = h.num_components == 1 && h.jpeg_color_space == JCS_GRAYSCALE && h.out_color_space == JCS_GRAYSCALE;
  const bool ycc = h.num_components == 3 && h.jpeg_color_space == JCS_YCbCr && h.out_color_space == nativeRgb32;
  if (!grey && !ycc) return false;
  if (h.progressive_mode || h.arith_code || h.data_precision != 8 || h.CCIR601_sampling) return false;
  if (h.scale_num != 1 || h.scale_denom != 8 || h.min_DCT_scaled_size != 1) return false;
  if (h.comps_in_scan != h.num_components || h.Ss != 0 || h.Se != 63 || h.Ah != 0 || h.Al != 0) return false;
  if (h.src == nullptr || h.output_width == 0 || h.output_height == 0) return false;

  const int maxAcross = h.max_h_samp_factor;
  const int maxDown = h.max_v_samp_factor;
  const bool interleaved = h.comps_in_scan > 1;
  if (interleaved) {
    mcusAcross_ = int((h.image_width + 8 * maxAcross - 1) / (8 * maxAcross));
    mcusDown_ = int((h.image_height + 8 * maxDown - 1) / (8 * maxDown));
  } else {
    mcusAcross_ = int(h.cur_comp_info[0]->width_in_blocks);
    mcusDown_ = int(h.cur_comp_info[0]->height_in_blocks);
  }
  int blocksInMcu = 0;
  for (int i = 0; i < h.comps_in_scan; ++i) {
    const jpeg_component_info &info = *h.cur_comp_info[i];
    Component c;
    if (interleaved) {
      c.blocksAcross = info.h_samp_factor;
      c.blocksDown = info.v_samp_factor;
    }
    blocksInMcu += c.blocksAcross * c.blocksDown;
    c.samplesPerBlock = info.DCT_scaled_size;
    if (c.samplesPerBlock != 1 && c.samplesPerBlock != 2) return false;
    // libjpeg only repeats samples by whole factors.
    const int across = info.h_samp_factor * c.samplesPerBlock;
    const int down = info.v_samp_factor * c.samplesPerBlock;
    if (maxAcross % across != 0 || maxDown % down != 0) return false;
    c.repeatAcross = maxAcross / across;
    c.repeatDown = maxDown / down;

    if (info.quant_tbl_no < 0 || info.quant_tbl_no >= NUM_QUANT_TBLS) return false;
    const JQUANT_TBL *quant = h.quant_tbl_ptrs[info.quant_tbl_no];
    if (quant == nullptr) return false;
    // libjpeg keeps the table for its scaled inverse DCTs in 16 bits.
    for (int k = 0; k < 64; ++k) c.quant[k] = std::int16_t(quant->quantval[k]);
    c.dc = table(h.dc_huff_tbl_ptrs, info.dc_tbl_no, true);
    c.ac = table(h.ac_huff_tbl_ptrs, info.ac_tbl_no, false);
    if (c.dc == nullptr || c.ac == nullptr) return false;

    c.stride = mcusAcross_ * c.blocksAcross * c.samplesPerBlock;
    c.plane.resize(std::size_t(c.stride) * mcusDown_ * c.blocksDown * c.samplesPerBlock);
    if (ycc) outputOrder_[info.component_index] = i;
    components_.push_back(std::move(c));
  }
  return blocksInMcu <= maxBlocksInMcu;
}

const JpegHuffmanTable *Decoder::table(JHUFF_TBL *const *tables, int index, bool isDc) {
  if (index < 0 || index >= NUM_HUFF_TBLS || tables[index] == nullptr) return nullptr;
  std::unique_ptr<JpegHuffmanTable> &built = tables_[(isDc ? 0 : NUM_HUFF_TBLS) + index];
  if (!built) {
    built = std::make_unique<JpegHuffmanTable>();
    if (!built->build(tables[index]->bits, tables[index]->huffval, isDc)) return nullptr;
  }
  return built.get();
}

bool Decoder::decodeBlock(JpegBitReader &reader, Component &c, int blockX, int blockY) {
  reader.refill();
  int run, difference;
  if (!c.dc->next(reader, run, difference)) return false;
  // libjpeg sums the differences in an int and keeps the sum's low 16 bits.
  c.prediction += std::uint32_t(difference);
  const auto dc = std::int16_t(c.prediction);
  if (c.samplesPerBlock == 1) {
    if (!skipAcs(reader, *c.ac)) return false;
    c.plane[std::size_t(blockY) * c.stride + blockX] = idct1x1(dc * c.quant[0]);
    return true;
  }
  std::uint64_t set = 0;
  if (!decodeAcs(reader, *c.ac, block_.data(), set)) return false;
  std::uint8_t *out = &c.plane[std::size_t(2 * blockY) * c.stride + 2 * blockX];
  bool within = true;
  if ((set & reducedAcs) != 0) {
    within = idct2x2(dc, block_.data(), c.quant.data(), set, out, c.stride);
  } else {
    // A flat block: both passes reduce to the one-sample rounding.
    const int dequantizedDc = dc * c.quant[0];
    within = withinReducedLimit(dequantizedDc);
    out[0] = out[1] = out[c.stride] = out[c.stride + 1] = idct1x1(dequantizedDc);
  }
  // Back to zeros for the next block: only the coefficients set are not.
  for (; set != 0; set &= set - 1) block_[std::size_t(std::countr_zero(set))] = 0;
  return within;
}

bool Decoder::decodeScan() {
  const jpeg_source_mgr &source = *header_.src;
  JpegBitReader reader(source.next_input_byte, source.next_input_byte + source.bytes_in_buffer);
  const unsigned int interval = header_.restart_interval;
  unsigned int untilRestart = interval;
  int restartIndex = 0;
  for (int mcuY = 0; mcuY < mcusDown_; ++mcuY) {
    for (int mcuX = 0; mcuX < mcusAcross_; ++mcuX) {
      if (interval != 0) {
        if (untilRestart == 0) {
          if (!reader.restart(restartIndex)) return false;
          restartIndex = (restartIndex + 1) & 7;
          untilRestart = interval;
          for (Component &c : components_) c.prediction = 0;
        }
        --untilRestart;
      }
      for (Component &c : components_)
        for (int y = 0; y < c.blocksDown; ++y)
          for (int x = 0; x < c.blocksAcross; ++x)
            if (!decodeBlock(reader, c, mcuX * c.blocksAcross + x, mcuY * c.blocksDown + y)) return false;
      if (reader.overran()) return false;
    }
  }
  return true;
}

QImage Decoder::assemble() const {
  const int width = int(header_.output_width);
  const int height = int(header_.output_height);
  if (components_.size() == 1) {
    QImage image(width, height, QImage::Format_Grayscale8);
    if (image.isNull()) return {};
    const Component &luma = components_[0];
    for (int y = 0; y < height; ++y)
      std::copy_n(&luma.plane[std::size_t(y) * luma.stride], width, image.scanLine(y));
    return image;
  }
  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull()) return {};
  static const YccTables tables;
  const Component &luma = components_[outputOrder_[0]];
  const Component &blue = components_[outputOrder_[1]];
  const Component &red = components_[outputOrder_[2]];
  // A component's row as wide as the image: its own row when its samples
  // are not repeated across, else expanded into `spread`.
  std::vector<std::uint8_t> spread(std::size_t(3) * width);
  const auto rowOf = [&](const Component &c, int y, std::uint8_t *into) -> const std::uint8_t * {
    const std::uint8_t *row = &c.plane[std::size_t(y / c.repeatDown) * c.stride];
    if (c.repeatAcross == 1) return row;
    for (int x = 0; x < width; ++x) into[x] = row[x / c.repeatAcross];
    return into;
  };
  for (int y = 0; y < height; ++y) {
    const std::uint8_t *ys = rowOf(luma, y, spread.data());
    const std::uint8_t *cbs = rowOf(blue, y, spread.data() + width);
    const std::uint8_t *crs = rowOf(red, y, spread.data() + 2 * width);
    auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const int l = ys[x];
      const int cb = cbs[x];
      const int cr = crs[x];
      out[x] = qRgb(clampSample(l + tables.crToR[cr]), clampSample(l + ((tables.cbToG[cb] + tables.crToG[cr]) >> 16)),
                    clampSample(l + tables.cbToB[cb]));
    }
  }
  return image;
}

}  // namespace

QImage decode(const jpeg_decompress_struct &header) { return Decoder(header).run(); }

}  // namespace vornel::library::EighthScaleJpeg
