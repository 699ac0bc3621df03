#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "core/edit_state.h"
#include "core/reached_blocks.h"
#include "gpu/device.h"

namespace vornel::masks {

// One mask as the blend pass reads it: six vectors of four floats, every one
// filled whatever the kind; positions are fractions of the graded image.
struct MaskUniform {
  std::array<float, 4> head{};     // kind (0 radial, 1 linear, 2 brush), inverted (1 or 0), 0, 0
  std::array<float, 4> radial0{};  // cx, cy, rx, ry
  std::array<float, 4> radial1{};  // rotation in degrees, feather, 0, 0
  std::array<float, 4> linear{};   // x1, y1, x2, y2
  std::array<float, 4> lum{};      // lo, hi, smooth, 0
  std::array<float, 4> color{};    // on (1 or 0), hue in degrees, range, 0
};
static_assert(sizeof(MaskUniform) == 96);

// The uniform of a mask of the edit state, values copied unclamped (the blend
// clamps what it reads).
MaskUniform mask_uniform(const edit::LocalMask &mask);

// Whether the mask's weight is 0 wherever its brush coverage is: a brush
// mask that is not inverted.
bool weight_within_coverage(const MaskUniform &uniform);

// The four composite planes of the image's size: the running image ping-pongs
// between t0 and t1, each mask's own grade goes to local, the last blend to out.
struct Scratch {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  gpu::TextureRef t0;
  gpu::TextureRef t1;
  gpu::TextureRef local;
  gpu::TextureRef out;
};

// A brush's painted weights and the blocks of the plane they reach.
struct BrushCoverage {
  gpu::TextureRef plane;
  std::shared_ptr<ReachedBlocks> reached;
};

// The mask blend pass: mixes a mask's own grade over the running image by the
// mask's weight (shape, inversion, luminance and colour ranges).
class MaskBlend {
 public:
  explicit MaskBlend(gpu::Device &device);

  // Keeps a scratch of exactly this size, else makes a new one.
  void ensure(gpu::Device &device, std::uint32_t width, std::uint32_t height);
  void release_scratch() { scratch_.reset(); }
  const std::optional<Scratch> &scratch() const { return scratch_; }

  // The brush's weights as the R32Float texture "vornel-mask-coverage",
  // painted straight into it, and the blocks they reach. Paints into
  // `reuse` instead when it holds a coverage texture of this size; when
  // `reuse` holds the brush `held` and `brush` only grew from it, only the
  // pixels the growth reaches are painted (and looked at) again.
  BrushCoverage make_coverage(gpu::Device &device, const edit::BrushMask &brush, std::uint32_t width,
                              std::uint32_t height, BrushCoverage reuse = {},
                              const edit::BrushMask *held = nullptr) const;

  // The 1 x 1 coverage of weight 0 that radial and linear masks bind.
  const gpu::TextureRef &dummy_coverage() const { return dummy_coverage_; }

  // Records "vornel-mask-blend-pass": output = base where the weight is 0,
  // else clamp(mix(base, local, weight), 0, 1) with the base's alpha. The
  // uniform buffer is read when the pass runs. With `reached`, the weight is
  // 0 outside its blocks, and `local` is read only inside them.
  void encode_blend(gpu::CommandEncoder &encoder, const gpu::TextureRef &base, const gpu::TextureRef &local,
                    const gpu::TextureRef &output, const gpu::BufferRef &uniform, const gpu::TextureRef &coverage,
                    std::shared_ptr<const ReachedBlocks> reached = nullptr) const;

 private:
  std::optional<Scratch> scratch_;
  gpu::TextureRef dummy_coverage_;
};

}  // namespace vornel::masks
