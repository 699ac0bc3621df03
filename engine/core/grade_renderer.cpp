#include "core/grade_renderer.h"

#include <array>
#include <cstring>
#include <mutex>

#include "core/grade_kernel.h"
#include "core/grade_setup.h"
#include "core/image_linear_half.h"
#include "gpu/parallel.h"

namespace vornel::grade {

namespace {
constexpr std::size_t kUniformBufferSize = 400;
constexpr std::size_t kBytesPerSourceTexel = 8;
}  // namespace

// The sampling planes of the last graded source, kept while the source and
// the matrix stay the same (every render of one photo reuses them), and the
// halation glow made from them, kept while the roll-off stays too.
struct GradeRenderer::SamplingCache {
  std::mutex lock;
  std::uint64_t revision = 0;
  float scene_wb_on = 0;
  std::array<float, 12> wb{};
  SamplingPlanes planes;
  std::array<float, 2> glow_rolloff{};

  const SamplingPlanes& ensure(const gpu::Texture& source, const GradeUniforms& u, const GradeSetup& setup) {
    std::lock_guard guard(lock);
    if (revision != source.revision() || scene_wb_on != u.scene_wb_on || (u.scene_wb_on > 0 && wb != u.wb)) {
      build_sampling_planes(source, u, planes);
      planes.glow.clear();
      revision = source.revision();
      scene_wb_on = u.scene_wb_on;
      wb = u.wb;
    }
    const std::array<float, 2> rolloff{setup.rolloff_shoulder, setup.rolloff_width};
    if (setup.halation && (planes.glow.empty() || (setup.scene_wb && rolloff != glow_rolloff))) {
      build_glow_plane(setup, planes);
      glow_rolloff = rolloff;
    }
    return planes;
  }
};

GradeRenderer::GradeRenderer(gpu::Device& device)
    : uniforms_(device.create_buffer("vornel-grade-uniforms", kUniformBufferSize)),
      sampling_(std::make_shared<SamplingCache>()) {}

std::optional<SourceSize> GradeRenderer::source_size() const {
  if (!source_) return std::nullopt;
  return SourceSize{source_->width(), source_->height()};
}

std::optional<SourceSize> GradeRenderer::set_image(gpu::Device& device, gpu::Queue& queue,
                                                   const LoadedImage& image) {
  if (image.width == 0 || image.height == 0) return drop_source();
  const std::vector<std::uint8_t> bytes = loaded_image_to_linear_rgba16f_bytes(image);
  return set_linear_image(device, queue, image.width, image.height, std::as_bytes(std::span{bytes}));
}

std::optional<SourceSize> GradeRenderer::set_linear_image(gpu::Device& device, gpu::Queue& queue,
                                                          std::uint32_t width, std::uint32_t height,
                                                          std::span<const std::byte> rgba16f) {
  if (width == 0 || height == 0) return drop_source();
  scene_wb_.reset();
  base_curve_ = false;
  return install_upload(device, queue, "vornel-grade-source", width, height, rgba16f);
}

std::optional<SourceSize> GradeRenderer::set_scene_image(gpu::Device& device, gpu::Queue& queue,
                                                         const raw::SceneImage& scene) {
  if (scene.width == 0 || scene.height == 0) return drop_source();
  base_curve_ = true;
  const std::vector<std::byte> bytes = raw::scene_to_rgba16f_bytes(scene);
  return install_upload(device, queue, "vornel-grade-source-scene", scene.width, scene.height, bytes);
}

std::optional<SourceSize> GradeRenderer::install_upload(gpu::Device& device, gpu::Queue& queue, const char* label,
                                                        std::uint32_t width, std::uint32_t height,
                                                        std::span<const std::byte> rgba16f) {
  gpu::TextureRef source = device.create_texture(
      {label, width, height, 1, gpu::TextureFormat::Rgba16Float, gpu::CopyDst | gpu::TextureBinding});
  queue.write_texture(*source, rgba16f, std::size_t{width} * kBytesPerSourceTexel);
  install_source(device, width, height, std::move(source));
  if (current_params_) write_uniforms(queue, *current_params_);
  return SourceSize{width, height};
}

void GradeRenderer::install_source(gpu::Device& device, std::uint32_t width, std::uint32_t height,
                                   gpu::TextureRef source) {
  target_ = device.create_texture({"vornel-grade-target", width, height, 1, gpu::TextureFormat::Rgba16Float,
                                   gpu::CopySrc | gpu::TextureBinding | gpu::RenderAttachment});
  source_ = std::move(source);
  changed_ = true;
}

std::nullopt_t GradeRenderer::drop_source() {
  source_.reset();
  target_.reset();
  return std::nullopt;
}

void GradeRenderer::write_uniforms(gpu::Queue& queue, const RenderParams& params) {
  current_params_ = params;
  const GradeUniforms block = make_grade_uniforms(params, scene_wb_, source_size(), base_curve_);
  queue.write_buffer(*uniforms_, 0, std::as_bytes(std::span{&block, 1}));
  changed_ = true;
}

void GradeRenderer::encode(gpu::CommandEncoder& encoder) {
  if (changed_ && source_) record(encoder, "vornel-grade-pass", target_);
  changed_ = false;
}

void GradeRenderer::encode_to(gpu::CommandEncoder& encoder, const gpu::TextureRef& target) {
  if (source_) record(encoder, "vornel-grade-pass-to", target);
}

void GradeRenderer::record(gpu::CommandEncoder& encoder, const char* label, const gpu::TextureRef& target) {
  // Targets are made at the source's size; the kernel samples the source at
  // the target's pixel centres by texel offsets, which needs the two to match.
  if (!target || target->format() != gpu::TextureFormat::Rgba16Float || target->width() != source_->width() ||
      target->height() != source_->height()) {
    return;
  }
  encoder.record(label, [source = source_, target, uniforms = uniforms_, sampling = sampling_] {
    const GradeUniforms block = uniforms->read<GradeUniforms>();
    const GradeSetup setup = make_grade_setup(block, source->width(), source->height());
    const SamplingPlanes& planes = sampling->ensure(*source, block, setup);
    // Bands of some height let the grain reuse its lattice rows within a band.
    constexpr std::uint32_t kRowsPerBand = 32;
    gpu::for_each_row_band(target->height(), kRowsPerBand, [&](std::uint32_t begin, std::uint32_t end) {
      grade_rows(setup, planes, *source, *target, begin, end);
    });
    target->mark_written();
  });
}

std::optional<gpu::RgbReadBack> GradeRenderer::read_graded(gpu::Device& device, gpu::Queue& queue) {
  if (!source_ || !gpu::fits_readback(device, *target_)) return std::nullopt;
  gpu::CommandEncoder encoder("vornel-grade-readback-encoder");
  changed_ = true;
  encode(encoder);
  queue.submit(std::move(encoder).finish());
  return gpu::read_rgba16f(device, *target_);
}

}  // namespace vornel::grade
