// The canvas mapping against the engine's own crop: a photo of three dots
// rendered under each kind of crop the application makes shows every dot
// where the mapping sends its frame point.

#include "dot_photo.h"
#include "engine_session_fixture.h"
#include "session/canvas_map.h"

#include <gtest/gtest.h>

#include <QLineF>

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

}  // namespace
}  // namespace vornel::session::test
