#include "library/eighth_scale_jpeg.h"

#include "library/jpeg_huffman.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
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

std::uint8_t clampSample(int value) { return std::uint8_t(std::clamp(value, 0, 255)); }

// libjpeg's limit after an inverse DCT: the value is taken modulo 1024 and
// centred, so values far out of range wrap instead of clamping. Computed
// without branches: which way a sample goes depends on the picture.
std::uint8_t idctSample(int value) {
  const int centred = ((value & 1023) ^ 512) - 512;
  return clampSample(centred + 128);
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
// Each natural position's line among those five, or -1.
constexpr std::array<std::int8_t, 8> reducedLine = {0, 1, -1, 2, -1, 3, -1, 4};

// The weights of the odd lines 1, 3, 5 and 7 (line 0 is the even term).
constexpr int reducedWeight[5] = {0, 29692, -10426, 6967, -5906};

// Its SIMD version agrees with libjpeg's C while every dequantized
// coefficient stays within this, far beyond what an encoder writes for
// 8-bit samples; then nothing overflows 16 bits after its first pass or
// 32 bits in its second.
constexpr int reducedInputLimit = 2047;

bool withinReducedLimit(int dequantized) {
  return unsigned(dequantized + reducedInputLimit) <= unsigned(2 * reducedInputLimit);
}

// The first pass is linear up to its rounding: a column's sums for the two
// output rows are the sums of each coefficient's dequantized value times
// its weight. So each coefficient adds its share as it is decoded, and a
// block's zeros cost nothing. The shares are kept modulo 2^32: they are
// exact whenever every coefficient is within the limit, and the block goes
// to libjpeg otherwise.
struct ColumnSums {
  std::array<std::uint32_t, 6> top{};  // toward output row 0; [5] collects what the pass does not read
  std::array<std::uint32_t, 6> bottom{};
  bool within = true;
};

// One coefficient's part in those sums, by its zigzag index.
struct ReducedTerm {
  std::uint32_t top = 0;         // its dequantizing factor times its weight toward row 0
  std::uint32_t bottom = 0;      // and toward row 1
  std::uint16_t limit = 0x7fff;  // the largest value whose dequantized value is within the limit
  std::uint8_t column = 5;

  void add(int value, ColumnSums &sums) const {
    sums.top[column] += std::uint32_t(value) * top;
    sums.bottom[column] += std::uint32_t(value) * bottom;
    sums.within &= unsigned(value + limit) <= unsigned(2 * limit);
  }
};

using ReducedTerms = std::array<ReducedTerm, 128>;

ReducedTerms reducedTerms(const std::array<std::int16_t, 64> &quant) {
  ReducedTerms terms;
  for (std::size_t k = 0; k < terms.size(); ++k) {
    const int at = landing[k];
    const int row = reducedLine[std::size_t(at >> 3)];
    const int column = reducedLine[std::size_t(at & 7)];
    if (row < 0 || column < 0) continue;
    const int q = quant[std::size_t(at)];
    ReducedTerm &term = terms[k];
    term.column = std::uint8_t(column);
    term.limit = std::uint16_t(q == 0 ? 0x7fff : reducedInputLimit / std::abs(q));
    const int even = row == 0 ? 1 << 15 : 0;
    term.top = std::uint32_t(q) * std::uint32_t(even + reducedWeight[row]);
    term.bottom = std::uint32_t(q) * std::uint32_t(even - reducedWeight[row]);
  }
  return terms;
}

// The second pass over the sums the first pass gives.
void idct2x2(const ColumnSums &sums, std::uint8_t *out, int stride) {
  for (int row = 0; row < 2; ++row) {
    const std::array<std::uint32_t, 6> &column = row == 0 ? sums.top : sums.bottom;
    int w[5];
    for (int c = 0; c < 5; ++c) w[c] = descale(std::int32_t(column[std::size_t(c)]), 13);
    const int rowEven = w[0] * (1 << 15);
    int rowOdd = 0;
    for (int c = 1; c < 5; ++c) rowOdd += w[c] * reducedWeight[c];
    out[row * stride] = idctSample(descale(rowEven + rowOdd, 20));
    out[row * stride + 1] = idctSample(descale(rowEven - rowOdd, 20));
  }
}

// Passes over one block's AC coefficients. A refill leaves 56 bits ready;
// a step within the lookup takes at most fastBits of them, so a second
// such step goes without a refill, and a symbol whose extra bits run past
// the lookup is passed over whole from its own entry. Either way more than
// fastBits are left for the next lookup.
bool skipAcs(JpegBitReader &reader, const JpegHuffmanTable &table) {
  for (int k = 1; k < 64;) {
    JpegHuffmanTable::Skip step = table.skip(reader);
    reader.refill();
    if (step.length == 0 || k + step.guard >= 64) {
      int run, value;
      if (!table.next(reader, run, value)) return false;
      k += run + 1;
      continue;
    }
    reader.skip(step.length);
    k += step.advance;
    if (k >= 64 || step.length > JpegHuffmanTable::fastBits) continue;
    step = table.skip(reader);
    if (unsigned(step.length - 1) < unsigned(JpegHuffmanTable::fastBits) && k + step.guard < 64) {
      reader.skip(step.length);
      k += step.advance;
    }
  }
  return true;
}

// One block's AC coefficients, each added to `sums` by its term, two at a
// time where they fit in one lookup.
bool decodeAcs(JpegBitReader &reader, const JpegHuffmanTable &table, const ReducedTerms &terms, ColumnSums &sums) {
  for (int k = 1; k < 64; ++k) {
    const JpegHuffmanTable::Pair pair = table.pair(reader);
    reader.refill();
    if (pair.firstLength == 0) {
      int run, value;
      if (!table.next(reader, run, value)) return false;
      k += run;
      terms[std::size_t(k)].add(value, sums);
      continue;
    }
    k += pair.firstRun;
    terms[std::size_t(k)].add(pair.firstValue, sums);
    // Without a branch, which would go either way: a second symbol not
    // taken adds a zero where the first went.
    const bool second = pair.length != 0 && k < 63;
    reader.skip(second ? pair.length : pair.firstLength);
    k = second ? k + 1 + pair.secondRun : k;
    terms[std::size_t(k)].add(second ? pair.secondValue : 0, sums);
  }
  return true;
}

// libjpeg-turbo's fixed-point YCbCr to RGB conversion, computed instead of
// looked up in its tables (the same integers), so the compiler can convert
// a row several pixels at a time.
constexpr int fixed(double x) { return int(x * 65536 + 0.5); }

QRgb yccToRgb(int l, int cb, int cr) {
  cb -= 128;
  cr -= 128;
  constexpr int half = 1 << 15;
  const int r = l + ((fixed(1.40200) * cr + half) >> 16);
  const int g = l + ((-fixed(0.34414) * cb - fixed(0.71414) * cr + half) >> 16);
  const int b = l + ((fixed(1.77200) * cb + half) >> 16);
  return qRgb(clampSample(r), clampSample(g), clampSample(b));
}

struct Component {
  int blocksAcross = 1;  // in one MCU
  int blocksDown = 1;
  int samplesPerBlock = 1;  // a side: 1, or 2 through the reduced inverse DCT
  const JpegHuffmanTable *dc = nullptr;
  const JpegHuffmanTable *ac = nullptr;
  std::array<std::int16_t, 64> quant{};
  ReducedTerms terms;  // for the reduced inverse DCT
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
    QImage image(int(header_.output_width), int(header_.output_height),
                 components_.size() == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (image.isNull() || !decodeScan(image)) return {};
    return image;
  }

 private:
  bool plan();
  const JpegHuffmanTable *table(JHUFF_TBL *const *tables, int index, bool isDc);
  bool decodeScan(QImage &image);
  bool decodeBlock(JpegBitReader &reader, Component &c, int blockX, int blockY);
  void convertBand(int mcuY, QImage &image);

  const jpeg_decompress_struct &header_;
  std::vector<Component> components_;  // in scan order
  std::array<int, 4> outputOrder_{};   // scan index of Y, Cb, Cr
  int mcusAcross_ = 0;
  int mcusDown_ = 0;
  int rowsInBand_ = 0;  // output rows one row of MCUs gives
  // Rows of components whose samples repeat across, spread to the image's width.
  std::vector<std::uint8_t> spread_;
  std::array<std::unique_ptr<JpegHuffmanTable>, 8> tables_;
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
    if (c.samplesPerBlock == 2) c.terms = reducedTerms(c.quant);
    c.dc = table(h.dc_huff_tbl_ptrs, info.dc_tbl_no, true);
    c.ac = table(h.ac_huff_tbl_ptrs, info.ac_tbl_no, false);
    if (c.dc == nullptr || c.ac == nullptr) return false;

    c.stride = mcusAcross_ * c.blocksAcross * c.samplesPerBlock;
    c.plane.resize(std::size_t(c.stride) * c.blocksDown * c.samplesPerBlock);
    rowsInBand_ = c.blocksDown * c.samplesPerBlock * c.repeatDown;
    if (ycc) outputOrder_[info.component_index] = i;
    components_.push_back(std::move(c));
  }
  spread_.resize(std::size_t(3) * h.output_width);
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
  ColumnSums sums;
  if (!decodeAcs(reader, *c.ac, c.terms, sums)) return false;
  const int dequantizedDc = dc * c.quant[0];
  sums.top[0] += std::uint32_t(dequantizedDc) << 15;
  sums.bottom[0] += std::uint32_t(dequantizedDc) << 15;
  if (!sums.within || !withinReducedLimit(dequantizedDc)) return false;
  idct2x2(sums, &c.plane[std::size_t(2 * blockY) * c.stride + 2 * blockX], c.stride);
  return true;
}

bool Decoder::decodeScan(QImage &image) {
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
            if (!decodeBlock(reader, c, mcuX * c.blocksAcross + x, y)) return false;
      if (reader.overran()) return false;
    }
    convertBand(mcuY, image);
  }
  return true;
}

// Each row of MCUs goes into the image as soon as it is decoded, while
// its samples are still in cache.
void Decoder::convertBand(int mcuY, QImage &image) {
  const int width = image.width();
  const int rows = std::min(rowsInBand_, image.height() - mcuY * rowsInBand_);
  if (components_.size() == 1) {
    const Component &luma = components_[0];
    for (int r = 0; r < rows; ++r)
      std::copy_n(&luma.plane[std::size_t(r) * luma.stride], width, image.scanLine(mcuY * rowsInBand_ + r));
    return;
  }
  const Component &luma = components_[outputOrder_[0]];
  const Component &blue = components_[outputOrder_[1]];
  const Component &red = components_[outputOrder_[2]];
  // A component's row as wide as the image: its own row when its samples
  // are not repeated across, else expanded into `into`.
  const auto rowOf = [&](const Component &c, int r, std::uint8_t *into) -> const std::uint8_t * {
    const std::uint8_t *row = &c.plane[std::size_t(r / c.repeatDown) * c.stride];
    if (c.repeatAcross == 1) return row;
    for (int x = 0; x < width; ++x) into[x] = row[x / c.repeatAcross];
    return into;
  };
  for (int r = 0; r < rows; ++r) {
    const std::uint8_t *ys = rowOf(luma, r, spread_.data());
    const std::uint8_t *cbs = rowOf(blue, r, spread_.data() + width);
    const std::uint8_t *crs = rowOf(red, r, spread_.data() + 2 * width);
    auto *out = reinterpret_cast<QRgb *>(image.scanLine(mcuY * rowsInBand_ + r));
    for (int x = 0; x < width; ++x) out[x] = yccToRgb(ys[x], cbs[x], crs[x]);
  }
}

}  // namespace

QImage decode(const jpeg_decompress_struct &header) { return Decoder(header).run(); }

}  // namespace vornel::library::EighthScaleJpeg
