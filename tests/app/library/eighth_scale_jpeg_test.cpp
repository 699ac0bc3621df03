// The eighth-scale decode against libjpeg's own output at that scale, on
// streams written by libjpeg here with every layout the decode takes, and
// damaged streams, which it must leave to libjpeg.

#include "library/eighth_scale_jpeg.h"
#include "library/scaled_jpeg.h"

#include "support/image_fixtures.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <csetjmp>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <vector>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace vornel::library {
namespace {

using vornel::test::Bytes;

constexpr J_COLOR_SPACE nativeRgb32 = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB;

struct Layout {
  int width;
  int height;
  int components;  // 1 grey, 3 YCbCr
  int lumaAcross;  // the luma's sampling factors; chroma is 1 × 1
  int lumaDown;
  int quality;
  int restartMcus;
  bool flat;
  J_COLOR_SPACE input = JCS_RGB;  // JCS_YCbCr hands the samples to the encoder as they are
  Bytes samples = {};             // width × height × components; made from the fields above when empty
  bool progressive = false;
  bool storedAsRgb = false;
};

Bytes texturedSamples(const Layout &layout) {
  Bytes samples(std::size_t(layout.width) * layout.height * layout.components);
  std::uint32_t noise = 12345;
  for (int y = 0; y < layout.height; ++y)
    for (int x = 0; x < layout.width; ++x)
      for (int c = 0; c < layout.components; ++c) {
        noise = noise * 1664525u + 1013904223u;
        const int detail = layout.flat ? 0 : int(noise >> 26) + (((x / 3) ^ (y / 2)) & 1) * 96;
        const int base = layout.flat ? 90 + 60 * c : (x * 255 / layout.width + y * 3 + c * 70) & 0xff;
        samples[(std::size_t(y) * layout.width + x) * layout.components + c] = std::uint8_t((base + detail) & 0xff);
      }
  return samples;
}

Bytes encode(const Layout &layout) {
  vornel::test::JpegFixture fixture;
  fixture.width = std::uint32_t(layout.width);
  fixture.height = std::uint32_t(layout.height);
  fixture.components = layout.components;
  fixture.samples = layout.samples.empty() ? texturedSamples(layout) : layout.samples;
  fixture.progressive = layout.progressive;
  fixture.quality = layout.quality;
  fixture.luma_across = layout.lumaAcross;
  fixture.luma_down = layout.lumaDown;
  fixture.samples_are_ycbcr = layout.input == JCS_YCbCr;
  fixture.stored_as_rgb = layout.storedAsRgb;
  fixture.restart_mcus = unsigned(layout.restartMcus);
  return vornel::test::make_jpeg(fixture);
}

// A libjpeg decompressor over the bytes, its header read and its output
// worked out at 1/8, as the thumbnail decode leaves it.
struct Header {
  Bytes bytes;
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  std::jmp_buf jump;
  bool valid = false;

  explicit Header(Bytes jpeg) : bytes(std::move(jpeg)) {
    std::memset(&info, 0, sizeof info);
    info.err = jpeg_std_error(&errors);
    errors.error_exit = [](j_common_ptr common) { std::longjmp(static_cast<Header *>(common->client_data)->jump, 1); };
    errors.emit_message = [](j_common_ptr, int) {};
    info.client_data = this;
    jpeg_create_decompress(&info);
    valid = read();
  }
  ~Header() { jpeg_destroy_decompress(&info); }
  Header(const Header &) = delete;
  Header &operator=(const Header &) = delete;

  bool read() {
    if (setjmp(jump)) return false;
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return false;
    info.out_color_space = info.num_components == 1 ? JCS_GRAYSCALE : nativeRgb32;
    info.scale_num = 1;
    info.scale_denom = 8;
    jpeg_calc_output_dimensions(&info);
    return true;
  }

  // libjpeg's own pixels; null when it gives up on the stream.
  QImage libjpegPixels() {
    if (!valid || setjmp(jump)) return {};
    jpeg_start_decompress(&info);
    QImage image(int(info.output_width), int(info.output_height),
                 info.num_components == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    while (info.output_scanline < info.output_height) {
      JSAMPROW row = image.scanLine(int(info.output_scanline));
      if (jpeg_read_scanlines(&info, &row, 1) != 1) return {};
    }
    return image;
  }
};

// Byte-for-byte equality, reporting the first pixel that differs.
void expectSamePixels(const QImage &ours, const QImage &libjpeg) {
  ASSERT_FALSE(ours.isNull());
  ASSERT_EQ(ours.format(), libjpeg.format());
  ASSERT_EQ(ours.size(), libjpeg.size());
  const int bytes = ours.width() * (ours.depth() / 8);
  for (int y = 0; y < ours.height(); ++y) {
    if (std::memcmp(ours.constScanLine(y), libjpeg.constScanLine(y), std::size_t(bytes)) == 0) continue;
    for (int x = 0; x < ours.width(); ++x) ASSERT_EQ(ours.pixel(x, y), libjpeg.pixel(x, y)) << "at " << x << ", " << y;
  }
}

void expectLibjpegPixels(const Bytes &jpeg) {
  Header fast(jpeg);
  ASSERT_TRUE(fast.valid);
  const QImage ours = EighthScaleJpeg::decode(fast.info);
  Header reference(jpeg);
  expectSamePixels(ours, reference.libjpegPixels());
}

// The thumbnail decode answers exactly what libjpeg makes of the stream,
// nothing where libjpeg gives up. `maxPixel` is the stream's long side at
// 1/8, so nothing is rescaled.
void expectThumbnailDecodeGivesLibjpegsAnswer(const Bytes &jpeg, int maxPixel) {
  const QImage decoded = ScaledJpeg::decode(QByteArrayView(jpeg.data(), qsizetype(jpeg.size())), maxPixel).image;
  Header reference(jpeg);
  const QImage libjpeg = reference.libjpegPixels();
  if (libjpeg.isNull())
    EXPECT_TRUE(decoded.isNull());
  else
    expectSamePixels(decoded, libjpeg);
}

TEST(EighthScaleJpeg, GivesLibjpegsPixelsForEveryLayoutItTakes) {
  struct Sampling {
    const char *name;
    int components, across, down;
  };
  const Sampling samplings[] = {{"4:2:0", 3, 2, 2}, {"4:2:2", 3, 2, 1}, {"4:4:4", 3, 1, 1},
                                {"4:4:0", 3, 1, 2}, {"4:1:1", 3, 4, 1}, {"grey", 1, 1, 1}};
  // Sizes that fill their MCUs, end in part of one, and the smallest.
  const QSize sizes[] = {{64, 48}, {203, 157}, {17, 9}, {1, 1}};
  for (const Sampling &sampling : samplings)
    for (const QSize size : sizes)
      for (const int restartMcus : {0, 1, 5})
        for (const int quality : {50, 92, 100})
          for (const bool flat : {false, true}) {
            const Layout layout{size.width(),  size.height(), sampling.components, sampling.across,
                                sampling.down, quality,       restartMcus,         flat};
            SCOPED_TRACE(testing::Message()
                         << sampling.name << " " << size.width() << "x" << size.height() << " restart " << restartMcus
                         << " quality " << quality << (flat ? " flat" : " textured"));
            expectLibjpegPixels(encode(layout));
          }
}

// Flat 8 × 8 blocks of every Cb, Cr pair at quality 100 decode to exactly
// those samples at 1/8, so this walks the whole colour conversion, with
// luma values up to both clamps.
TEST(EighthScaleJpeg, ConvertsEveryChromaPairAsLibjpegDoes) {
  constexpr int blocks = 256;
  Layout layout{8 * blocks, 8 * blocks, 3, 1, 1, 100, 0, false, JCS_YCbCr};
  layout.samples.resize(std::size_t(layout.width) * layout.height * 3);
  for (int y = 0; y < layout.height; ++y)
    for (int x = 0; x < layout.width; ++x) {
      std::uint8_t *pixel = &layout.samples[(std::size_t(y) * layout.width + x) * 3];
      const int cb = x / 8, cr = y / 8;
      pixel[0] = std::uint8_t((cb * 37 + cr * 11) & 0xff);
      pixel[1] = std::uint8_t(cb);
      pixel[2] = std::uint8_t(cr);
    }
  expectLibjpegPixels(encode(layout));
}

// A photo-sized stream with restarts every MCU row, as cameras write them.
TEST(EighthScaleJpeg, GivesLibjpegsPixelsForALargeStreamWithRestarts) {
  expectLibjpegPixels(encode(Layout{1203, 805, 3, 2, 2, 90, 76, false}));
}

TEST(EighthScaleJpeg, LeavesOtherLayoutsToLibjpeg) {
  Layout cmyk{32, 24, 4, 1, 1, 90, 0, false, JCS_CMYK};
  Layout progressive{32, 24, 3, 2, 2, 90, 0, false};
  progressive.progressive = true;
  // Stored as RGB (Adobe's transform 0): no colour conversion to mirror.
  Layout rgb{32, 24, 3, 1, 1, 90, 0, false};
  rgb.storedAsRgb = true;
  for (const Layout &layout : {cmyk, progressive, rgb}) {
    Header header(encode(layout));
    ASSERT_TRUE(header.valid);
    EXPECT_TRUE(EighthScaleJpeg::decode(header.info).isNull());
  }
  // A stream it takes, asked for at another scale.
  Header quarter(encode(Layout{32, 24, 3, 2, 2, 90, 0, false}));
  quarter.info.scale_denom = 4;
  jpeg_calc_output_dimensions(&quarter.info);
  EXPECT_TRUE(EighthScaleJpeg::decode(quarter.info).isNull());
}

// Where the scan data starts: just after the start-of-scan segment.
std::size_t scanStart(const Bytes &jpeg) {
  for (std::size_t i = 2; i + 3 < jpeg.size();) {
    const int marker = jpeg[i + 1];
    const std::size_t length = std::size_t(jpeg[i + 2]) << 8 | jpeg[i + 3];
    if (marker == 0xda) return i + 2 + length;
    i += 2 + length;
  }
  return jpeg.size();
}

// Damage of every kind the decode can meet: it gives up, and the thumbnail
// decode answers exactly what libjpeg makes of the stream.
TEST(EighthScaleJpeg, LeavesDamagedStreamsToLibjpeg) {
  struct Damage {
    const char *name;
    bool restarts;
    void (*apply)(Bytes &jpeg, std::size_t scan);
  };
  const Damage damages[] = {
      {"truncated in the scan", false, [](Bytes &j, std::size_t s) { j.resize(s + (j.size() - s) / 2); }},
      {"truncated after the header", false, [](Bytes &j, std::size_t s) { j.resize(s); }},
      {"garbage after the header", false,
       [](Bytes &j, std::size_t s) {
         for (std::size_t i = s; i < j.size(); ++i) j[i] = std::uint8_t(i * 2654435761u >> 13);
       }},
      {"a code no table holds", false,
       [](Bytes &j, std::size_t s) {
         const std::size_t at = s + (j.size() - s) / 3;
         for (std::size_t i = at; i + 1 < at + 16; i += 2) j[i] = 0xff, j[i + 1] = 0x00;
       }},
      {"an end marker in the scan", false,
       [](Bytes &j, std::size_t s) {
         const std::size_t at = s + (j.size() - s) / 2;
         j.insert(j.begin() + std::ptrdiff_t(at), {0xff, 0xd9});
       }},
      {"a restart marker out of turn", true,
       [](Bytes &j, std::size_t s) {
         for (std::size_t i = s + (j.size() - s) / 2; i + 1 < j.size(); ++i)
           if (j[i] == 0xff && j[i + 1] >= 0xd0 && j[i + 1] <= 0xd7) {
             j[i + 1] = std::uint8_t(0xd0 + ((j[i + 1] - 0xd0 + 3) & 7));
             return;
           }
       }},
      {"a restart marker missing", true,
       [](Bytes &j, std::size_t s) {
         for (std::size_t i = s + (j.size() - s) / 2; i + 1 < j.size(); ++i)
           if (j[i] == 0xff && j[i + 1] >= 0xd0 && j[i + 1] <= 0xd7) {
             j.erase(j.begin() + std::ptrdiff_t(i), j.begin() + std::ptrdiff_t(i) + 2);
             return;
           }
       }},
  };
  for (const Damage &damage : damages) {
    SCOPED_TRACE(damage.name);
    Bytes jpeg = encode(Layout{400, 304, 3, 2, 2, 90, damage.restarts ? 4 : 0, false});
    damage.apply(jpeg, scanStart(jpeg));
    Header header(jpeg);
    ASSERT_TRUE(header.valid);
    EXPECT_TRUE(EighthScaleJpeg::decode(header.info).isNull());
    expectThumbnailDecodeGivesLibjpegsAnswer(jpeg, 50);
  }
}

// Single damaged bytes all over the scan, with and without restarts: the
// thumbnail decode answers what libjpeg makes of each stream, and nothing
// reads out of bounds.
TEST(EighthScaleJpeg, AnyDamagedByteGivesWhatLibjpegGives) {
  for (const int restartMcus : {0, 3}) {
    const Bytes intact = encode(Layout{200, 152, 3, 2, 2, 85, restartMcus, false});
    const std::size_t scan = scanStart(intact);
    std::uint32_t noise = 99;
    for (int trial = 0; trial < 60; ++trial) {
      noise = noise * 1664525u + 1013904223u;
      Bytes jpeg = intact;
      const std::size_t at = scan + (noise >> 8) % (jpeg.size() - scan);
      jpeg[at] = std::uint8_t(noise >> 24 == jpeg[at] ? ~jpeg[at] : noise >> 24);
      SCOPED_TRACE(testing::Message() << "restart " << restartMcus << " byte " << at);
      expectThumbnailDecodeGivesLibjpegsAnswer(jpeg, 25);
    }
  }
}

// The stream with one coefficient of the first block of a component set to
// `value` (natural order), everything else as written: libjpeg copies the
// coefficients over, so the value need not be one an encoder could give.
Bytes withCoefficient(const Bytes &jpeg, int component, int naturalIndex, JCOEF value) {
  jpeg_decompress_struct in;
  jpeg_compress_struct out;
  jpeg_error_mgr inErrors, outErrors;
  in.err = jpeg_std_error(&inErrors);
  out.err = jpeg_std_error(&outErrors);
  jpeg_create_decompress(&in);
  jpeg_create_compress(&out);
  jpeg_mem_src(&in, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&in, TRUE);
  jvirt_barray_ptr *coefficients = jpeg_read_coefficients(&in);
  JBLOCKARRAY rows =
      (*in.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&in), coefficients[component], 0, 1, TRUE);
  rows[0][0][naturalIndex] = value;
  unsigned char *buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&out, &buffer, &size);
  jpeg_copy_critical_parameters(&in, &out);
  jpeg_write_coefficients(&out, coefficients);
  jpeg_finish_compress(&out);
  jpeg_finish_decompress(&in);
  Bytes written(buffer, buffer + size);
  jpeg_destroy_compress(&out);
  jpeg_destroy_decompress(&in);
  std::free(buffer);
  return written;
}

// A chroma coefficient far beyond what 8-bit samples give, in each row and
// column the 2 × 2 inverse DCT reads: past the limit within which libjpeg's
// SIMD transform agrees with the arithmetic the decode mirrors, so the
// decode leaves the stream to libjpeg and the thumbnail decode answers
// libjpeg's pixels. A value just within the limit stays with the decode.
TEST(EighthScaleJpeg, LeavesChromaCoefficientsBeyondTheReducedLimitToLibjpeg) {
  const Bytes intact = encode(Layout{32, 32, 3, 2, 2, 50, 0, true});
  Header plain(intact);
  ASSERT_TRUE(plain.valid);
  const JQUANT_TBL &chromaQuant = *plain.info.quant_tbl_ptrs[plain.info.comp_info[1].quant_tbl_no];
  for (const int at : {0, 1, 8, 9, 27, 63}) {
    SCOPED_TRACE(testing::Message() << "coefficient " << at);
    const int q = chromaQuant.quantval[at];
    const Bytes beyond = withCoefficient(intact, 1, at, JCOEF(30000 / q));
    Header header(beyond);
    ASSERT_TRUE(header.valid);
    EXPECT_TRUE(EighthScaleJpeg::decode(header.info).isNull());
    expectThumbnailDecodeGivesLibjpegsAnswer(beyond, 4);
    expectLibjpegPixels(withCoefficient(intact, 1, at, JCOEF(2047 / q)));
  }
}

// A header that claims a huge image over a few bytes of data: beyond the
// pixel limit nothing is decoded; within it, the planes the decode sets up
// are bounded by that limit and the answer is libjpeg's.
TEST(EighthScaleJpeg, HostileHeadersGiveWhatLibjpegGives) {
  struct Claim {
    int width, height;
    bool withinLimit;
  };
  for (const Claim claim : {Claim{65000, 65000, false}, Claim{16000, 15000, true}}) {
    SCOPED_TRACE(testing::Message() << claim.width << "x" << claim.height);
    Bytes jpeg = encode(Layout{64, 48, 3, 2, 2, 90, 0, false});
    for (std::size_t i = 2; i + 8 < jpeg.size(); ++i)
      if (jpeg[i] == 0xff && jpeg[i + 1] == 0xc0) {
        jpeg[i + 5] = std::uint8_t(claim.height >> 8), jpeg[i + 6] = std::uint8_t(claim.height);
        jpeg[i + 7] = std::uint8_t(claim.width >> 8), jpeg[i + 8] = std::uint8_t(claim.width);
        break;
      }
    const int asked = claim.width / 8;
    const QImage decoded = ScaledJpeg::decode(QByteArrayView(jpeg.data(), qsizetype(jpeg.size())), asked).image;
    if (!claim.withinLimit) {
      EXPECT_TRUE(decoded.isNull());
      continue;
    }
    Header reference(jpeg);
    expectSamePixels(decoded, reference.libjpegPixels());
  }
}

// An intact stream through the thumbnail decode takes the same pixels.
TEST(EighthScaleJpeg, ThumbnailDecodeAtAnEighthGivesLibjpegsPixels) {
  const Bytes jpeg = encode(Layout{400, 304, 3, 2, 2, 90, 0, false});
  ASSERT_FALSE(Header(jpeg).libjpegPixels().isNull());
  expectThumbnailDecodeGivesLibjpegsAnswer(jpeg, 50);
}

}  // namespace
}  // namespace vornel::library
