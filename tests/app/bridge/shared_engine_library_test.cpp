/*
 * Drives a default-constructed bridge end to end: image files written to a temporary directory are
 * opened as photos, rendered and closed, and the sizes and pixels that come back are compared with
 * what was written. The id returned by open ties the steps together, since render and close both
 * name the photo by it. Operations are awaited one after another, so a step can use the result
 * before it, and an ASSERT stands ahead of a dereference that would otherwise touch a missing
 * value.
 */
#include <gtest/gtest.h>

#include "bridge/shared_engine.h"
#include "engine_test_support.h"
#include "support/image_fixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <libheif/heif.h>

namespace vornel::bridge {
namespace {

// The engine library the application is linked with, through the same
// bridge the stub tests exercise.
TEST(SharedEngineOnTheLinkedLibrary, SessionAndCatalogue) {
  SharedEngine engine;
  ASSERT_TRUE(engine.isReady());
  const auto closed = testing::await(engine.closePhoto(QStringLiteral("ffi-999")));
  // Closing an unknown id may succeed or be refused. A refusal must be the engine's own error,
  // which shows that the call got through and its answer was readable.
  if (!closed) {
    EXPECT_EQ(closed.error().kind(), EngineError::Kind::Engine) << closed.error().description().toStdString();
  }

  // The application reads the engine's own contract and presets.
  const auto specs = engine.paramSpecs();
  ASSERT_TRUE(specs);
  EXPECT_FALSE(specs->contract.parameters.isEmpty());
  // A recipe started from the defaults must hold a value for each parameter of the contract.
  for (const ParamSpec &parameter : specs->contract.parameters)
    EXPECT_TRUE(specs->defaultRecipe.contains(parameter.name)) << parameter.name.toStdString();
  const QList<PresetInfo> presets = engine.presetList();
  EXPECT_FALSE(presets.isEmpty());
  ASSERT_TRUE(engine.capabilities());
}

// Returns an empty path when the file cannot be opened, which a caller can assert on. The QFile is
// destroyed on return, which flushes and closes it before the engine reads the path.
QString writeFile(const QTemporaryDir &dir, const char *name, const test::Bytes &bytes) {
  QFile file(dir.filePath(QString::fromUtf8(name)));
  if (!file.open(QIODevice::WriteOnly)) return {};
  file.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()));
  return file.fileName();
}

// A JPEG is opened, rendered and read back by the engine itself, a HEIF file by way of the
// application's decoder; both become photos the engine can close again.
TEST(SharedEngineOnTheLinkedLibrary, OpensJpegAndDecodedHeif) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  test::JpegFixture jpeg{.width = 48, .height = 32};
  // Three samples per pixel, 48 * 32 * 3 = 4608 in all, every one the same mid-grey.
  jpeg.samples.assign(48 * 32 * 3, 128);
  const QString jpegPath = writeFile(dir, "grey.jpg", test::make_jpeg(jpeg));
  ASSERT_FALSE(jpegPath.isEmpty());

  SharedEngine engine;
  ASSERT_TRUE(engine.isReady());
  const auto opened = testing::await(engine.open(jpegPath));
  ASSERT_TRUE(opened) << opened.error().description().toStdString();
  EXPECT_TRUE(opened->id.startsWith("ffi-")) << opened->id.toStdString();
  EXPECT_EQ(opened->name, "grey.jpg");
  EXPECT_EQ(opened->width, 48);
  EXPECT_EQ(opened->height, 32);
  EXPECT_FALSE(opened->isRaw);

  // A neutral render of a mid-grey photo comes back as that grey, both as
  // a PNG and as raw pixels.
  RenderReq request;
  request.photoId = opened->id;
  // The number has to come back unchanged in the result.
  request.revision = 7;
  const auto rendered = testing::await(engine.render(request));
  ASSERT_TRUE(rendered) << rendered.error().description().toStdString();
  EXPECT_EQ(rendered->revision, 7u);
  EXPECT_EQ(rendered->width, 48);
  EXPECT_EQ(rendered->height, 32);
  ASSERT_TRUE(rendered->pngData.has_value());
  EXPECT_TRUE(rendered->pngData->startsWith("\x89PNG"));

  const auto graded = testing::await(engine.renderRaw(request));
  ASSERT_TRUE(graded) << graded.error().description().toStdString();
  // Four bytes per pixel with no padding between rows: 48 * 32 * 4 = 6144.
  ASSERT_EQ(graded->rgbaData.size(), 48 * 32 * 4);
  const auto *pixels = reinterpret_cast<const std::uint8_t *>(graded->rgbaData.constData());
  // The photo is flat, so its first pixel is enough. JPEG coding and colour conversion round,
  // hence the tolerance of 2; alpha is not part of the JPEG and must be exactly 255.
  for (int channel = 0; channel < 3; ++channel) EXPECT_NEAR(pixels[channel], 128, 2) << channel;
  EXPECT_EQ(pixels[3], 255);
  EXPECT_TRUE(testing::await(engine.closePhoto(opened->id)));

  // Placed after the JPEG half, so those checks have already run when this machine cannot make a
  // HEIC file.
  if (!heif_have_encoder_for_format(heif_compression_HEVC))
    GTEST_SKIP() << "this libheif has no HEVC encoder, so no HEIC fixture can be made";
  heif_image *image = nullptr;
  ASSERT_EQ(heif_image_create(24, 16, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image).code, heif_error_Ok);
  heif_image_add_plane(image, heif_channel_interleaved, 24, 16, 8);
  int stride = 0;
  std::uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
  // The stride may be larger than the 24 * 3 = 72 bytes of a row, so the fill covers stride * 16
  // bytes, padding included.
  std::fill(plane, plane + stride * 16, std::uint8_t(90));
  heif_context *context = heif_context_alloc();
  heif_encoder *encoder = nullptr;
  heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder);
  const QString heifPath = dir.filePath("grey.heif");
  // The file is written only if encoding succeeded. The outcome is kept in a variable so that the
  // encoder, context and image are released before the assertion can leave the test.
  const bool written =
      heif_context_encode_image(context, image, encoder, nullptr, nullptr).code == heif_error_Ok &&
      heif_context_write_to_file(context, QFile::encodeName(heifPath).constData()).code == heif_error_Ok;
  heif_encoder_release(encoder);
  heif_context_free(context);
  heif_image_release(image);
  ASSERT_TRUE(written);

  const auto decoded = testing::await(engine.open(heifPath));
  ASSERT_TRUE(decoded) << decoded.error().description().toStdString();
  EXPECT_EQ(decoded->width, 24);
  EXPECT_EQ(decoded->height, 16);
  // The first photo is closed by now, yet its id must not be handed out again.
  EXPECT_NE(decoded->id, opened->id);
  EXPECT_TRUE(testing::await(engine.closePhoto(decoded->id)));
}

// A table that went inline and the same table named by the engine's cache
// id grade a photo alike, so the cube text handed over rebuilds exactly the
// document's bytes.
TEST(SharedEngineOnTheLinkedLibrary, CachedLutGradesLikeTheInlineOne) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  test::JpegFixture jpeg{.width = 16, .height = 8};
  // Samples run 0, 37, 74 and so on, wrapping at 256. As 37 is odd, all 256 byte values occur
  // within the 384 samples, so the grade touches many places of the table.
  for (int i = 0; i < 16 * 8 * 3; ++i) jpeg.samples.push_back(std::uint8_t(i * 37 % 256));
  const QString path = writeFile(dir, "ramp.jpg", test::make_jpeg(jpeg));

  SharedEngine engine;
  ASSERT_TRUE(engine.isReady());
  const auto opened = testing::await(engine.open(path));
  ASSERT_TRUE(opened) << opened.error().description().toStdString();

  const qint64 n = 5;
  CreativeLutM lut{.size = n, .amount = 0.8};
  // Fills 5 * 5 * 5 = 125 texels of four bytes, 500 in all. Texel 1, for example, becomes 7, 13,
  // 254, 255. Alpha stays 255 because cube text has three numbers per row and cannot carry another
  // value.
  for (qint64 texel = 0; texel < n * n * n; ++texel)
    for (const char byte : {char(texel * 7 % 256), char(texel * 13 % 256), char(255 - texel), char(255)})
      lut.data.append(byte);
  const std::optional<std::string> text = cubeText(lut);
  ASSERT_TRUE(text);
  // The text holds decimals, so the bytes match only if each number rounds back to the step it
  // came from.
  const std::optional<CreativeLutM> reparsed = engine.parseCubeLut(QByteArray::fromStdString(*text));
  ASSERT_TRUE(reparsed);
  EXPECT_EQ(reparsed->data, lut.data);

  // The longest edge asked for equals the photo's own 16 pixels, so no reduction is requested.
  RenderReq request{.photoId = opened->id, .maxEdge = 16};
  request.editState = EditStateM{.lut = lut};
  const auto inlineGrade = testing::await(engine.renderRaw(request));
  ASSERT_TRUE(inlineGrade) << inlineGrade.error().description().toStdString();
  const auto cachedGrade = testing::await(engine.renderRaw(request));
  ASSERT_TRUE(cachedGrade) << cachedGrade.error().description().toStdString();
  EXPECT_EQ(cachedGrade->rgbaData, inlineGrade->rgbaData);
  EXPECT_TRUE(testing::await(engine.closePhoto(opened->id)));
}

}  // namespace
}  // namespace vornel::bridge
