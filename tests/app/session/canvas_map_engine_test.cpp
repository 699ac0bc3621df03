// The canvas mapping against the engine's own crop: a photo of three dots
// rendered under each kind of crop the application makes shows every dot
// where the mapping sends its frame point, and a straightened crop's
// pixels beside its edges hold the photo sampled where the mapping says.

#include "dot_photo.h"
#include "engine_session_fixture.h"
#include "session/canvas_map.h"
#include "traced_photo.h"

#include <gtest/gtest.h>

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace vornel::session::test {
namespace {

using bridge::CropM;

using CanvasMapEngineTest = EngineSessionFixture;

TEST_F(CanvasMapEngineTest, TheEngineDrawsEachFramePointWhereTheMappingPutsIt) {
  const QSize size(300, 200);
  const std::vector<Dot> dots{
      {DotColour::Red, {0.4, 0.42}}, {DotColour::Green, {0.62, 0.58}}, {DotColour::Blue, {0.5, 0.3}}};
  const QString path = writeSessionFixture("dots.jpg", dotPhotoJpeg(size, dots, 4));
  const bridge::PhotoMeta photo = openThroughEngine(path);
  ASSERT_EQ(QSize(int(photo.width), int(photo.height)), size);

  struct Case {
    const char *name;
    CropM crop;
  };
  const Case cases[] = {
      {"offset", CropM{.x = 0.2, .y = 0.2, .w = 0.6, .h = 0.6}},
      {"straightened", CropM{.x = 0.15, .y = 0.15, .w = 0.65, .h = 0.65, .angle = 9.8}},
      {"keystoned across", CropM{.x = 0.1, .y = 0.1, .w = 0.8, .h = 0.8, .horizontal = 70}},
      {"keystoned down", CropM{.x = 0.1, .y = 0.1, .w = 0.8, .h = 0.8, .vertical = -60}},
      {"a quarter turn, cropped", CropM{.x = 0.1, .y = 0.2, .w = 0.7, .h = 0.6, .rotateQuarters = 1}},
      {"half a turn", CropM{.rotateQuarters = 2}},
      {"three quarters, straightened and keystoned", CropM{.x = 0.2,
                                                           .y = 0.2,
                                                           .w = 0.6,
                                                           .h = 0.6,
                                                           .angle = -8,
                                                           .rotateQuarters = 3,
                                                           .horizontal = -25,
                                                           .vertical = 30}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const bridge::RenderReq request{.photoId = photo.id, .recipe = defaults, .crop = c.crop};
    const bridge::EngineResult<bridge::GradedBuffer> rendered = engine->renderRaw(request).result();
    ASSERT_TRUE(rendered.ok());
    const QImage picture = EditSession::makeImage(rendered.value());
    const CropMapping mapping(c.crop, size);
    ASSERT_EQ(picture.size(), mapping.pictureSize());
    for (const Dot &dot : dots) {
      const std::optional<QPointF> seen = dotCentre(picture, dot.colour);
      ASSERT_TRUE(seen) << int(dot.colour);
      const QPointF expected = mapping.pictureAt(dot.at);
      // Within a pixel of the picture.
      const QPointF miss = *seen - expected;
      EXPECT_LT(std::hypot(miss.x() * picture.width(), miss.y() * picture.height()), 1.0)
          << int(dot.colour) << ": seen " << seen->x() << "," << seen->y() << " expected " << expected.x() << ","
          << expected.y();
    }
  }
}

// The value a bilinear sample of `image` takes at (x, y), pixel centres on
// whole numbers, in one channel.
double bilinearAt(const QImage &image, QPointF at, int channel) {
  const auto value = [&](int x, int y) {
    const QRgb pixel = image.pixel(std::clamp(x, 0, image.width() - 1), std::clamp(y, 0, image.height() - 1));
    return double(channel == 0 ? qRed(pixel) : channel == 1 ? qGreen(pixel) : qBlue(pixel));
  };
  const int x0 = int(std::floor(at.x())), y0 = int(std::floor(at.y()));
  const double fx = at.x() - x0, fy = at.y() - y0;
  const double top = value(x0, y0) + (value(x0 + 1, y0) - value(x0, y0)) * fx;
  const double bottom = value(x0, y0 + 1) + (value(x0 + 1, y0 + 1) - value(x0, y0 + 1)) * fx;
  return top + (bottom - top) * fy;
}

// Beside the edges of a straightened crop, where the engine's sampling
// grid and the frame's pixels differ most: each pixel of the picture holds
// the photo as sampled at the frame point the mapping gives for its centre.
TEST_F(CanvasMapEngineTest, AStraightenedCropSamplesTheFramePointOfEachPixelBesideItsEdges) {
  const QSize size(203, 157);
  const QString path = writeSessionFixture("traced.png", tracedPhotoPng(size));
  const bridge::PhotoMeta photo = openThroughEngine(path);
  const auto render = [&](const std::optional<CropM> &crop) {
    const bridge::RenderReq request{.photoId = photo.id, .recipe = defaults, .crop = crop};
    const bridge::EngineResult<bridge::GradedBuffer> rendered = engine->renderRaw(request).result();
    EXPECT_TRUE(rendered.ok());
    return rendered.ok() ? EditSession::makeImage(rendered.value()) : QImage();
  };
  const QImage frame = render(std::nullopt);
  ASSERT_EQ(frame.size(), size);
  for (const CropM &crop : {CropM{.x = 0.0404, .y = 0.0512, .w = 0.9, .h = 0.9, .angle = 0.01},
                            CropM{.x = 0.0404, .y = 0.0512, .w = 0.9, .h = 0.9, .angle = -0.01, .rotateQuarters = 1}}) {
    SCOPED_TRACE(crop.rotateQuarters);
    const QImage picture = render(crop);
    const CropMapping mapping(crop, size);
    ASSERT_EQ(picture.size(), mapping.pictureSize());
    const int across = picture.width(), down = picture.height();
    for (const QPoint pixel : {QPoint(0, down / 2), QPoint(across - 1, down / 2), QPoint(across / 2, 0),
                               QPoint(across / 2, down - 1), QPoint(0, 0), QPoint(across - 1, down - 1)}) {
      const QPointF at = mapping.frameAt({(pixel.x() + 0.5) / across, (pixel.y() + 0.5) / down});
      const QPointF centre(at.x() * size.width() - 0.5, at.y() * size.height() - 0.5);
      for (int channel = 0; channel < 3; ++channel) {
        const QRgb shown = picture.pixel(pixel);
        const int value = channel == 0 ? qRed(shown) : channel == 1 ? qGreen(shown) : qBlue(shown);
        EXPECT_NEAR(value, bilinearAt(frame, centre, channel), 2.5)
            << "picture pixel " << pixel.x() << "," << pixel.y() << " channel " << channel;
      }
    }
  }
}

}  // namespace
}  // namespace vornel::session::test
