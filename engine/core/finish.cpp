/*
 * Turns staged edit settings into a uniform block and runs the finish kernel over an image with
 * it. The setters and the spot staging only update members; install packs those into the uniform
 * buffer, picks a target and takes references to the input and the tables. The recorded pass then
 * decodes the block back into pixel units, checks that sizes agree and hands bands of rows to the
 * kernel. So settings must be staged before install, and install must come before encode.
 */
#include "core/finish.h"

#include <algorithm>
#include <cmath>

#include "gpu/parallel.h"

namespace vornel::finish {

namespace {

// Infinities take the fallback too, not the nearer limit: an infinite radius staged with limits
// 0.005 to 0.3 becomes 0.03.
float clamp_finite(float value, float low, float high, float otherwise) {
  return std::isfinite(value) ? std::clamp(value, low, high) : otherwise;
}

// Scales the normalized spots to pixels. On a 6000 x 4000 image a radius of 0.03 gives 0.03 * 4000
// = 120 pixels, and a feather of 0.5 puts the inner edge at 60.
FinishSetup make_setup(const FinishUniforms &u) {
  FinishSetup s;
  s.width = static_cast<std::uint32_t>(u.spot_meta[1]);
  s.height = static_cast<std::uint32_t>(u.spot_meta[2]);
  const float w = u.spot_meta[1], h = u.spot_meta[2];
  const float short_edge = std::min(w, h);
  // The count travels as a float, so adding 0.5 rounds it to the nearest integer; the cap keeps
  // the loop inside the fixed arrays.
  const auto count = std::min<std::size_t>(static_cast<std::size_t>(std::max(u.spot_meta[0], 0.0f) + 0.5f), kMaxSpots);
  for (std::size_t i = 0; i < count; ++i) {
    const float radius = u.spots_shape[i][0] * short_edge;
    if (radius <= 0) continue;
    const float dest_y = u.spots_geom[i][1] * h;
    const float inner = radius * (1 - u.spots_shape[i][1]);
    // Rows are tested at their centres, y + 0.5, hence the 0.5 in the row bounds. A centre at 2000
    // with radius 120 gives rows 1879 to 2120, slightly generous because the kernel still checks
    // each pixel's distance. A feather band thinner than 1e-6 pixels is marked hard and gets a
    // plain inside test.
    s.spots[s.spot_count++] = {u.spots_geom[i][0] * w,
                               dest_y,
                               u.spots_geom[i][2] * w,
                               u.spots_geom[i][3] * h,
                               radius,
                               inner,
                               radius - inner < 1e-6f,
                               static_cast<std::int64_t>(std::floor(dest_y - radius - 0.5f)),
                               static_cast<std::int64_t>(std::ceil(dest_y + radius - 0.5f))};
  }
  s.curve = u.header[0] > 0.5f;
  s.lut = u.header[1] > 0.5f;
  s.lut_size = static_cast<std::uint32_t>(u.header[2]);
  s.lut_amount = u.header[3];
  return s;
}

// A table texture of that size holding `bytes`: the current one rewritten
// when its size fits (renders install the same tables every frame), else a
// new one.
gpu::TextureRef table_texture(gpu::Device &device, gpu::Queue &queue, gpu::TextureRef current, const char *label,
                              std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> bytes) {
  if (!current || current->label() != label || current->width() != width || current->height() != height) {
    current = device.create_texture(
        {label, width, height, 1, gpu::TextureFormat::Rgba8Unorm, gpu::CopyDst | gpu::TextureBinding});
  } else if (std::ranges::equal(std::as_bytes(bytes), current->bytes())) {
    // Identical contents need no upload. A newly created texture skips this comparison and is
    // always filled below.
    return current;
  }
  queue.write_texture(*current, std::as_bytes(bytes), std::size_t{width} * 4);
  return current;
}

}  // namespace

gpu::TextureRef dummy_texture(gpu::Device &device) {
  return device.create_texture(
      {"vornel-finish-dummy", 1, 1, 1, gpu::TextureFormat::Rgba8Unorm, gpu::CopyDst | gpu::TextureBinding});
}

// Both tables start as the placeholder, so the pass always has a texture to query. This relies on
// the placeholder being declared before them.
EditFinish::EditFinish(gpu::Device &device)
    : uniforms_(device.create_buffer("vornel-finish-uniforms", sizeof(FinishUniforms))),
      placeholder_(dummy_texture(device)),
      curve_(placeholder_),
      lut_(placeholder_) {}

void EditFinish::set_curve_lut(gpu::Device &device, gpu::Queue &queue, const std::optional<edit::CurveTable> &table) {
  curve_installed_ = table.has_value();
  // The placeholder's label and size differ from the table's, so it is replaced here and never
  // overwritten.
  curve_ =
      table ? table_texture(device, queue, std::move(curve_), "vornel-finish-curve-lut", 256, 1, *table) : placeholder_;
}

void EditFinish::set_creative_lut(gpu::Device &device, gpu::Queue &queue, const std::optional<edit::CreativeLut> &lut) {
  const float amount = lut ? std::clamp(lut->amount, 0.0f, 1.0f) : 0.0f;  // NaN stays NaN and fails below
  const bool usable = lut && lut->size >= 2 && lut->size <= 64 &&
                      lut->data.size() == std::size_t{lut->size} * lut->size * lut->size * 4 && amount > 0;
  lut_installed_ = usable;
  if (!usable) {
    lut_ = placeholder_;
    lut_size_ = 2;
    lut_amount_ = 0;
    return;
  }
  // The atlas is N² wide and N high: green picks the row, blue the N-wide tile and red the texel
  // within it. N = 33 gives 1089 x 33 texels.
  lut_ = table_texture(device, queue, std::move(lut_), "vornel-finish-creative-lut", lut->size * lut->size, lut->size,
                       lut->data);
  lut_size_ = static_cast<float>(lut->size);
  lut_amount_ = amount;
}

// Replaces the whole staged set. Order is kept, and it matters where spots overlap, since the
// kernel blends them in turn.
void EditFinish::stage_spots(std::span<const edit::SpotHeal> spots) {
  spots_geom_ = {};
  spots_shape_ = {};
  spot_count_ = 0;
  for (const edit::SpotHeal &spot : spots) {
    if (spot_count_ == kMaxSpots) break;
    const std::array<float, 4> geom{clamp_finite(spot.dx, 0, 1, 0), clamp_finite(spot.dy, 0, 1, 0),
                                    clamp_finite(spot.sx, 0, 1, 0), clamp_finite(spot.sy, 0, 1, 0)};
    // Compared after clamping, so a destination x of 1.2 and a source x of 1.5 count as equal. A
    // dropped spot uses up no slot.
    if (std::fabs(geom[0] - geom[2]) < 0.000001f && std::fabs(geom[1] - geom[3]) < 0.000001f) continue;
    spots_geom_[spot_count_] = geom;
    spots_shape_[spot_count_] = {clamp_finite(spot.radius, 0.005f, 0.3f, 0.03f), clamp_finite(spot.feather, 0, 1, 0.5f),
                                 0, 0};
    ++spot_count_;
  }
}

void EditFinish::install(gpu::Device &device, gpu::Queue &queue, std::uint32_t width, std::uint32_t height,
                         gpu::TextureRef input) {
  FinishUniforms block;
  block.header = {curve_installed_ ? 1.0f : 0.0f, lut_installed_ ? 1.0f : 0.0f, lut_size_, lut_amount_};
  block.spot_meta = {static_cast<float>(spot_count_), static_cast<float>(width), static_cast<float>(height), 0};
  block.spots_geom = spots_geom_;
  block.spots_shape = spots_shape_;
  queue.write_buffer(*uniforms_, 0, std::as_bytes(std::span{&block, 1}));
  if (!target_ || target_->width() != width || target_->height() != height) {
    // Renders of the reduced source (histogram, thumbnail) come between the
    // full-size ones: the other size's target is kept for the way back
    // rather than made and faulted in again each time.
    std::swap(target_, other_size_target_);
    // After the swap the target is the older of the two, so a third size replaces that one and
    // keeps the most recent.
    if (!target_ || target_->width() != width || target_->height() != height) {
      target_ = device.create_texture({"vornel-finish-target", width, height, 1, gpu::TextureFormat::Rgba16Float,
                                       gpu::CopySrc | gpu::TextureBinding | gpu::RenderAttachment});
    }
  }
  input_ = std::move(input);
  bound_curve_ = curve_;
  bound_lut_ = lut_;
}

// Staged settings and tables survive; encode does nothing until the next install.
void EditFinish::release_targets() {
  target_.reset();
  other_size_target_.reset();
  input_.reset();
}

void EditFinish::encode(gpu::CommandEncoder &encoder) const {
  if (!target_ || !input_) return;
  // The callback holds its own references, so releasing the targets does not free what it uses.
  // The uniforms are read when it runs.
  encoder.record("vornel-finish-pass",
                 [input = input_, curve = bound_curve_, lut = bound_lut_, uniforms = uniforms_, target = target_] {
                   FinishSetup setup = make_setup(uniforms->read<FinishUniforms>());
                   // A flag without its table reads nothing, as an unbound lookup would.
                   setup.curve = setup.curve && curve->width() == 256;
                   // Gathers reach index N³ - 1, so the atlas must have exactly the stated size.
                   setup.lut = setup.lut && setup.lut_size >= 2 && lut->height() == setup.lut_size &&
                               lut->width() == setup.lut_size * setup.lut_size;
                   // The input must match the target texel for texel, as the shader's exact
                   // loads assume; anything else leaves the target as it was.
                   if (input->width() != target->width() || input->height() != target->height() ||
                       setup.width != target->width() || setup.height != target->height()) {
                     return;
                   }
                   const auto *curve_bytes = reinterpret_cast<const std::uint8_t *>(curve->bytes().data());
                   const auto *lut_bytes = reinterpret_cast<const std::uint8_t *>(lut->bytes().data());
                   // Bands can run independently: heals may read any row, but only of the input,
                   // and each band writes just its own rows.
                   gpu::for_each_row_band(target->height(), [&](std::uint32_t begin, std::uint32_t end) {
                     finish_rows(setup, *input, curve_bytes, lut_bytes, *target, begin, end);
                   });
                   target->mark_written();
                 });
}

}  // namespace vornel::finish
