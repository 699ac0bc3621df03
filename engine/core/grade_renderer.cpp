/*
 * Grades the selected source picture into half-float rows, band by band on worker scratch. A
 * source enters through one of the set_ calls, which settle the slot's base-curve switch, hand the
 * texels to install_uploaded and rewrite the uniforms once parameters are known. The slots share
 * one uniform buffer, so it describes the selected slot and is written again when the selection
 * changes. Recorded passes and row_grade both go through RowGrade, which reads the uniforms,
 * builds the setup and fetches the glow before any row is graded. A recorded pass does this when
 * it runs, row_grade at the call.
 */
#include "core/grade_renderer.h"

#include <array>
#include <cstring>
#include <mutex>
#include <span>

#include "core/grade_kernel.h"
#include "core/grade_setup.h"
#include "core/image_linear_half.h"
#include "gpu/parallel.h"
#include "gpu/scratch_pool.h"

namespace vornel::grade {

namespace {
constexpr const char *kSceneSourceLabel = "vornel-grade-source-scene";
}  // namespace

// source_texture starts from this too and swaps the label, so the sources it makes share one
// format and usage.
gpu::TextureDescriptor scene_source_descriptor(std::uint32_t width, std::uint32_t height) {
  return {kSceneSourceLabel, width, height, 1, gpu::TextureFormat::Rgba16Float, gpu::CopyDst | gpu::TextureBinding};
}

namespace {
// Must be no smaller than GradeUniforms, which write_uniforms copies whole to offset 0.
constexpr std::size_t kUniformBufferSize = 400;
// Four channels of two bytes each, so a row 100 texels wide takes 800 bytes.
constexpr std::size_t kBytesPerSourceTexel = 8;
}  // namespace

// The halation glow of the last graded source, kept while the source, the
// matrix and the roll-off stay the same (every render of one photo reuses
// it); nothing is made while the grade has no halation.
struct GradeRenderer::GlowCache {
  std::mutex lock;
  std::uint64_t revision = 0;
  float scene_wb_on = 0;
  std::array<float, 12> wb{};
  std::array<float, 2> rolloff{};
  gpu::ImageVector<float> glow;

  // The lock is held through the build, so a second grade arriving meanwhile waits and then finds
  // the glow ready. The answer is a view of `glow`, not a copy: whoever reads it must keep this
  // cache alive.
  std::span<const float> ensure(const gpu::Texture &source, const GradeUniforms &u, const GradeSetup &setup) {
    if (!setup.halation) return {};
    std::lock_guard guard(lock);
    const std::array<float, 2> setup_rolloff{setup.rolloff_shoulder, setup.rolloff_width};
    // The matrix and the roll-off count only while the matrix is on. The halation amount is no
    // key: moving it from 0.2 to 0.6 reuses the same glow.
    if (glow.empty() || revision != source.revision() || scene_wb_on != u.scene_wb_on ||
        (setup.scene_wb && (wb != u.wb || rolloff != setup_rolloff))) {
      build_glow_plane(setup, source, glow);
      revision = source.revision();
      scene_wb_on = u.scene_wb_on;
      wb = u.wb;
      rolloff = setup_rolloff;
    }
    return glow;
  }
};

GradeRenderer::GradeRenderer(gpu::Device &device)
    : uniforms_(device.create_buffer("vornel-grade-uniforms", kUniformBufferSize)),
      scratch_(std::make_shared<gpu::ScratchPool<GradeScratch>>()) {
  // Each slot needs a cache from the start, because RowGrade calls into it without a null check.
  for (Slot &slot : slots_) slot.glow = std::make_shared<GlowCache>();
}

std::optional<SourceSize> GradeRenderer::source_size() const {
  const gpu::TextureRef &installed = source();
  if (!installed) return std::nullopt;
  return SourceSize{installed->width(), installed->height()};
}

// An index out of range is ignored. The change mark is needed even if the slot was graded before:
// parameters may have moved while the other slot was in use, leaving this slot's target with the
// older grade.
void GradeRenderer::select_slot(gpu::Queue &queue, std::size_t slot) {
  if (slot == current_ || slot >= kSlots) return;
  current_ = slot;
  changed_ = true;
  if (source() && current_params_) write_uniforms(queue, *current_params_);
}

// Slots get new caches rather than null ones. Passes already recorded hold the old textures and
// caches by shared pointer and can still run. The selection, parameters and matrix stay.
void GradeRenderer::release_slots() {
  for (Slot &slot : slots_) slot = Slot{nullptr, nullptr, std::make_shared<GlowCache>(), false};
}

std::optional<SourceSize> GradeRenderer::set_image(gpu::Device &device, gpu::Queue &queue, const LoadedImage &image) {
  if (image.width == 0 || image.height == 0) return drop_source();
  // The matrix and the base curve are settled before install_uploaded, which builds the uniforms
  // from them. A zero size returns earlier and leaves both alone.
  scene_wb_.reset();
  slots_[current_].base_curve = false;
  gpu::TextureRef source =
      source_texture(device, "vornel-grade-source", image.width, image.height, gpu::Contents::Undefined);
  loaded_image_to_linear_rgba16f(image, source->bytes());
  // The texels were written straight into the texture's memory, not by the queue, so the write is
  // marked by hand. The glow cache tells sources apart by revision, which matters when
  // source_texture hands back the same texture.
  source->mark_written();
  return install_uploaded(device, queue, std::move(source));
}

std::optional<SourceSize> GradeRenderer::set_linear_image(gpu::Device &device, gpu::Queue &queue, std::uint32_t width,
                                                          std::uint32_t height, std::span<const std::byte> rgba16f) {
  if (width == 0 || height == 0) return drop_source();
  scene_wb_.reset();
  slots_[current_].base_curve = false;
  // A short upload leaves the rows it does not cover zero.
  gpu::TextureRef source = source_texture(device, "vornel-grade-source", width, height, gpu::Contents::Zeroed);
  queue.write_texture(*source, rgba16f, std::size_t{width} * kBytesPerSourceTexel);
  return install_uploaded(device, queue, std::move(source));
}

std::optional<SourceSize> GradeRenderer::set_scene_image(gpu::Device &device, gpu::Queue &queue,
                                                         const raw::SceneImage &scene) {
  if (scene.width == 0 || scene.height == 0) return drop_source();
  slots_[current_].base_curve = true;
  gpu::TextureRef source =
      source_texture(device, kSceneSourceLabel, scene.width, scene.height, gpu::Contents::Undefined);
  raw::scene_to_rgba16f(scene, source->bytes());
  source->mark_written();
  return install_uploaded(device, queue, std::move(source));
}

std::optional<SourceSize> GradeRenderer::set_scene_texels(gpu::Device &device, gpu::Queue &queue,
                                                          gpu::TextureRef texels) {
  // A null texture is treated like a zero size.
  if (!texels || texels->width() == 0 || texels->height() == 0) return drop_source();
  slots_[current_].base_curve = true;
  // While the caller keeps its reference the use count stays above one, which stops source_texture
  // from overwriting these shared texels.
  return install_uploaded(device, queue, std::move(texels));
}

gpu::TextureRef GradeRenderer::source_texture(gpu::Device &device, const char *label, std::uint32_t width,
                                              std::uint32_t height, gpu::Contents contents) {
  // The slot's own source is overwritten in place when nothing else holds it,
  // so installing a source of the same size again allocates nothing.
  gpu::TextureRef &held = slots_[current_].source;
  // A recorded pass holds its source too, so a texture still waiting to be graded is not
  // overwritten. The label keeps scene and plain sources from taking each other's texture.
  if (held && held.use_count() == 1 && held->label() == label && held->width() == width && held->height() == height) {
    // The slot is left empty here; install_source puts the texture back.
    gpu::TextureRef reused = std::move(held);
    // Without this, rows that a short upload does not cover would still show the previous picture.
    if (contents == gpu::Contents::Zeroed) gpu::zero_fill(*reused);
    return reused;
  }
  // Released before the new texture is made, so the slot does not hold two sources at once.
  held.reset();
  gpu::TextureDescriptor descriptor = scene_source_descriptor(width, height);
  descriptor.label = label;
  return device.create_texture(std::move(descriptor), contents);
}

std::optional<SourceSize> GradeRenderer::install_uploaded(gpu::Device &device, gpu::Queue &queue,
                                                          gpu::TextureRef source) {
  // Read before `source` is moved away below.
  const SourceSize size{source->width(), source->height()};
  ++source_uploads_;
  install_source(device, size.width, size.height, std::move(source));
  // Has to follow the install, because the uniforms take their size from the slot's source.
  if (current_params_) write_uniforms(queue, *current_params_);
  return size;
}

void GradeRenderer::install_source(gpu::Device &device, std::uint32_t width, std::uint32_t height,
                                   gpu::TextureRef source) {
  Slot &slot = slots_[current_];
  // Every pixel of the target is graded before it is read, but it starts
  // black so that nothing undefined can ever reach a surface.
  if (!slot.target || slot.target->width() != width || slot.target->height() != height) {
    slot.target.reset();
    slot.target = device.create_texture({"vornel-grade-target", width, height, 1, gpu::TextureFormat::Rgba16Float,
                                         gpu::CopySrc | gpu::TextureBinding | gpu::RenderAttachment});
  }
  slot.source = std::move(source);
  // Set here as well as in write_uniforms, since install_uploaded skips that call until parameters
  // exist.
  changed_ = true;
}

// Answers nullopt so that the set_ calls can return it directly as their empty result. The glow
// stays in its cache.
std::nullopt_t GradeRenderer::drop_source() {
  slots_[current_].source.reset();
  slots_[current_].target.reset();
  return std::nullopt;
}

// The block is rebuilt whole from the parameters, the matrix, the source size and the base-curve
// switch, so a change to one of them reaches a grade only after another call. select_slot and
// install_uploaded pass in the held parameters themselves, which makes the first assignment a
// self-assignment.
void GradeRenderer::write_uniforms(gpu::Queue &queue, const RenderParams &params) {
  current_params_ = params;
  const GradeUniforms block = make_grade_uniforms(params, scene_wb_, source_size(), base_curve());
  queue.write_buffer(*uniforms_, 0, std::as_bytes(std::span{&block, 1}));
  changed_ = true;
}

void GradeRenderer::encode(gpu::CommandEncoder &encoder) {
  if (changed_ && source()) record(encoder, "vornel-grade-pass", target(), nullptr);
  // Cleared even when there was no source to grade; the next install sets it again.
  changed_ = false;
}

void GradeRenderer::encode_to(gpu::CommandEncoder &encoder, const gpu::TextureRef &target,
                              std::shared_ptr<const ReachedBlocks> reached) {
  if (source()) record(encoder, "vornel-grade-pass-to", target, std::move(reached));
}

// The caller must have checked that the slot holds a source, because the size test reads it.
void GradeRenderer::record(gpu::CommandEncoder &encoder, const char *label, const gpu::TextureRef &target,
                           std::shared_ptr<const ReachedBlocks> reached) {
  // Targets are made at the source's size; the kernel samples the source at
  // the target's pixel centres by texel offsets, which needs the two to match.
  const Slot &slot = slots_[current_];
  if (!target || target->format() != gpu::TextureFormat::Rgba16Float || target->width() != slot.source->width() ||
      target->height() != slot.source->height()) {
    return;
  }
  // The captures are shared references, so switching or releasing slots before the pass runs does
  // not take its textures away.
  encoder.record(label, [source = slot.source, target, uniforms = uniforms_, glow_cache = slot.glow, scratch = scratch_,
                         reached = std::move(reached)] {
    // Made when the pass runs: it grades with the uniforms written before the submission.
    const RowGrade rows(source, *uniforms, glow_cache, scratch);
    // Bands of some height let the grain reuse its lattice rows within a band.
    constexpr std::uint32_t kRowsPerBand = 32;
    // With first_row 0, row 40 of a 100-wide target starts 40 * 100 * 4 = 16000 halves in. An
    // export band whose first_row is 40 would have that row at offset 0.
    const GradedRows whole{target->row<HalfBits>(0), 0, target->width()};
    gpu::for_each_row_band(target->height(), kRowsPerBand, [&](std::uint32_t begin, std::uint32_t end) {
      rows.grade(begin, end, whole, reached.get());
    });
    target->mark_written();
  });
}

GradeRenderer::RowGrade::RowGrade(gpu::TextureRef source, const gpu::Buffer &uniforms,
                                  std::shared_ptr<GlowCache> glow_cache,
                                  std::shared_ptr<gpu::ScratchPool<GradeScratch>> scratch)
    : source_(std::move(source)), glow_cache_(std::move(glow_cache)), scratch_(std::move(scratch)) {
  // The block is copied out, so later uniform writes do not change this grade.
  const GradeUniforms block = uniforms.read<GradeUniforms>();
  setup_ = make_grade_setup(block, source_->width(), source_->height());
  // Uses the member, as the `source` argument has been moved from.
  glow_ = glow_cache_->ensure(*source_, block, setup_);
}

void GradeRenderer::RowGrade::grade(std::uint32_t begin, std::uint32_t end, GradedRows out,
                                    const ReachedBlocks *reached) const {
  // Each call leases its own scratch, which is what lets bands run concurrently on one RowGrade.
  const auto lease = scratch_->lease();
  grade_rows(setup_, *source_, glow_, out, begin, end, *lease, reached);
}

std::optional<GradeRenderer::RowGrade> GradeRenderer::row_grade() const {
  const Slot &slot = slots_[current_];
  if (!slot.source) return std::nullopt;
  return RowGrade(slot.source, *uniforms_, slot.glow, scratch_);
}

std::optional<gpu::RgbReadBack> GradeRenderer::read_graded(gpu::Device &device, gpu::Queue &queue) {
  // The source is tested first because the target is null without one.
  if (!source() || !gpu::fits_readback(device, *target())) return std::nullopt;
  gpu::CommandEncoder encoder("vornel-grade-readback-encoder");
  // Forces the pass; with the mark clear, encode would record nothing.
  changed_ = true;
  encode(encoder);
  queue.submit(std::move(encoder).finish());
  return gpu::read_rgba16f(device, *target());
}

}  // namespace vornel::grade
