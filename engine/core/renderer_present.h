#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/color_display_lut.h"
#include "gpu/device.h"

namespace vornel::renderer {

// The 8-bit formats a presentation surface can have. The sRGB ones encode
// on write (and blend in linear light), as a GPU surface does.
enum class SurfaceFormat { Bgra8Unorm, Bgra8UnormSrgb, Rgba8Unorm, Rgba8UnormSrgb };

bool is_srgb(SurfaceFormat format);

// A surface texture lent for one present: 4 bytes per pixel in the format's
// channel order, rows `stride` bytes apart, top row first.
struct SurfaceTexture {
  std::byte *pixels = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::size_t stride = 0;
  SurfaceFormat format = SurfaceFormat::Bgra8UnormSrgb;
};

struct Rect {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

enum class LoadOp { Clear, Load };

// A render pass on a surface texture, recorded into a command encoder: a
// cleared pass starts by filling the target with opaque black; draws are
// clipped to the scissor (the whole target until one is set). Nothing is
// drawn until the encoder's command buffer is submitted.
class RenderPass {
 public:
  RenderPass(gpu::CommandEncoder &encoder, std::string label, SurfaceTexture target, LoadOp load);

  void set_scissor(Rect scissor) { scissor_ = scissor; }
  const Rect &scissor() const { return scissor_; }
  const SurfaceTexture &target() const { return target_; }
  const std::string &label() const { return label_; }
  gpu::CommandEncoder &encoder() { return encoder_; }

 private:
  gpu::CommandEncoder &encoder_;
  std::string label_;
  SurfaceTexture target_;
  Rect scissor_;
};

// The present pass's uniform block: the half size of the image quad and the
// position of its centre, both in clip space.
struct PresentUniforms {
  std::array<float, 2> scale{};
  std::array<float, 2> offset{};
};
static_assert(sizeof(PresentUniforms) == 16);

// The display LUT as the 3D Rgba16Float texture "vornel-display-lut" (N x N
// x N, negative values raised to 0, alpha 1), with its texels as floats for
// the filter.
struct DisplayLutTexture {
  gpu::TextureRef texture;
  std::shared_ptr<const std::vector<float>> rgb;  // N³ triples read from the texture
  std::uint32_t size = 0;
  bool identity = false;  // every grid point holds its own coordinates
};

DisplayLutTexture create_display_lut_texture(gpu::Device &device, gpu::Queue &queue, const color::DisplayLut &lut);

// The present shader built for one surface format: for sRGB formats it
// returns linear light for the surface to encode.
struct PresentPipeline {
  SurfaceFormat format = SurfaceFormat::Bgra8UnormSrgb;
  bool linear_output = true;
};

PresentPipeline build_present_pipeline(SurfaceFormat format);

// The position-dependent triangular dither of one target size, computed once
// per size (it is the same on every frame).
class DitherCache {
 public:
  const std::vector<float> &plane(std::uint32_t width, std::uint32_t height);

 private:
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::vector<float> plane_;
};

// What the present bind group holds: the present source, the placement
// uniforms and the display LUT, with the image size it was built for.
struct PresentBinding {
  gpu::TextureRef source;
  gpu::BufferRef uniforms;
  DisplayLutTexture display_lut;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Records one draw of the image quad into the pass: the source sampled
// bilinearly, dithered, mapped through the display LUT and written in the
// surface's encoding with alpha blending. The placement is read when the
// pass runs. A target of another format than the pipeline's is not drawn.
void draw_present(RenderPass &pass, const PresentPipeline &pipeline, const PresentBinding &binding,
                  const std::shared_ptr<DitherCache> &dither);

}  // namespace vornel::renderer
