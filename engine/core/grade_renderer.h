#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "core/grade_output.h"
#include "core/grade_scratch.h"
#include "core/grade_setup.h"
#include "core/grade_uniforms.h"
#include "core/image_loaded.h"
#include "core/reached_blocks.h"
#include "core/render_params.h"
#include "core/scene_image.h"
#include "gpu/device.h"
#include "gpu/readback.h"
#include "gpu/scratch_pool.h"

namespace vornel::grade {

// The texture a developed RAW scene is installed as.
gpu::TextureDescriptor scene_source_descriptor(std::uint32_t width, std::uint32_t height);

// The full-frame grade of one source image into a target of the source's
// size: every slider of the recipe, and for RAW scenes the white-balance
// matrix, the highlight roll-off at every source read and the baseline render
// curve. The output is sRGB-encoded colour in 0..1 with the source's alpha.
//
// The changed mark is set by uniform writes and source installs and cleared
// by `encode`, so a present that changed nothing grades nothing.
//
// Sources live in slots: each slot keeps its source, grade target and
// halation glow while another slot is in use, so that a session switching
// between a reduced and a full-size source of one photo uploads each and
// makes its glow only once. Installs go into the selected slot.
class GradeRenderer {
 public:
  static constexpr std::size_t kSlots = 2;

  explicit GradeRenderer(gpu::Device &device);

  // Installs a decoded 8-bit image, converted to linear light, as
  // "vornel-grade-source": clears the white-balance matrix and the base curve.
  // Answers the size, or nothing for a zero size, which also removes the
  // installed source.
  std::optional<SourceSize> set_image(gpu::Device &device, gpu::Queue &queue, const LoadedImage &image);
  // The same from linear-light half-float RGBA bytes (8 per pixel, rows top
  // to bottom).
  std::optional<SourceSize> set_linear_image(gpu::Device &device, gpu::Queue &queue, std::uint32_t width,
                                             std::uint32_t height, std::span<const std::byte> rgba16f);
  // Installs a developed RAW scene as "vornel-grade-source-scene": keeps the
  // white-balance matrix and turns the base curve on.
  std::optional<SourceSize> set_scene_image(gpu::Device &device, gpu::Queue &queue, const raw::SceneImage &scene);
  // The same from texels already converted: a texture of
  // scene_source_descriptor's, shared and never written here.
  std::optional<SourceSize> set_scene_texels(gpu::Device &device, gpu::Queue &queue, gpu::TextureRef texels);

  // Makes `slot` (below kSlots) the one graded, installed into and read;
  // with a source there, the uniforms are written again for its size.
  void select_slot(gpu::Queue &queue, std::size_t slot);
  std::size_t slot() const { return current_; }
  // Whether `slot` holds a source.
  bool holds_source(std::size_t slot) const { return static_cast<bool>(slots_.at(slot).source); }
  // Drops the sources, targets and glows of every slot.
  void release_slots();
  // How many sources were uploaded since construction.
  std::uint64_t source_uploads() const { return source_uploads_; }

  // Makes a new grade target for the source and sets the changed mark. A
  // target of the source's size already held by the slot is reused.
  void install_source(gpu::Device &device, std::uint32_t width, std::uint32_t height, gpu::TextureRef source);

  // Writes the uniform block with these parameters (they become the current
  // ones), the held matrix, the texel size and the base-curve switch.
  void write_uniforms(gpu::Queue &queue, const RenderParams &params);

  // Records the grade into the grade target when changed and a source exists;
  // clears the changed mark.
  void encode(gpu::CommandEncoder &encoder);
  // Records the grade into `target` (a texture of the source's size) whenever
  // a source exists; leaves the mark alone. With `reached`, only its blocks
  // are graded and the rest of the target keeps what it held.
  void encode_to(gpu::CommandEncoder &encoder, const gpu::TextureRef &target,
                 std::shared_ptr<const ReachedBlocks> reached = nullptr);

  // The halation glow of a slot's source, kept between grades.
  struct GlowCache;
  // The grade of the selected source at the uniforms written so far, for
  // rows graded straight into the caller's memory: a reader that takes the
  // picture once, band by band (a full-size export), needs no grade target.
  class RowGrade {
   public:
    RowGrade(gpu::TextureRef source, const gpu::Buffer &uniforms, std::shared_ptr<GlowCache> glow_cache,
             std::shared_ptr<gpu::ScratchPool<GradeScratch>> scratch);
    // Grades rows [begin, end) into `out`; bands may run concurrently.
    void grade(std::uint32_t begin, std::uint32_t end, GradedRows out, const ReachedBlocks *reached = nullptr) const;
    std::uint32_t width() const { return source_->width(); }
    std::uint32_t height() const { return source_->height(); }

   private:
    gpu::TextureRef source_;
    std::shared_ptr<GlowCache> glow_cache_;  // holds `glow_`
    std::shared_ptr<gpu::ScratchPool<GradeScratch>> scratch_;
    GradeSetup setup_;
    std::span<const float> glow_;
  };
  // Null without a source.
  std::optional<RowGrade> row_grade() const;

  // Grades again and answers the grade target as float RGB, or nothing
  // without a source or when the read-back would exceed the device's limit.
  std::optional<gpu::RgbReadBack> read_graded(gpu::Device &device, gpu::Queue &queue);

  // The matrix reaches the pass with the next uniform write.
  void set_scene_wb(const std::optional<WbMatrix> &matrix) { scene_wb_ = matrix; }
  const std::optional<WbMatrix> &scene_wb() const { return scene_wb_; }
  const std::optional<RenderParams> &current_params() const { return current_params_; }
  bool base_curve() const { return slots_[current_].base_curve; }

  void mark_changed() { changed_ = true; }
  bool changed() const { return changed_; }

  std::optional<SourceSize> source_size() const;
  // The installed source and grade target; null without a source.
  const gpu::TextureRef &source() const { return slots_[current_].source; }
  const gpu::TextureRef &target() const { return slots_[current_].target; }
  const gpu::BufferRef &uniform_buffer() const { return uniforms_; }

 private:
  struct Slot {
    gpu::TextureRef source;
    gpu::TextureRef target;
    std::shared_ptr<GlowCache> glow;
    bool base_curve = false;
  };

  // A source texture for the selected slot, its own when that fits.
  gpu::TextureRef source_texture(gpu::Device &device, const char *label, std::uint32_t width, std::uint32_t height,
                                 gpu::Contents contents);
  std::optional<SourceSize> install_uploaded(gpu::Device &device, gpu::Queue &queue, gpu::TextureRef source);
  // Removes the source and its target (a zero-size install); the matrix and
  // the base-curve switch stay as they were.
  std::nullopt_t drop_source();
  void record(gpu::CommandEncoder &encoder, const char *label, const gpu::TextureRef &target,
              std::shared_ptr<const ReachedBlocks> reached);

  std::optional<WbMatrix> scene_wb_;
  gpu::BufferRef uniforms_;
  // The workers' scratch for grading bands, shared with recorded passes.
  std::shared_ptr<gpu::ScratchPool<GradeScratch>> scratch_;
  std::array<Slot, kSlots> slots_;
  std::size_t current_ = 0;
  std::optional<RenderParams> current_params_;
  std::uint64_t source_uploads_ = 0;
  bool changed_ = false;
};

}  // namespace vornel::grade
