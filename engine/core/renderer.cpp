/*
 * Holds the chain that turns an installed source into the presented picture: base grade, mask
 * blends, finish, then the present draw. The setters prepare state and textures, and link the
 * planes again when a change may alter which texture the chain ends in. Grading is a separate step
 * from drawing, so a caller submits the grade first and then renders what the present binding
 * points to. That binding exists once a source is in place and also records the image size;
 * without it, setters keep their state but link nothing and drawing does nothing.
 */
#include "core/renderer.h"

#include <algorithm>
#include <utility>

namespace vornel::renderer {

namespace {
constexpr std::uint32_t kIdentityDisplayLutSize = 17;
}

// The display table starts as the identity, so a binding made before set_display_lut has a table
// to hold. The present uniforms are one buffer shared by later bindings, so a new placement needs
// no new binding.
ImageRenderer::ImageRenderer(gpu::Device &device, gpu::Queue &queue, SurfaceFormat surface_format)
    : grade_(device),
      finish_(device),
      mask_blend_(device),
      display_lut_(create_display_lut_texture(device, queue, color::DisplayLut::identity(kIdentityDisplayLutSize))),
      pipeline_(build_present_pipeline(surface_format)),
      present_uniforms_(device.create_buffer("vornel-present-uniforms", sizeof(PresentUniforms))),
      dither_(std::make_shared<DitherCache>()) {}

Expected<grade::SourceSize, EmptySource> ImageRenderer::set_image(gpu::Device &device, gpu::Queue &queue,
                                                                  const LoadedImage &image) {
  return after_install(device, queue, grade_.set_image(device, queue, image), image.width, image.height);
}

Expected<grade::SourceSize, EmptySource> ImageRenderer::set_scene_image(gpu::Device &device, gpu::Queue &queue,
                                                                        const raw::SceneImage &scene) {
  return after_install(device, queue, grade_.set_scene_image(device, queue, scene), scene.width, scene.height);
}

Expected<grade::SourceSize, EmptySource> ImageRenderer::set_scene_texels(gpu::Device &device, gpu::Queue &queue,
                                                                         gpu::TextureRef texels) {
  // Read before the call below, since the move may leave texels empty. A null texture counts as 0
  // by 0.
  const std::uint32_t width = texels ? texels->width() : 0;
  const std::uint32_t height = texels ? texels->height() : 0;
  return after_install(device, queue, grade_.set_scene_texels(device, queue, std::move(texels)), width, height);
}

// The common end of the three source setters. When the grade took no source, the error carries the
// size that was offered and the present binding stays as it was; otherwise the size the grade
// reports is the one used.
Expected<grade::SourceSize, EmptySource> ImageRenderer::after_install(gpu::Device &device, gpu::Queue &queue,
                                                                      std::optional<grade::SourceSize> installed,
                                                                      std::uint32_t width, std::uint32_t height) {
  if (!installed) return EmptySource{width, height};
  rebuild_present(device, queue, installed->width, installed->height);
  return *installed;
}

// Answers false when the chosen slot holds no source, and the present binding is then left as it
// was. Otherwise the planes are linked again, as slots may differ in size.
bool ImageRenderer::select_source(gpu::Device &device, gpu::Queue &queue, std::size_t slot) {
  grade_.select_slot(queue, slot);
  const std::optional<grade::SourceSize> size = grade_.source_size();
  if (!size) return false;
  rebuild_present(device, queue, size->width, size->height);
  return true;
}

// Drops the sources and what was made for them, masks included. Until a source is installed or
// selected again, image_size answers nothing and rendering draws nothing; masks have to be set
// again as well.
void ImageRenderer::release_sources() {
  grade_.release_slots();
  present_binding_.reset();
  finish_.release_targets();
  masks_.clear();
  mask_blend_.release_scratch();
}

void ImageRenderer::set_scene_wb(gpu::Queue &queue, const std::optional<grade::WbMatrix> &matrix) {
  // set_scene_wb gets no queue, so a changed matrix goes out with a fresh write of the current
  // parameters. Before any parameters are set there is nothing to write yet.
  if (grade_.scene_wb() == matrix) return;
  grade_.set_scene_wb(matrix);
  if (grade_.current_params()) grade_.write_uniforms(queue, *grade_.current_params());
}

void ImageRenderer::set_render_params(gpu::Queue &queue, const RenderParams &params) {
  grade_.write_uniforms(queue, params);
}

// Entries are reused by position: mask i takes over what the former entry i held, and comparing
// brushes decides whether its coverage still fits. Coverage is painted for the size bound at this
// moment, so masks belong after the source, and a source of another size needs them set again.
// With no source bound, a brush gets no coverage.
void ImageRenderer::set_masks(gpu::Device &device, gpu::Queue &queue, std::span<const MaskInput> masks) {
  // Noted before masks_ is emptied, for the relinking at the end.
  const bool had_masks = !masks_.empty();
  const std::optional<grade::SourceSize> size = image_size();

  // Entries keep their uniform buffers and coverage textures from one render
  // to the next, so a session that installs the same masks every frame
  // allocates nothing once sized.
  std::vector<MaskEntry> previous = std::exchange(masks_, {});
  masks_.reserve(masks.size());
  for (std::size_t i = 0; i < masks.size(); ++i) {
    const MaskInput &input = masks[i];
    MaskEntry entry = i < previous.size() ? std::move(previous[i]) : MaskEntry{};
    if (input.brush && size) {
      // A render after a slider change paints nothing, and one while a
      // stroke grows paints only around its new points: a long stroke over
      // a large photo costs as much to paint as the mask's grade.
      const gpu::TextureRef &plane = entry.coverage.plane;
      // Worked out here because plane refers into entry.coverage, which is moved from below.
      const bool sized = plane && plane->width() == size->width && plane->height() == size->height;
      if (!sized || entry.painted != *input.brush) {
        // The former brush goes along only with a plane of the right size; otherwise there is no
        // earlier painting to build on and the pointer is null.
        entry.coverage = mask_blend_.make_coverage(device, *input.brush, size->width, size->height,
                                                   std::move(entry.coverage), sized ? &entry.painted : nullptr);
        // Must stay in step with the plane, since the comparison above trusts it to say what the
        // plane shows.
        entry.painted = *input.brush;
      }
    } else {
      // entry.painted may still hold an older brush, but without a plane sized is false, so the
      // next brush is painted afresh.
      entry.coverage = {};
    }
    // Blocks without coverage may be skipped only where the mask's weight stays within its
    // coverage. For other masks the null pointer leaves the grade and the blend without that
    // limit.
    entry.reached = masks::weight_within_coverage(input.uniform) ? entry.coverage.reached : nullptr;
    if (!entry.uniform) entry.uniform = device.create_buffer("vornel-mask-uniform", sizeof(masks::MaskUniform));
    queue.write_buffer(*entry.uniform, 0, std::as_bytes(std::span{&input.uniform, 1}));
    entry.params = input.params;
    masks_.push_back(std::move(entry));
  }

  if (masks_.empty()) {
    mask_blend_.release_scratch();
  } else if (size) {
    mask_blend_.ensure(device, size->width, size->height);
  }
  // had_masks covers the step from some masks to none, where the present source goes back from the
  // blend's output to the base grade's target.
  if (had_masks || !masks_.empty()) rebuild_present_if_bound(device, queue);
}

void ImageRenderer::set_curve_lut(gpu::Device &device, gpu::Queue &queue,
                                  const std::optional<edit::CurveTable> &table) {
  // Read before the change, because switching the last finishing step off needs new links as much
  // as switching one on; otherwise the present draw would stay on the finish target.
  const bool was_active = finish_.active();
  finish_.set_curve_lut(device, queue, table);
  if (was_active || finish_.active()) rebuild_present_if_bound(device, queue);
}

void ImageRenderer::set_creative_lut(gpu::Device &device, gpu::Queue &queue,
                                     const std::optional<edit::CreativeLut> &lut) {
  const bool was_active = finish_.active();
  finish_.set_creative_lut(device, queue, lut);
  if (was_active || finish_.active()) rebuild_present_if_bound(device, queue);
}

void ImageRenderer::set_spots(gpu::Device &device, gpu::Queue &queue, std::span<const edit::SpotHeal> spots) {
  const bool was_active = finish_.active();
  // Only staged, without a device or queue; relinking then runs the finish's install when the
  // finish is active.
  finish_.stage_spots(spots);
  if (was_active || finish_.active()) rebuild_present_if_bound(device, queue);
}

void ImageRenderer::set_display_lut(gpu::Device &device, gpu::Queue &queue, const color::DisplayLut &lut) {
  display_lut_ = create_display_lut_texture(device, queue, lut);
  // The binding holds its own reference to the former table, so it is rebuilt to pick up the new
  // one.
  rebuild_present_if_bound(device, queue);
}

void ImageRenderer::set_present_format(SurfaceFormat format) {
  if (format != pipeline_.format) pipeline_ = build_present_pipeline(format);
}

// The plane the finish reads: the base grade's target, or with masks the scratch plane that the
// last blend writes. Null when there are masks but no scratch planes yet.
gpu::TextureRef ImageRenderer::graded_before_finish() const {
  if (masks_.empty()) return grade_.target();
  return mask_blend_.scratch() ? mask_blend_.scratch()->out : nullptr;
}

// The order matters. ensure may replace the scratch planes, so it runs before the source is looked
// up, and the finish must take that source as its input before its own target replaces it as the
// present source.
void ImageRenderer::rebuild_present(gpu::Device &device, gpu::Queue &queue, std::uint32_t width, std::uint32_t height) {
  if (!masks_.empty()) mask_blend_.ensure(device, width, height);
  gpu::TextureRef source = graded_before_finish();
  if (finish_.active()) {
    finish_.install(device, queue, width, height, std::move(source));
    source = finish_.target();
  }
  present_binding_ = PresentBinding{std::move(source), present_uniforms_, display_lut_, width, height};
}

void ImageRenderer::rebuild_present_if_bound(gpu::Device &device, gpu::Queue &queue) {
  if (present_binding_) rebuild_present(device, queue, present_binding_->width, present_binding_->height);
}

void ImageRenderer::submit_graph(gpu::Device & /*device*/, gpu::Queue &queue) {
  // The base grade goes out in a submit of its own, before a mask overwrites the uniforms they
  // share.
  gpu::CommandEncoder base("vornel-graph-base");
  grade_.mark_changed();
  grade_.encode(base);
  queue.submit(std::move(base).finish());

  // Without scratch planes (no source was ever installed) the masks have
  // nowhere to go and are skipped.
  if (const std::optional<masks::Scratch> &scratch = mask_blend_.scratch(); scratch && !masks_.empty()) {
    for (std::size_t i = 0; i < masks_.size(); ++i) {
      const MaskEntry &entry = masks_[i];
      // Each mask writes its parameters into the one grade and then submits, so its pass runs
      // before the next mask's write. After the loop the grade holds the last mask's parameters,
      // so set_render_params has to come before the next base grade.
      grade_.write_uniforms(queue, entry.params);
      gpu::CommandEncoder encoder("vornel-graph-maskgrade");
      // A brush grades only the blocks it paints; the blend reads no other
      // pixel of its own grade.
      grade_.encode_to(encoder, scratch->local, entry.reached);
      // The running picture swaps between t0 and t1, so a blend never reads the plane it writes.
      // With three masks, the first reads the base target and writes t0, the second reads t0 and
      // writes t1, and the third reads t1 and writes out. A single mask goes straight from the
      // base target to out.
      const gpu::TextureRef &running = i == 0 ? grade_.target() : (i - 1) % 2 == 0 ? scratch->t0 : scratch->t1;
      const gpu::TextureRef &output = i + 1 == masks_.size() ? scratch->out : i % 2 == 0 ? scratch->t0 : scratch->t1;
      // A mask without a coverage plane gets the dummy one, so the blend has a texture for that
      // input either way.
      mask_blend_.encode_blend(encoder, running, scratch->local, output, entry.uniform,
                               entry.coverage.plane ? entry.coverage.plane : mask_blend_.dummy_coverage(),
                               entry.reached);
      queue.submit(std::move(encoder).finish());
    }
  }

  if (finish_.active()) {
    gpu::CommandEncoder encoder("vornel-graph-finish");
    finish_.encode(encoder);
    queue.submit(std::move(encoder).finish());
  }
}

// Encodes the base grade and the finish but no masks, which need uniform writes between submits
// and so cannot share the caller's one encoder. submit_graph is the way to grade with masks.
void ImageRenderer::encode_grade(gpu::CommandEncoder &encoder) {
  grade_.encode(encoder);
  if (finish_.active()) finish_.encode(encoder);
}

void ImageRenderer::render(gpu::Queue &queue, RenderPass &pass, std::uint32_t target_width, std::uint32_t target_height,
                           const viewport::Viewport &viewport) {
  const Rect whole{0, 0, target_width, target_height};
  render_in_area_with_scissor(queue, pass, target_width, target_height, whole, whole, viewport);
}

void ImageRenderer::render_in_area_with_scissor(gpu::Queue &queue, RenderPass &pass, std::uint32_t target_width,
                                                std::uint32_t target_height, Rect area, Rect scissor,
                                                const viewport::Viewport &viewport) {
  if (!present_binding_ || area.width == 0 || area.height == 0 || scissor.width == 0 || scissor.height == 0) return;
  // At least 1, so the divisions below stay finite on an empty target.
  const float tw = static_cast<float>(std::max<std::uint32_t>(target_width, 1));
  const float th = static_cast<float>(std::max<std::uint32_t>(target_height, 1));
  const float cx = static_cast<float>(area.x) + static_cast<float>(area.width) * 0.5f;
  const float cy = static_cast<float>(area.y) + static_cast<float>(area.height) * 0.5f;
  PresentUniforms placement;
  // Pixels count down from the top while clip space runs from -1 to 1 upward, hence the opposite
  // signs for y. On a target 800 wide, an area from 0 to 400 has its centre at 200, which gives 2
  // * 200 / 800 - 1 = -0.5; a pan of 40 pixels adds 0.1.
  placement.offset = {2 * cx / tw - 1 + 2 * viewport.pan_x / tw, 1 - 2 * cy / th - 2 * viewport.pan_y / th};
  // The picture's share of the target: 1600 pixels at a viewport scale of 0.25 on a target 800
  // wide give 0.5.
  placement.scale = {static_cast<float>(present_binding_->width) * viewport.scale / tw,
                     static_cast<float>(present_binding_->height) * viewport.scale / th};
  queue.write_buffer(*present_uniforms_, 0, std::as_bytes(std::span{&placement, 1}));

  // Also keeps the unsigned subtractions below from wrapping. The scissor is then cut to the
  // target: x 700 with width 200 on a target 800 wide leaves 100.
  if (scissor.x >= target_width || scissor.y >= target_height) return;
  pass.set_scissor({scissor.x, scissor.y, std::min(target_width - scissor.x, scissor.width),
                    std::min(target_height - scissor.y, scissor.height)});
  draw_present(pass, pipeline_, *present_binding_, dither_);
}

// Grades afresh and answers the texture that ends the chain. With neither masks nor finish the
// base grade alone is enough; otherwise the whole graph runs. The result may be null, as when
// there is no source, so callers check it.
gpu::TextureRef ImageRenderer::graded_output(gpu::Device &device, gpu::Queue &queue) {
  if (masks_.empty() && !finish_.active()) {
    if (!grade_.source()) return nullptr;
    gpu::CommandEncoder encoder("vornel-grade-readback-encoder");
    grade_.mark_changed();
    grade_.encode(encoder);
    queue.submit(std::move(encoder).finish());
    return grade_.target();
  }
  submit_graph(device, queue);
  return finish_.active() ? finish_.target() : graded_before_finish();
}

std::optional<grade::GradeRenderer::RowGrade> ImageRenderer::row_grade() const {
  // The row grade covers the base grade alone, so it is offered only when that is the whole chain.
  if (!masks_.empty() || finish_.active()) return std::nullopt;
  return grade_.row_grade();
}

std::optional<RgbF32Image> ImageRenderer::read_graded(gpu::Device &device, gpu::Queue &queue) {
  const gpu::TextureRef output = graded_output(device, queue);
  if (!output) return std::nullopt;
  std::optional<gpu::RgbReadBack> read = gpu::read_rgba16f(device, *output);
  if (!read) return std::nullopt;
  return RgbF32Image{read->width, read->height, std::move(read->pixels)};
}

std::optional<grade::SourceSize> ImageRenderer::image_size() const {
  // Taken from the present binding, so it is empty before the first source and after
  // release_sources.
  if (!present_binding_) return std::nullopt;
  return grade::SourceSize{present_binding_->width, present_binding_->height};
}

gpu::TextureRef ImageRenderer::present_source() const { return present_binding_ ? present_binding_->source : nullptr; }

}  // namespace vornel::renderer
