/*
 * Tests decoding of HEIF photos into 8-bit sRGB pixels, first through FullImageDecoder alone and
 * then through SharedEngine with a stubbed engine behind it. No image files are stored: writeHeic
 * paints a small picture from a pixel function, encodes it with libheif and saves it in a
 * temporary folder. The tests decode that file and compare pixels read with pixelAt against the
 * painted colours. Without an HEVC encoder no fixture can be made, so the tests are skipped.
 */
#include <gtest/gtest.h>

#include "files/full_image_decoder.h"
#include "bridge/shared_engine.h"
#include "engine_test_support.h"
#include "stub_engine.h"

#include <QFile>
#include <QTemporaryDir>

#include <lcms2.h>
#include <libheif/heif.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace vornel::bridge {
namespace {

struct Rgba {
  int r, g, b, a;
};

// Describes one picture to be written. The tests fill it by position, so the order of the members
// matters, and trailing members can be left at their defaults.
struct HeifFixture {
  int width = 0;
  int height = 0;
  std::function<Rgba(int x, int y)> pixel;
  bool alpha = false;
  heif_orientation orientation = heif_orientation_normal;
  QByteArray icc{};  // empty: no profile
  // Colour primaries and transfer written as nclx instead; 0: none.
  int nclxPrimaries = 0;
  int nclxTransfer = 0;
};

// Writes the fixture as a lossless HEVC-coded HEIF file; an empty text
// when it cannot be written.
QString writeHeic(const QString &path, const HeifFixture &fixture) {
  heif_image *image = nullptr;
  if (heif_image_create(fixture.width, fixture.height, heif_colorspace_RGB,
                        fixture.alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &image)
          .code != heif_error_Ok)
    return {};
  // From here on, libheif objects are given to owners as soon as they exist, so the early returns
  // below release them.
  const std::unique_ptr<heif_image, decltype(&heif_image_release)> imageOwner(image, heif_image_release);
  heif_image_add_plane(image, heif_channel_interleaved, fixture.width, fixture.height, 8);
  int stride = 0;
  std::uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
  const int channels = fixture.alpha ? 4 : 3;
  for (int y = 0; y < fixture.height; ++y)
    for (int x = 0; x < fixture.width; ++x) {
      const Rgba p = fixture.pixel(x, y);
      // Rows are stepped by the stride libheif reports, because a row in memory may be longer than
      // width times channels.
      std::uint8_t *out = plane + y * stride + x * channels;
      out[0] = std::uint8_t(p.r);
      out[1] = std::uint8_t(p.g);
      out[2] = std::uint8_t(p.b);
      if (fixture.alpha) out[3] = std::uint8_t(p.a);
    }
  if (!fixture.icc.isEmpty())
    heif_image_set_raw_color_profile(image, "prof", fixture.icc.constData(), std::size_t(fixture.icc.size()));
  // Stays null when the fixture names no primaries. The owner below then has nothing to free.
  heif_color_profile_nclx *nclx = nullptr;
  if (fixture.nclxPrimaries != 0) {
    nclx = heif_nclx_color_profile_alloc();
    heif_nclx_color_profile_set_color_primaries(nclx, std::uint16_t(fixture.nclxPrimaries));
    heif_nclx_color_profile_set_transfer_characteristics(nclx, std::uint16_t(fixture.nclxTransfer));
    heif_nclx_color_profile_set_matrix_coefficients(nclx, heif_matrix_coefficients_ITU_R_BT_601_6);
    nclx->full_range_flag = 1;
    heif_image_set_nclx_color_profile(image, nclx);
  }
  // The encoding options only borrow this profile, so its owner has to live until encoding is
  // done.
  const std::unique_ptr<heif_color_profile_nclx, decltype(&heif_nclx_color_profile_free)> nclxOwner(
      nclx, heif_nclx_color_profile_free);

  const std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
  heif_encoder *encoder = nullptr;
  if (heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &encoder).code != heif_error_Ok)
    return {};
  // Declared after the context, so it is destroyed first and the encoder is released while its
  // context still exists.
  const std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> encoderOwner(encoder, heif_encoder_release);
  // Keeps compression from shifting the colours. The tolerances in the tests then mainly have to
  // absorb rounding in the colour conversion.
  heif_encoder_set_lossless(encoder, 1);
  heif_encoding_options *options = heif_encoding_options_alloc();
  // The pixels are stored as painted; the turn is only noted in the file, and a decoder has to
  // apply it.
  options->image_orientation = fixture.orientation;
  options->output_nclx_profile = nclx;
  // Left on, libheif would leave the nclx box out of the file.
  if (nclx != nullptr) options->macOS_compatibility_workaround_no_nclx_profile = 0;
  const heif_error encoded = heif_context_encode_image(context.get(), image, encoder, options, nullptr);
  // Freed before the result is looked at, so a failed encode does not leak the options.
  heif_encoding_options_free(options);
  if (encoded.code != heif_error_Ok) return {};
  if (heif_context_write_to_file(context.get(), QFile::encodeName(path).constData()).code != heif_error_Ok) return {};
  return path;
}

// A Display P3 profile (P3 primaries, D65, the sRGB curve).
QByteArray displayP3Icc() {
  // The order is gamma, a, b, c, d: from d upwards the curve is (a·x + b)^gamma, below it c·x. The
  // two pieces meet at x = 0.04045, where both give about 0.0031.
  const cmsFloat64Number srgbCurve[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  cmsToneCurve *curve = cmsBuildParametricToneCurve(nullptr, 4, srgbCurve);
  cmsToneCurve *curves[3] = {curve, curve, curve};
  const cmsCIExyY d65{0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE p3{{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
  cmsHPROFILE profile = cmsCreateRGBProfile(&d65, &p3, curves);
  // The three channels share one curve, so it is freed once. The profile keeps its own copy.
  cmsFreeToneCurve(curve);
  cmsUInt32Number size = 0;
  // Without a buffer this call only reports the size needed; the second call fills the bytes.
  cmsSaveProfileToMem(profile, nullptr, &size);
  QByteArray bytes(qsizetype(size), '\0');
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

Rgba pixelAt(const FullImageDecoder::Decoded &image, qint64 x, qint64 y) {
  // Assumes packed rows of four bytes per pixel. In an image 32 wide, pixel (16, 56) starts at
  // byte (56 * 32 + 16) * 4 = 7232. Bounds are not checked, so callers must know the size.
  const auto *p = reinterpret_cast<const std::uint8_t *>(image.rgba.constData()) + (y * image.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// Gives each test its own temporary folder, which is removed along with the fixture.
class FullImageDecoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!heif_have_encoder_for_format(heif_compression_HEVC))
      GTEST_SKIP() << "this libheif has no HEVC encoder, so no HEIC fixture can be made";
    ASSERT_TRUE(dir_.isValid());
  }
  QString path(const char *name) const { return dir_.filePath(QString::fromUtf8(name)); }

  QTemporaryDir dir_;
};

void expectNear(Rgba actual, Rgba expected, int tolerance, const char *what) {
  EXPECT_NEAR(actual.r, expected.r, tolerance) << what;
  EXPECT_NEAR(actual.g, expected.g, tolerance) << what;
  EXPECT_NEAR(actual.b, expected.b, tolerance) << what;
  EXPECT_NEAR(actual.a, expected.a, tolerance) << what;
}

// Stored 64 × 32, left half red and right half blue, to be turned 90°
// clockwise: upright it is 32 × 64 with red on top.
TEST_F(FullImageDecoderTest, RotatedPhotoDecodesUpright) {
  const QString file =
      writeHeic(path("turned.heic"), {64, 32,
                                      [](int x, int) {
                                        return x < 32 ? Rgba{220, 20, 20, 255} : Rgba{20, 20, 220, 255};
                                      },
                                      false, heif_orientation_rotate_90_cw});
  ASSERT_FALSE(file.isEmpty());
  const auto image = FullImageDecoder::decodeSRGBA8(file);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 32);
  EXPECT_EQ(image->height, 64);
  // Stops the test here if the buffer is the wrong size, since the pixel reads below would
  // otherwise run past it.
  ASSERT_EQ(image->rgba.size(), 32 * 64 * 4);
  // The clockwise turn makes a stored column x the upright row y = x. Rows 8 and 56 lie in the
  // middle of the two halves, well away from the border at 32.
  expectNear(pixelAt(*image, 16, 8), {220, 20, 20, 255}, 6, "top");
  expectNear(pixelAt(*image, 16, 56), {20, 20, 220, 255}, 6, "bottom");
}

// The engine takes straight alpha: half-transparent white stays white.
TEST_F(FullImageDecoderTest, AlphaStaysStraight) {
  const QString file =
      writeHeic(path("alpha.heif"), {16, 16,
                                     [](int x, int) {
                                       return x < 8 ? Rgba{255, 255, 255, 128} : Rgba{40, 80, 120, 255};
                                     },
                                     true});
  ASSERT_FALSE(file.isEmpty());
  const auto image = FullImageDecoder::decodeSRGBA8(file);
  ASSERT_TRUE(image);
  // With premultiplied alpha the colour channels would be about 128 here instead of 255.
  expectNear(pixelAt(*image, 3, 8), {255, 255, 255, 128}, 4, "half-transparent white");
  expectNear(pixelAt(*image, 12, 8), {40, 80, 120, 255}, 4, "opaque");
}

// Display P3 colours are converted into sRGB, not relabelled: a P3 red is
// more saturated than sRGB can show, so in sRGB it comes out redder still.
// The space comes as an ICC profile or as nclx primaries and transfer.
TEST_F(FullImageDecoderTest, DisplayP3IsConvertedToSrgb) {
  const auto red = [](int, int) { return Rgba{200, 60, 60, 255}; };
  struct Case {
    const char *name;
    HeifFixture fixture;
  };
  const Case cases[] = {
      {"icc.heic", {16, 16, red, false, heif_orientation_normal, displayP3Icc()}},
      {"nclx.heic",
       {16,
        16,
        red,
        false,
        heif_orientation_normal,
        {},
        heif_color_primaries_SMPTE_EG_432_1,
        heif_transfer_characteristic_IEC_61966_2_1}},
  };
  for (const Case &c : cases) {
    const QString file = writeHeic(path(c.name), c.fixture);
    ASSERT_FALSE(file.isEmpty()) << c.name;
    const auto image = FullImageDecoder::decodeSRGBA8(file);
    ASSERT_TRUE(image) << c.name;
    const Rgba converted = pixelAt(*image, 8, 8);
    // Pixels that were merely relabelled would stay at 200 and 60. Converting P3 (200, 60, 60)
    // gives roughly 218 for red and 42 for green, so these limits tell the two apart.
    EXPECT_GT(converted.r, 210) << c.name;
    EXPECT_LT(converted.g, 50) << c.name;
    EXPECT_EQ(converted.a, 255) << c.name;
  }
  // Without any colour information the pixels are taken as sRGB.
  const QString plain = writeHeic(path("plain.heic"), {16, 16, red});
  ASSERT_FALSE(plain.isEmpty());
  const auto image = FullImageDecoder::decodeSRGBA8(plain);
  ASSERT_TRUE(image);
  EXPECT_NEAR(pixelAt(*image, 8, 8).r, 200, 4);
  EXPECT_NEAR(pixelAt(*image, 8, 8).g, 60, 4);
}

TEST_F(FullImageDecoderTest, RefusesWhatItCannotOrMustNotDecode) {
  QFile text(path("notes.heic"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("just some words\n");
  // Closing writes out what QFile still buffers, so the decoder sees the words. The name ends in
  // .heic, which must not be enough to pass.
  text.close();
  EXPECT_FALSE(FullImageDecoder::decodeSRGBA8(text.fileName()));
  EXPECT_FALSE(FullImageDecoder::decodeSRGBA8(path("missing.heic")));

  const QString file = writeHeic(path("big.heic"), {40, 30, [](int, int) { return Rgba{1, 2, 3, 255}; }});
  ASSERT_FALSE(file.isEmpty());
  // The second argument limits the number of pixels, and the limit itself is allowed: 1200 pixels
  // pass at 1200 and are refused at 1199.
  EXPECT_TRUE(FullImageDecoder::decodeSRGBA8(file, 40 * 30));
  EXPECT_FALSE(FullImageDecoder::decodeSRGBA8(file, 40 * 30 - 1));
}

// Through the bridge: the decoded pixels go to open_decoded with their size;
// a file that is not an image fails in the application's own words.
TEST_F(FullImageDecoderTest, SharedEngineOpensHeicAsDecodedPixels) {
  const auto &stub = testing::StubEngine::instance();
  // The stub is one shared instance, so this test starts by clearing it.
  stub.reset();
  stub.script("vornel_session_open_decoded",
              R"({"ok":{"id":"ffi-2","name":"turned.HEIC","width":4,"height":6,"isRaw":false,"captureDate":null}})");
  // Painted 6 × 4 and turned by 270°, so the decoded size must be 4 × 6.
  const QString file = writeHeic(path("turned.HEIC"), {6, 4,
                                                       [](int, int) {
                                                         return Rgba{10, 200, 10, 255};
                                                       },
                                                       false, heif_orientation_rotate_270_cw});
  ASSERT_FALSE(file.isEmpty());
  {
    // The inner block ends the engine's life before the stub's counts are checked, so strings
    // still held at that point would show up as live.
    SharedEngine engine(stub.calls());
    const auto meta = testing::await(engine.open(file));
    ASSERT_TRUE(meta) << meta.error().description().toStdString();
    EXPECT_EQ(meta->id, "ffi-2");
    // The scripted answer has a null capture date, which is read as empty text.
    EXPECT_EQ(meta->captureDate, "");

    QFile text(path("notes.heif"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not an image");
    text.close();
    EXPECT_EQ(testing::errorOf(engine.open(text.fileName())),
              EngineError::engine(QStringLiteral("Could not decode image: ") + text.fileName()));
  }
  const auto requests = stub.requestsTo("vornel_session_open_decoded");
  // Two files were opened but one request arrived: the text file failed before reaching the
  // engine.
  ASSERT_EQ(requests.size(), 1u);
  QString expectedPath = file;
  // The request is JSON with escaped slashes, so the expected path has to be escaped the same way.
  expectedPath.replace("/", "\\/");
  EXPECT_EQ(QString::fromStdString(requests[0]).section('|', 0, 0),
            QStringLiteral(R"({"path":"%1","width":4,"height":6})").arg(expectedPath));
  // What follows the bar starts with the byte count of the pixels: 4 * 6 * 4 = 96.
  EXPECT_EQ(QString::fromStdString(requests[0]).section('|', 1).section(',', 0, 0), "96");
  EXPECT_EQ(stub.liveStrings(), 0);
  EXPECT_EQ(stub.misuses(), 0);
}

}  // namespace
}  // namespace vornel::bridge
