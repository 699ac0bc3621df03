/*
 * Builds what the renderer tests share: synthetic RGBA images, parameters made from a recipe, a
 * surface in plain memory, and a renderer with its own device and queue. A test gives the renderer
 * a source first, then either reads floats back with graded() or draws into a Surface with
 * present() and inspects its bytes.
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/recipe.h"
#include "core/renderer.h"
#include "gpu/device.h"

namespace vornel::renderer::testing {

// An 8-bit image whose pixels come from a function of (x, y) → RGBA bytes.
inline LoadedImage image_of(std::uint32_t width, std::uint32_t height,
                            const std::function<std::array<std::uint8_t, 4>(std::uint32_t, std::uint32_t)> &pixel) {
  LoadedImage image;
  image.width = width;
  image.height = height;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const auto p = pixel(x, y);
      image.rgba.insert(image.rgba.end(), p.begin(), p.end());
    }
  }
  return image;
}

// A smooth colour ramp, opaque.
inline LoadedImage ramp(std::uint32_t width, std::uint32_t height) {
  // The divisor is at least 1, so a one-pixel side does not divide by zero. Blue cycles through 96
  // to 159, which keeps every pixel off black.
  return image_of(width, height, [=](std::uint32_t x, std::uint32_t y) {
    return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(x * 255 / std::max(width - 1, 1u)),
                                       static_cast<std::uint8_t>(y * 255 / std::max(height - 1, 1u)),
                                       static_cast<std::uint8_t>(96 + (x + y) % 64), 255};
  });
}

inline RenderParams params_with(Recipe recipe) { return recipe_to_render_params(recipe); }

// An application-owned surface buffer.
struct Surface {
  std::uint32_t width;
  std::uint32_t height;
  SurfaceFormat format;
  // Sized from width and height, which must stay declared before it. It starts zeroed, so an
  // undrawn surface reads as black.
  std::vector<std::byte> pixels = std::vector<std::byte>(std::size_t{width} * height * 4);

  // Points into pixels without copying, so the Surface must outlive the submission that draws to
  // it.
  SurfaceTexture texture() { return {pixels.data(), width, height, std::size_t{width} * 4, format}; }
  // channel is a byte position, not a colour: in the Bgra formats 0 is blue.
  std::uint8_t at(std::uint32_t x, std::uint32_t y, int channel) const {
    return static_cast<std::uint8_t>(pixels[(std::size_t{y} * width + x) * 4 + channel]);
  }
};

struct RendererHarness {
  gpu::Device device;
  gpu::Queue queue;
  ImageRenderer renderer{device, queue, SurfaceFormat::Bgra8UnormSrgb};

  std::vector<float> graded(const RenderParams &params) {
    renderer.set_render_params(queue, params);
    return renderer.read_graded(device, queue).value().rgb;
  }

  // One present: the grade (when it changed) and the finish recorded with a
  // cleared pass that draws the image in the placement, in one submission.
  std::vector<std::string> present(Surface &surface, const viewport::Viewport &placement, bool grade = true) {
    // The order matters: the format is set before anything is drawn, the grade is encoded ahead of
    // the pass that shows it, and the labels are copied before finish() consumes the encoder.
    renderer.set_present_format(surface.format);
    gpu::CommandEncoder encoder("test-present");
    if (grade) renderer.encode_grade(encoder);
    RenderPass pass(encoder, "vornel-present", surface.texture(), LoadOp::Clear);
    renderer.render(queue, pass, surface.width, surface.height, placement);
    std::vector<std::string> labels = encoder.pass_labels();
    queue.submit(std::move(encoder).finish());
    return labels;
  }
};

}  // namespace vornel::renderer::testing
