/*
 * Decodes small generated photos through ThumbnailDecoder::decode and checks the size, orientation
 * and colour of the image that comes back. The fixtures are written to a temporary folder because
 * the decoder takes a path. Pictures with a red left half reveal how the image was turned, and
 * solid ones reveal colour conversion. For raw files a counting callback stands in for the engine,
 * which shows whether the embedded preview was enough or the engine had to be asked. The last test
 * feeds damaged and meaningless bytes under many extensions and expects a bounded or null image.
 */
#include "library/thumbnail_decoder.h"

#include "thumbnail_fixtures.h"
#include "support/synthetic_dng.h"

#include <QColor>
#include <QColorSpace>

#include <gtest/gtest.h>

#include <atomic>

namespace vornel::library {
namespace {

using test::Bytes;
using ThumbnailDecoder::Source;

// Where the red left half of a halves fixture ended up.
enum class RedSide { left, right, top, bottom };

// Probes one pixel in from each edge along the middle lines. Left and right need one side red and
// the other not, because in a picture split top from bottom both probes land on the same half and
// agree. That leaves top and bottom to be told apart by a single probe near the upper edge. The
// fixture's reds are 230 and 20, so a threshold of 128 leaves room for JPEG loss.
RedSide redSide(const QImage &image) {
  const auto isRed = [&](int x, int y) { return QColor(image.pixel(x, y)).red() > 128; };
  const int w = image.width();
  const int h = image.height();
  if (isRed(1, h / 2) && !isRed(w - 2, h / 2)) return RedSide::left;
  if (isRed(w - 2, h / 2) && !isRed(1, h / 2)) return RedSide::right;
  if (isRed(w / 2, 1)) return RedSide::top;
  return RedSide::bottom;
}

struct OrientationCase {
  std::uint16_t orientation;
  QSize size;  // of a 40 × 20 photo asked at 16
  RedSide red;
};

// The long edge goes from 40 to 16, a factor of 0.4, so 40 × 20 becomes 16 × 8. Orientations 5 to
// 8 swap the axes, giving 8 × 16 and moving the red edge to the top or bottom.
const OrientationCase orientationCases[] = {
    {1, {16, 8}, RedSide::left},   {2, {16, 8}, RedSide::right},  {3, {16, 8}, RedSide::right},
    {4, {16, 8}, RedSide::left},   {5, {8, 16}, RedSide::top},    {6, {8, 16}, RedSide::top},
    {7, {8, 16}, RedSide::bottom}, {8, {8, 16}, RedSide::bottom},
};

TEST(ThumbnailDecoder, JpegAndDngPreviewComeBackUprightWithinTheRequest) {
  QTemporaryDir dir;
  for (const auto &c : orientationCases) {
    SCOPED_TRACE(c.orientation);
    const QString jpeg =
        test::writeFixture(dir, QStringLiteral("o%1.jpg").arg(c.orientation), test::halvesJpeg(40, 20, c.orientation));
    const QImage fromJpeg = ThumbnailDecoder::decode(jpeg, 16, Source::coveringRequest);
    EXPECT_EQ(fromJpeg.size(), c.size);
    EXPECT_EQ(redSide(fromJpeg), c.red);

    test::SyntheticDngOptions options;
    // The orientation is set on the DNG alone; the preview JPEG inside is stored unturned and
    // without EXIF. The decoder therefore has to apply the container's orientation to the preview.
    options.orientation = c.orientation;
    options.preview_width = 40;
    options.preview_height = 20;
    options.preview_jpeg_bytes = test::halvesJpeg(40, 20);
    const QString dng =
        test::writeFixture(dir, QStringLiteral("o%1.dng").arg(c.orientation), test::make_synthetic_dng(options).bytes);
    std::atomic<int> engineCalls = 0;
    const QImage fromDng = ThumbnailDecoder::decode(dng, 16, Source::coveringRequest, [&](const QString &, int) {
      ++engineCalls;
      return std::optional<QByteArray>();
    });
    EXPECT_EQ(fromDng.size(), c.size);
    EXPECT_EQ(redSide(fromDng), c.red);
    // The callback answers with nothing, so the image can only have come from the preview, and the
    // count confirms that the engine was not even asked.
    EXPECT_EQ(engineCalls, 0);
  }
}

TEST(ThumbnailDecoder, DngPreviewsComeAsTheFileStoresThem) {
  QTemporaryDir dir;
  struct Case {
    const char *name;
    bool jpeg;
  };
  // The same colour is stored once compressed and once as plain samples, and both must give the
  // same picture without the engine.
  for (const Case c : {Case{"JPEG strip", true}, Case{"uncompressed strip", false}}) {
    SCOPED_TRACE(c.name);
    test::SyntheticDngOptions options;
    options.preview_is_jpeg = c.jpeg;
    options.preview_width = 40;
    options.preview_height = 20;
    options.preview_rgb = {200, 120, 40};
    const QString dng =
        test::writeFixture(dir, QStringLiteral("%1.dng").arg(c.jpeg), test::make_synthetic_dng(options).bytes);
    int engineCalls = 0;
    const QImage image = ThumbnailDecoder::decode(dng, 16, Source::coveringRequest, [&](const QString &, int) {
      ++engineCalls;
      return std::optional<QByteArray>();
    });
    EXPECT_EQ(engineCalls, 0);
    ASSERT_EQ(image.size(), QSize(16, 8));
    const QColor centre = image.pixelColor(8, 4);
    // The tolerance covers the small shifts that lossy JPEG compression and scaling cause in a
    // flat colour.
    EXPECT_NEAR(centre.red(), 200, 12);
    EXPECT_NEAR(centre.green(), 120, 12);
    EXPECT_NEAR(centre.blue(), 40, 12);
  }
}

// JPEGs are decoded from memory at a reduced DCT scale: every colour layout
// comes back at the exact bounded size as sRGB pixels, a profile converted.
TEST(ThumbnailDecoder, JpegColourLayoutsComeBackAsSrgbAtTheBoundedSize) {
  QTemporaryDir dir;
  const QColorSpace adobe(QColorSpace::AdobeRgb);
  const QColor inAdobe(200, 120, 40);
  // The expected colour is computed with Qt's own transform. The same stored numbers mean a
  // different colour in sRGB, so a decoder that ignored the profile would return 200, 120, 40 and
  // miss it.
  const QColor adobeInSrgb = adobe.transformationToColorSpace(QColorSpace::SRgb).map(inAdobe);
  // The conversion has to show for the case to mean anything.
  ASSERT_GT(std::abs(adobeInSrgb.red() - inAdobe.red()) + std::abs(adobeInSrgb.green() - inAdobe.green()), 20);
  // One colour fills the whole frame, so neither scaling nor the exact pixel probed affects the
  // result.
  const auto solid = [](int components, std::initializer_list<std::uint8_t> pixel) {
    Bytes samples;
    for (int i = 0; i < 64 * 48; ++i) samples.insert(samples.end(), pixel);
    return test::JpegFixture{.width = 64, .height = 48, .components = components, .samples = samples};
  };
  struct Case {
    const char *name;
    test::JpegFixture jpeg;
    QColor expected;
  };
  const QByteArray adobeProfile = adobe.iccProfile();
  // The CMYK values follow from the inversion: a stored cyan of 127 leaves red at 127, while the
  // other inks, stored as 255, are absent and leave green and blue full.
  Case cases[] = {
      {"RGB", solid(3, {200, 120, 40}), QColor(200, 120, 40)},
      {"grey", solid(1, {90}), QColor(90, 90, 90)},
      // Adobe's inverted CMYK: stored 255 - ink; 50 % cyan, no black.
      {"CMYK", solid(4, {127, 255, 255, 255}), QColor(127, 255, 255)},
      {"Adobe RGB profile", solid(3, {200, 120, 40}), adobeInSrgb},
      {"progressive", solid(3, {40, 160, 220}), QColor(40, 160, 220)},
  };
  // These indices depend on the order of the table above: 3 is the profile case and 4 the
  // progressive one. Inserting a case before them means adjusting both.
  cases[3].jpeg.icc = Bytes(adobeProfile.begin(), adobeProfile.end());
  cases[4].jpeg.progressive = true;
  int index = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = test::writeFixture(dir, QStringLiteral("layout%1.jpg").arg(index++), test::make_jpeg(c.jpeg));
    // 64 × 48 at 20: decoded at a quarter (16 × 12 would not cover it), then reduced.
    const QImage image = ThumbnailDecoder::decode(path, 20, Source::coveringRequest);
    // The long edge becomes 20 and the short one 48 × 20 / 64 = 15.
    ASSERT_EQ(image.size(), QSize(20, 15));
    const QColor centre = image.pixelColor(10, 7);
    EXPECT_NEAR(centre.red(), c.expected.red(), 6);
    EXPECT_NEAR(centre.green(), c.expected.green(), 6);
    EXPECT_NEAR(centre.blue(), c.expected.blue(), 6);
  }
}

TEST(ThumbnailDecoder, WebpScalesAndTakesItsExifOrientation) {
  QTemporaryDir dir;
  const Bytes rgb = test::halvesRgb(40, 20);
  Bytes rgba;
  // The WebP fixture takes four samples per pixel, so each RGB triple gains an opaque alpha.
  for (std::size_t i = 0; i < rgb.size(); i += 3) rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
  const QString path = test::writeFixture(dir, "turned.webp",
                                          test::make_webp(40, 20, rgba, std::nullopt, test::exif_with_orientation(6)));
  const QImage image = ThumbnailDecoder::decode(path, 16, Source::coveringRequest);
  // Orientation 6 turns the 16 × 8 reduction into 8 × 16 and brings the red left edge to the top.
  EXPECT_EQ(image.size(), QSize(8, 16));
  EXPECT_EQ(redSide(image), RedSide::top);
}

// The requested size is an upper bound, not a target. Requests of zero or less are treated as one
// pixel, and the short edge does not drop below one either.
TEST(ThumbnailDecoder, SmallPhotosAreNeverEnlargedAndSizeZeroGivesOnePixel) {
  QTemporaryDir dir;
  const QString path = test::writeFixture(dir, "small.jpg", test::halvesJpeg(40, 20));
  EXPECT_EQ(ThumbnailDecoder::decode(path, 1600, Source::coveringRequest).size(), QSize(40, 20));
  EXPECT_EQ(ThumbnailDecoder::decode(path, 0, Source::coveringRequest).size(), QSize(1, 1));
  EXPECT_EQ(ThumbnailDecoder::decode(path, -5, Source::coveringRequest).size(), QSize(1, 1));
}

TEST(ThumbnailDecoder, RawWithoutAPreviewGoesToTheEngineOnce) {
  QTemporaryDir dir;
  // A constant fill holds no preview to find, so only the engine can supply a picture.
  const QString raw = test::writeFixture(dir, "nothing.nef", Bytes(4096, 0x5a));
  int calls = 0;
  const auto failing = [&](const QString &, int) {
    ++calls;
    return std::optional<QByteArray>();
  };
  EXPECT_TRUE(ThumbnailDecoder::decode(raw, 320, Source::coveringRequest, failing).isNull());
  EXPECT_EQ(calls, 1);

  // The engine's answer is larger than the request and must still be reduced: 400 × 200 at 100
  // gives 100 × 50.
  const Bytes jpeg = test::halvesJpeg(400, 200);
  const auto answering = [&](const QString &, int) {
    return std::optional<QByteArray>(QByteArray(reinterpret_cast<const char *>(jpeg.data()), jpeg.size()));
  };
  EXPECT_EQ(ThumbnailDecoder::decode(raw, 100, Source::coveringRequest, answering).size(), QSize(100, 50));
  // Without an engine, nothing.
  EXPECT_TRUE(ThumbnailDecoder::decode(raw, 100, Source::coveringRequest).isNull());
}

TEST(ThumbnailDecoder, HostileFilesOfEveryExtensionGiveNothing) {
  QTemporaryDir dir;
  test::SyntheticDngOptions options;
  // Each content is later paired with each extension, so a cut-off PNG also arrives named .jpg or
  // .cr3.
  const Bytes valid[] = {test::halvesJpeg(64, 48), test::make_png({.width = 4, .height = 4, .samples = Bytes(48, 7)}),
                         test::make_webp(4, 4, Bytes(64, 200), std::nullopt, std::nullopt),
                         test::make_synthetic_dng(options).bytes};
  Bytes garbage(5000);
  // The bytes are computed from the index instead of drawn at random, so a failing run can be
  // repeated exactly.
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
  const char *extensions[] = {"jpg",  "jpeg", "png", "webp", "heic", "heif", "tif",
                              "tiff", "dng",  "arw", "cr3",  "nef",  "raf"};
  int index = 0;
  for (const char *ext : extensions) {
    for (const Bytes &source : valid) {
      const Bytes truncated(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(source.size() / 3));
      // The casts give both list entries one type. truncated is const and garbage is not, so their
      // plain addresses would differ in type and the list could not be deduced.
      for (const Bytes *bytes : {static_cast<const Bytes *>(&truncated), static_cast<const Bytes *>(&garbage)}) {
        const QString path = test::writeFixture(dir, QStringLiteral("bad%1.%2").arg(index++).arg(ext), *bytes);
        SCOPED_TRACE(path.toStdString());
        // A truncated JPEG may still show its top rows; what matters is that
        // nothing crashes or reads out of bounds and garbage gives nothing.
        const QImage image = ThumbnailDecoder::decode(path, 64, Source::coveringRequest);
        // Compares addresses, not contents, to tell which of the two buffers was written.
        if (bytes == &garbage) {
          EXPECT_TRUE(image.isNull());
        }
        // Holds for a null image too, whose width and height are 0.
        EXPECT_LE(std::max(image.width(), image.height()), 64);
      }
    }
  }
  EXPECT_TRUE(ThumbnailDecoder::decode(dir.filePath("missing.jpg"), 64, Source::coveringRequest).isNull());
}

}  // namespace
}  // namespace vornel::library
