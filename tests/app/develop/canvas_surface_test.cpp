/*
 * Plays the engine's part against the canvas surface by calling its C function table directly:
 * configure, then acquire, then present or discard. The frame is read back through withFrame(), as
 * the side that shows it would. Acquiring needs a successful configure first. A presented buffer
 * becomes the frame on show, while a discarded one leaves that frame as it was.
 */
#include "develop/canvas_surface.h"

#include <gtest/gtest.h>

namespace vornel::develop {
namespace {

// The table comes back as an untyped layer pointer, hence the cast. The reference owns nothing, so
// the caller keeps `surface` alive while using it.
VornelSurface &raw(const std::shared_ptr<CanvasSurface> &surface) {
  return *static_cast<VornelSurface *>(CanvasSurface::layer(surface).get());
}

TEST(CanvasSurfaceTest, LendsTheBufferNotOnScreenAndSwapsOnPresent) {
  const auto surface = std::make_shared<CanvasSurface>();
  VornelSurface &lent = raw(surface);
  ASSERT_EQ(lent.format_count, 1u);
  EXPECT_EQ(lent.formats[0], std::uint32_t(VORNEL_PIXEL_BGRA8_UNORM_SRGB));

  VornelDrawable drawable{};
  EXPECT_EQ(lent.acquire(lent.context, &drawable), VORNEL_ACQUIRE_VALIDATION_ERROR);  // not configured
  const VornelSurfaceConfig config{VORNEL_PIXEL_BGRA8_UNORM_SRGB, 4, 3, 2};
  // Null means success here, and a refusal returns something non-null.
  ASSERT_EQ(lent.configure(lent.context, &config), nullptr);
  EXPECT_EQ(surface->configuredSize(), QSize(4, 3));

  int frames = 0;
  // Connected without a receiver object, the lambda runs directly inside the emission, so `frames`
  // can be checked right after present() with no event loop.
  QObject::connect(surface.get(), &CanvasSurface::frameReady, [&] { ++frames; });
  ASSERT_EQ(lent.acquire(lent.context, &drawable), VORNEL_ACQUIRE_SUCCESS);
  // Four pixels of 4 bytes each make 16, so the rows carry no padding.
  EXPECT_EQ(drawable.stride, 16u);
  drawable.pixels[0] = 0x11;
  // The address is kept to tell the two buffers apart. Finding it again in withFrame() shows that
  // the frame is the drawn buffer itself, not a copy.
  std::uint8_t *first = drawable.pixels;
  lent.present(lent.context, &drawable);
  EXPECT_EQ(frames, 1);
  surface->withFrame([&](const CanvasSurface::Frame &frame) {
    EXPECT_EQ(frame.pixels, first);
    EXPECT_EQ(frame.width, 4);
    EXPECT_EQ(frame.pixels[0], 0x11);
  });

  // The next buffer lent is the other one: the engine never draws into the
  // frame being shown.
  ASSERT_EQ(lent.acquire(lent.context, &drawable), VORNEL_ACQUIRE_SUCCESS);
  EXPECT_NE(drawable.pixels, first);
  // Giving the second buffer back without presenting it must leave the first on show.
  lent.discard(lent.context, &drawable);
  surface->withFrame([&](const CanvasSurface::Frame &frame) { EXPECT_EQ(frame.pixels, first); });
}

TEST(CanvasSurfaceTest, RefusesFormatsAndSizesItCannotShow) {
  const auto surface = std::make_shared<CanvasSurface>();
  VornelSurface &lent = raw(surface);
  // This differs from the accepted configuration only in its pixel format, so the format must be
  // what is refused.
  const VornelSurfaceConfig rgba{VORNEL_PIXEL_RGBA8_UNORM, 4, 3, 2};
  EXPECT_NE(lent.configure(lent.context, &rgba), nullptr);
  const VornelSurfaceConfig huge{VORNEL_PIXEL_BGRA8_UNORM_SRGB, 100000, 3, 2};
  EXPECT_NE(lent.configure(lent.context, &huge), nullptr);
  // Neither refusal may leave a size behind, or the surface would pass for configured.
  EXPECT_TRUE(surface->configuredSize().isEmpty());
}

}  // namespace
}  // namespace vornel::develop
