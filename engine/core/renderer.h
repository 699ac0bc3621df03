#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/color_display_lut.h"
#include "core/edit_curves.h"
#include "core/edit_masks.h"
#include "core/edit_state.h"
#include "base/expected.h"
#include "core/export_image.h"
#include "core/finish.h"
#include "core/grade_renderer.h"
#include "core/image_loaded.h"
#include "core/masks.h"
#include "core/render_params.h"
#include "core/renderer_present.h"
#include "core/scene_image.h"
#include "core/viewport.h"
#include "gpu/device.h"

namespace vornel::renderer {

// One local mask as the session hands it over: the mask's own grade
// parameters, its blend uniform and, for brush masks, the strokes to
// rasterise at the image's size.
struct MaskInput {
  RenderParams params;
  masks::MaskUniform uniform;
  std::optional<edit::BrushMask> brush;
};

// A source of zero width or height, which installs nothing.
struct EmptySource {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// All render state of one engine session and the graph that turns its
// source into the graded image: the base grade, one grade and one blend per
// local mask (each mask graded from the source with its own parameters, the
// blends chained base → t0 → t1 … → out), the finish (spots, point curve,
// creative LUT), and then a read-back or a present into a surface.
//
// The session drives it in a fixed order for every render: source (when it
// changed), finish state, masks, global parameters, then the graph. Mask
// grades share the grade's uniforms, so the global parameters must be set
// again before every graph run.
class ImageRenderer {
 public:
  ImageRenderer(gpu::Device &device, gpu::Queue &queue, SurfaceFormat surface_format);

  // Installs the source and rebuilds the present binding at its size. A zero
  // size removes the grade source but keeps the previous present binding.
  Expected<grade::SourceSize, EmptySource> set_image(gpu::Device &device, gpu::Queue &queue, const LoadedImage &image);
  Expected<grade::SourceSize, EmptySource> set_scene_image(gpu::Device &device, gpu::Queue &queue,
                                                           const raw::SceneImage &scene);
  Expected<grade::SourceSize, EmptySource> set_scene_texels(gpu::Device &device, gpu::Queue &queue,
                                                            gpu::TextureRef texels);
  // The grade keeps a source per slot (see GradeRenderer): installs go into
  // the selected slot. Selecting a slot that holds a source rebuilds the
  // present binding at its size and answers true; otherwise only the
  // selection changes.
  bool select_source(gpu::Device &device, gpu::Queue &queue, std::size_t slot);
  // Drops every slot's source, the present binding and everything sized to
  // the sources (the finish's targets, the masks' coverage and scratch):
  // nothing of a closed photo's size stays behind.
  void release_sources();
  // Nothing happens for the matrix already held; otherwise it is kept and,
  // once parameters are known, the uniforms are written again.
  void set_scene_wb(gpu::Queue &queue, const std::optional<grade::WbMatrix> &matrix);
  void set_render_params(gpu::Queue &queue, const RenderParams &params);

  void set_masks(gpu::Device &device, gpu::Queue &queue, std::span<const MaskInput> masks);
  void set_curve_lut(gpu::Device &device, gpu::Queue &queue, const std::optional<edit::CurveTable> &table);
  void set_creative_lut(gpu::Device &device, gpu::Queue &queue, const std::optional<edit::CreativeLut> &lut);
  void set_spots(gpu::Device &device, gpu::Queue &queue, std::span<const edit::SpotHeal> spots);
  void set_display_lut(gpu::Device &device, gpu::Queue &queue, const color::DisplayLut &lut);
  void set_present_format(SurfaceFormat format);

  // Grades, blends every mask and finishes, each mask in its own submission.
  void submit_graph(gpu::Device &device, gpu::Queue &queue);
  // Records the base grade (only when changed) and the finish (when active)
  // into the caller's encoder; masks are not recorded.
  void encode_grade(gpu::CommandEncoder &encoder);

  // Draws the present source over the whole target.
  void render(gpu::Queue &queue, RenderPass &pass, std::uint32_t target_width, std::uint32_t target_height,
              const viewport::Viewport &viewport);
  // Draws the present source centred on the area (moved by the pan), clipped
  // to the scissor. Draws nothing without a present binding or for an empty
  // area or scissor; the placement is written even when only the scissor
  // origin lies outside the target.
  void render_in_area_with_scissor(gpu::Queue &queue, RenderPass &pass, std::uint32_t target_width,
                                   std::uint32_t target_height, Rect area, Rect scissor,
                                   const viewport::Viewport &viewport);

  // Runs the graph and answers the texture its last output is in (the
  // source's size), or null without a source.
  gpu::TextureRef graded_output(gpu::Device &device, gpu::Queue &queue);
  // The grade alone, for rows graded straight into the caller's memory, when
  // nothing follows it (no mask, no finish); null otherwise or without a
  // source.
  std::optional<grade::GradeRenderer::RowGrade> row_grade() const;
  // Runs the graph and answers its last output as float RGB.
  std::optional<RgbF32Image> read_graded(gpu::Device &device, gpu::Queue &queue);

  // The size the present binding was built for (the current image size).
  std::optional<grade::SourceSize> image_size() const;
  // The texture the present pass reads, or null before the first source.
  gpu::TextureRef present_source() const;
  SurfaceFormat present_format() const { return pipeline_.format; }
  bool finish_active() const { return finish_.active(); }
  const grade::GradeRenderer &grade() const { return grade_; }

 private:
  struct MaskEntry {
    masks::BrushCoverage coverage;  // brush masks only
    edit::BrushMask painted;        // what `coverage` holds
    // The blocks outside which the mask changes nothing; null when it may
    // change any pixel.
    std::shared_ptr<const ReachedBlocks> reached;
    gpu::BufferRef uniform;
    RenderParams params;
  };

  Expected<grade::SourceSize, EmptySource> after_install(gpu::Device &device, gpu::Queue &queue,
                                                         std::optional<grade::SourceSize> installed,
                                                         std::uint32_t width, std::uint32_t height);
  void rebuild_present(gpu::Device &device, gpu::Queue &queue, std::uint32_t width, std::uint32_t height);
  void rebuild_present_if_bound(gpu::Device &device, gpu::Queue &queue);
  // The image the masks' blends end in, or the grade target without masks.
  gpu::TextureRef graded_before_finish() const;

  std::vector<MaskEntry> masks_;
  grade::GradeRenderer grade_;
  finish::EditFinish finish_;
  masks::MaskBlend mask_blend_;
  DisplayLutTexture display_lut_;
  PresentPipeline pipeline_;
  gpu::BufferRef present_uniforms_;
  std::shared_ptr<DitherCache> dither_;
  std::optional<PresentBinding> present_binding_;
};

}  // namespace vornel::renderer
