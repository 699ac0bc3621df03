// The render driver: which source of a photo the renderer grades, the
// finish state and masks it grades with, and the read-back's crop, size and
// stamp.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>

#include <tbb/enumerable_thread_specific.h>

#include "core/crop.h"
#include "core/edit_curves.h"
#include "core/edit_masks.h"
#include "core/export_encode.h"
#include "core/export_resize.h"
#include "core/graded_readback.h"
#include "core/masks.h"
#include "core/raw_develop.h"
#include "core/recipe.h"
#include "core/stamp.h"
#include "core/triangle_resize.h"
#include "ffi/engine.h"
#include "gpu/half_rows.h"
#include "gpu/readback.h"

namespace vornel::ffi {

namespace {

// A finite slider value within ±100; anything else is no distortion.
double clamped_distortion(double distortion) {
  // The finite test is needed because std::clamp returns NaN unchanged, and the bits of this
  // result become part of the activation and cache keys. A finite 250 becomes 100.
  return std::isfinite(distortion) ? std::clamp(distortion, -100.0, 100.0) : 0.0;
}

// Stores the balance in whole hundredths so that keys compare exactly: 5500.25 becomes 550025, and
// a tint of 3.456 becomes 346. developed_scene divides by 100 again, so the scene is developed at
// the rounded balance its key names.
RawWbKey wb_key(const raw::RawWhiteBalance &balance) {
  return {static_cast<std::int32_t>(std::lround(static_cast<double>(balance.kelvin) * 100.0)),
          static_cast<std::int32_t>(std::lround(static_cast<double>(balance.tint) * 100.0))};
}

// The scene a small render grades: at most kPreviewLongEdge on its longer side.
raw::SceneImage reduced_scene(const raw::SceneImage &scene) {
  const ReducedSize size = reduced_size(scene.width, scene.height, kPreviewLongEdge);
  raw::SceneImage reduced{size.width, size.height, gpu::ImageVector<float>(std::size_t{size.width} * size.height * 3)};
  triangle_resize_into(scene.pixels, 3, scene.width, scene.height, size.width, size.height, reduced.pixels);
  return reduced;
}

// `count` consecutive rows of graded half-float RGBA as the float RGB the
// encoder takes, in its scratch.
const float *encoder_rows(const HalfBits *rows, std::uint32_t count, std::uint32_t width, float *scratch) {
  // Four halves per pixel go in and three floats come out, so with a width of 100, row 2 is read
  // from offset 800 and written at offset 600.
  for (std::uint32_t y = 0; y < count; ++y)
    gpu::rgba16f_to_rgb_f32(rows + std::size_t{y} * width * 4, scratch + std::size_t{y} * width * 3, width);
  return scratch;
}

// Keeps only `part` of the image, moved to its start.
void keep_part(RgbF32Image &image, const ImageWindow &part) {
  // Each row moves towards the start, never over a row still to move.
  for (std::uint32_t y = 0; y < part.height; ++y)
    std::memmove(image.rgb.data() + std::size_t{y} * part.width * 3, image.row(part.y + y) + std::size_t{part.x} * 3,
                 std::size_t{part.width} * 3 * sizeof(float));
  // The new size is set only once every source row has been read. The float vector itself is not
  // shortened, so its length may exceed what the size needs.
  image.width = part.width;
  image.height = part.height;
}

}  // namespace

// Counts the brush points before copying the state, so a request over the limit is refused without
// paying for the copy. The caller's state is left untouched; the LUT is filled in on the copy
// alone.
Expected<std::optional<edit::NativeEditState>, CallError> Engine::resolve_edit_state(
    const std::optional<edit::NativeEditState> &edit_state) const {
  if (!edit_state) return std::optional<edit::NativeEditState>();
  std::size_t points = 0;
  // A point takes two entries of `pts`: 200000 entries are exactly the 100000 points still
  // accepted.
  for (const edit::LocalMask &mask : edit_state->masks)
    for (const edit::BrushStroke &stroke : mask.brush.strokes) points += stroke.pts.size() / 2;
  if (points > kMaxBrushPoints)
    return CallError{"brush strokes hold " + std::to_string(points) + " points, more than the " +
                     std::to_string(kMaxBrushPoints) + " a request may carry"};
  edit::NativeEditState resolved = *edit_state;
  if (resolved.lut && resolved.lut->lut_id) {
    const auto cached = lut_cache.find(*resolved.lut->lut_id);
    if (cached == lut_cache.end()) return CallError{"unknown LUT cache id '" + *resolved.lut->lut_id + "'"};
    // The assignment below replaces the whole LUT, amount included, so the request's amount is set
    // aside first and put back afterwards.
    const float amount = resolved.lut->amount;
    resolved.lut = cached->second;
    resolved.lut->amount = amount;
  }
  return std::optional<edit::NativeEditState>(std::move(resolved));
}

// Only a custom balance is clamped here. The other two come back as the photo holds them, which is
// why activate_for clamps once more before it makes a key.
raw::RawWhiteBalance resolve_raw_wb(const raw::RawPhoto &photo, const std::optional<FfiRawWb> &requested) {
  if (requested && requested->mode == "custom")
    return raw::RawWhiteBalance::clamped(requested->kelvin, requested->tint);
  if (requested && requested->mode == "auto") return photo.auto_wb;
  return photo.as_shot;
}

// Settles the white balance, returns early if the activation already matches, and otherwise
// selects the slot and uploads into it if needed. The active_* fields are written last, after any
// upload has succeeded, because the next call trusts them to skip work.
std::optional<CallError> Engine::activate_for(std::string_view photo_id, bool preview,
                                              const std::optional<FfiRawWb> &raw_wb, bool lens_correction,
                                              double manual_distortion) {
  const double distortion = clamped_distortion(manual_distortion);
  const std::uint64_t distortion_bits = std::bit_cast<std::uint64_t>(distortion);
  const auto found = photos.find(photo_id);
  if (found == photos.end()) return CallError{"photo not loaded"};
  const PhotoRecord &record = found->second;
  const auto *raw_photo = std::get_if<raw::RawPhoto>(&record.source);

  // The white balance is settled on every activation, so that a new balance
  // on the GPU road takes effect even when the source stays.
  std::optional<RawWbKey> key;
  if (raw_photo) {
    const raw::RawWhiteBalance chosen = resolve_raw_wb(*raw_photo, raw_wb);
    if (raw_photo->gpu_wb_ok) {
      // On this road the balance is a transform applied to the resident scene. The key stays
      // empty, so a new balance alone causes neither a development nor an upload.
      renderer.set_scene_wb(queue, raw::raw_wb_transform(*raw_photo, chosen.kelvin, chosen.tint));
    } else {
      renderer.set_scene_wb(queue, std::nullopt);
      // Here the balance is part of the developed pixels, so it goes into the key and a change of
      // balance leads to a new upload.
      key = wb_key(raw::RawWhiteBalance::clamped(chosen.kelvin, chosen.tint));
    }
  }

  if (active_photo == photo_id && active_preview == preview && active_lens == lens_correction &&
      active_distortion == distortion_bits && active_wb == key)
    return std::nullopt;

  // One slot belonging to another photo is enough to release both, so the two slots do not mix
  // photos. This runs before the upload, which makes room for the new source.
  for (const std::optional<ResidentSource> &held : resident)
    if (held && held->photo_id != photo_id) {
      release_resident_sources();
      break;
    }
  const std::size_t slot = preview ? kPreviewSlot : kFullSlot;
  const ResidentSource wanted{std::string(photo_id), lens_correction, distortion_bits, key};
  const bool held = resident[slot] == wanted;
  // select_source stands first so that it runs even when the slot's label does not match: the
  // upload below goes into the slot selected here. A matching label alone is not enough either,
  // since the renderer may decline the selection.
  if (!renderer.select_source(device, queue, slot) || !held) {
    // The label goes before the upload, so that a failure cannot leave the slot marked with a
    // source it may no longer hold.
    resident[slot].reset();
    if (auto failed = upload_source(record, wanted, preview, distortion)) {
      // The activation before stays the one presented while its source is
      // still resident; when making room for this photo released it, nothing
      // is active, so the next request for it uploads it again.
      const std::size_t active_slot = active_preview ? kPreviewSlot : kFullSlot;
      // Suppose the preview is active and the full-size upload fails: the preview slot is still
      // labelled and is selected again. If the preview itself was being replaced, say for a new
      // lens setting, its label was just reset and the activation is cleared.
      if (active_photo && resident[active_slot] && resident[active_slot]->photo_id == *active_photo)
        renderer.select_source(device, queue, active_slot);
      else
        clear_activation();
      return failed;
    }
    resident[slot] = wanted;
  }

  active_photo = std::string(photo_id);
  active_preview = preview;
  active_lens = lens_correction;
  active_distortion = distortion_bits;
  active_wb = key;
  return std::nullopt;
}

// Fills the slot that activate_for has selected. A RAW photo takes the cached sources if their key
// matches, otherwise a scene from developed_scene; an ordinary photo takes its decoded image. The
// caller records the slot's label, so a failure here only has to return the error.
std::optional<CallError> Engine::upload_source(const PhotoRecord &record, const ResidentSource &wanted, bool preview,
                                               double distortion) {
  if (const auto *raw_photo = std::get_if<raw::RawPhoto>(&record.source)) {
    const SceneKey key{wanted.photo_id, wanted.wb, wanted.lens, wanted.distortion_bits};
    if (scene_cache && scene_cache->key == key && scene_cache->source) {
      const raw::DevelopedSource &source = *scene_cache->source;
      // A preview uses the reduced scene if the source has one and otherwise falls back to the
      // full texels.
      const auto installed = preview && source.reduced ? renderer.set_scene_image(device, queue, *source.reduced)
                                                       : renderer.set_scene_texels(device, queue, source.texels);
      if (!installed) return CallError{"set_scene_image failed"};
      return std::nullopt;
    }
    auto scene = developed_scene(key, *raw_photo, distortion);
    if (!scene) return scene.error();
    // Holds a share of the scene until the upload is over, since `upload` is a bare pointer into
    // it.
    const std::shared_ptr<const raw::SceneImage> full = *scene;
    const raw::SceneImage *upload = full.get();
    std::optional<raw::SceneImage> reduced;
    // A scene already within the preview limit is uploaded as it is, without a resize.
    if (preview && std::max(full->width, full->height) > kPreviewLongEdge) {
      reduced = reduced_scene(*full);
      upload = &*reduced;
    }
    if (!renderer.set_scene_image(device, queue, *upload)) return CallError{"set_scene_image failed"};
    return std::nullopt;
  }
  // Without a separate preview the full image serves both slots. Either way the variant must hold
  // a LoadedImage, as std::get throws on another alternative.
  const PhotoSource &source = preview && record.preview ? *record.preview : record.source;
  if (!renderer.set_image(device, queue, std::get<LoadedImage>(source))) return CallError{"set_image failed"};
  return std::nullopt;
}

// A cache entry counts only if it holds a scene; one with sources alone is passed over and the
// photo is developed. A failed development returns before the cache is written, so the previous
// entry survives it.
Expected<std::shared_ptr<const raw::SceneImage>, CallError> Engine::developed_scene(const SceneKey &key,
                                                                                    const raw::RawPhoto &photo,
                                                                                    double distortion) {
  if (scene_cache && scene_cache->key == key && scene_cache->scene) return scene_cache->scene;
  // A key without a balance develops without naming one; a key of 550025 develops at 5500.25.
  auto developed = key.wb ? raw::develop_raw_photo_at_wb_with_distortion(
                                photo,
                                raw::RawWhiteBalance{static_cast<float>(key.wb->kelvin) / 100.0f,
                                                     static_cast<float>(key.wb->tint) / 100.0f},
                                key.lens, distortion)
                          : raw::develop_raw_photo_with_distortion(photo, key.lens, distortion);
  if (!developed.has_value()) return CallError{"RAW develop: " + developed.error().display()};
  auto scene = std::make_shared<const raw::SceneImage>(std::move(developed.value()));
  // Replaces the single entry. A caller still holding the former scene keeps it alive through its
  // own shared pointer.
  scene_cache = SceneCacheEntry{key, scene, nullptr};
  return std::shared_ptr<const raw::SceneImage>(scene);
}

// All three settings are sent on both paths, so a job without finish or edit state also clears
// what an earlier job had set.
void Engine::sync_gpu_finish(const std::optional<edit::NativeEditState> &edit_state, bool finish) {
  if (finish && edit_state) {
    // An identity curve sends no table at all, which spares building one that would change
    // nothing.
    if (edit_state->curves.is_identity())
      renderer.set_curve_lut(device, queue, std::nullopt);
    else
      renderer.set_curve_lut(device, queue, edit::build_curve_lut(edit_state->curves));
    renderer.set_creative_lut(device, queue, edit_state->lut);
    renderer.set_spots(device, queue, edit_state->spots);
    return;
  }
  renderer.set_curve_lut(device, queue, std::nullopt);
  renderer.set_creative_lut(device, queue, std::nullopt);
  renderer.set_spots(device, queue, {});
}

// Each entry carries a full set of render parameters, made from the global recipe with the mask's
// delta applied, so the entries must be rebuilt when the recipe changes as well as when a mask
// does.
void Engine::sync_gpu_masks(const Recipe &recipe, const std::optional<edit::NativeEditState> &edit_state) {
  std::vector<renderer::MaskInput> entries;
  if (edit_state) {
    for (const edit::LocalMask &mask : edit_state->masks) {
      if (!edit::mask_has_effect(mask)) continue;
      renderer::MaskInput entry;
      entry.params = recipe_to_render_params(edit::recipe_with_mask_delta(recipe, mask));
      entry.uniform = masks::mask_uniform(mask);
      // Strokes are copied for brush masks only; other kinds are described by their uniform.
      if (mask.kind == edit::MaskKind::Brush) entry.brush = mask.brush;
      entries.push_back(std::move(entry));
    }
  }
  // Sent even when the list is empty, which removes the masks of the previous job.
  renderer.set_masks(device, queue, entries);
}

// Activation comes first because it is the one step here that can fail: on an error the finish,
// masks and parameters of the previous job are still in place.
std::optional<CallError> Engine::prepare_graph(const RenderJob &job) {
  // The reduced source is enough only when the requested edge fits within it. A max_edge below 1
  // selects the full-size source.
  const bool preview = job.preview_allowed && job.max_edge >= 1 && job.max_edge <= kPreviewLongEdge;
  if (auto failed = activate_for(job.photo_id, preview, job.raw_wb, job.lens_correction, job.manual_distortion))
    return failed;
  sync_gpu_finish(job.edit_state, job.finish);
  sync_gpu_masks(job.recipe, job.edit_state);
  renderer.set_render_params(queue, recipe_to_render_params(job.recipe));
  return std::nullopt;
}

Expected<gpu::TextureRef, CallError> Engine::graded_for(const RenderJob &job) {
  if (auto failed = prepare_graph(job)) return *failed;
  return run_graph();
}

Expected<gpu::TextureRef, CallError> Engine::run_graph() {
  gpu::TextureRef graded = renderer.graded_output(device, queue);
  // The null test must precede the size test, which dereferences the plane.
  if (!graded || !gpu::fits_readback(device, *graded)) return CallError{"GPU read-back returned None"};
  return graded;
}

// Chooses among three routes by how much must happen after the grade. A crop, stamp or resize goes
// through read_back; an unchanged plane is encoded from its half floats; and if the renderer
// offers a row grade, the rows are graded during encoding and the graph is not run.
Expected<std::vector<std::uint8_t>, CallError> Engine::encode_full(const RenderJob &job, const EncodeOptions &options) {
  const auto answer =
      [](Expected<std::vector<std::uint8_t>, ExportError> encoded) -> Expected<std::vector<std::uint8_t>, CallError> {
    if (!encoded) return CallError{encoded.error().message()};
    return std::move(*encoded);
  };
  if (auto failed = prepare_graph(job)) return *failed;
  const gpu::TextureRef &target = renderer.grade().target();
  // True only if the target exists and neither crop, stamp nor resize would alter it. An empty
  // target makes this false, and run_graph then decides whether there is anything to read.
  const bool whole =
      target && !job.crop && !(job.stamp && job.stamp->on) &&
      long_edge_size(target->width(), target->height(), job.max_edge) == ImageSize{target->width(), target->height()};
  const std::optional<grade::GradeRenderer::RowGrade> grade = whole ? renderer.row_grade() : std::nullopt;
  if (!grade) {
    auto graded = run_graph();
    if (!graded) return graded.error();
    if (!whole) {
      auto image = read_back(job, **graded);
      if (!image) return image.error();
      return answer(encode_with_options(**image, options));
    }
    // The whole graded plane is encoded straight from its half floats, band
    // by band: no float copy of a full-size picture is made.
    const gpu::Texture &plane = **graded;
    // The row source borrows the plane, which `graded` keeps alive until encode_rows has returned.
    const RgbRowSource rows = [&](std::uint32_t begin, std::uint32_t end, float *scratch) {
      return encoder_rows(plane.row<HalfBits>(begin), end - begin, plane.width(), scratch);
    };
    return answer(encode_rows(plane.width(), plane.height(), rows, options));
  }
  // This route bypasses run_graph, so the size check made there is repeated here.
  if (!gpu::fits_readback(device, *target)) return CallError{"GPU read-back returned None"};
  // With nothing after the grade, each band of rows is graded as the encoder
  // asks for it: the picture is never held whole, neither graded nor as floats.
  const std::uint32_t width = grade->width();
  // Each encoder thread gets its own band buffer, so threads asking for rows at the same time do
  // not overwrite each other. The buffer is reused from band to band.
  tbb::enumerable_thread_specific<std::vector<HalfBits>> bands;
  const RgbRowSource rows = [&](std::uint32_t begin, std::uint32_t end, float *scratch) {
    std::vector<HalfBits> &band = bands.local();
    // Four halves per pixel: 16 rows of a picture 6000 wide need 384000.
    band.resize(std::size_t{end - begin} * width * 4);
    grade->grade(begin, end, grade::GradedRows{band.data(), begin, width});
    return encoder_rows(band.data(), end - begin, width, scratch);
  };
  return answer(encode_rows(width, grade->height(), rows, options));
}

Expected<const RgbF32Image *, CallError> Engine::render_full(const RenderJob &job) {
  auto graded = graded_for(job);
  if (!graded) return graded.error();
  return read_back(job, **graded);
}

// Sizes are settled in order: crop, then reduction to the long edge, then region. The region is
// thus measured in the final picture: when a 6000 by 4000 plane is reduced to 1500 by 1000, it
// must overlap the latter.
Expected<const RgbF32Image *, CallError> Engine::read_back(const RenderJob &job, const gpu::Texture &graded) {
  RenderBuffers &b = render_buffers;
  const ImageSize full = job.crop ? crop::output_size(graded, *job.crop) : ImageSize{graded.width(), graded.height()};
  const ImageSize size = long_edge_size(full.width, full.height, job.max_edge);
  const ImageWindow whole = ImageWindow::whole(size.width, size.height);
  const ImageWindow part = job.region ? job.region->within(size.width, size.height) : whole;
  // Refused before the buffers are touched, so the previous answer remains intact.
  if (part.width == 0 || part.height == 0) return CallError{"region lies outside the picture"};
  // At full size only the part is ever made; a reduced picture is made whole
  // and the part kept.
  if (size != full) {
    // The resize works from the whole cropped or uncropped plane, and only afterwards is the
    // region cut out.
    if (job.crop) {
      read_back_cropped_resized(graded, *job.crop, size, b.answer);
    } else {
      read_back_resized(graded, size, b.answer);
    }
    if (part != whole) keep_part(b.answer, part);
  } else if (job.crop) {
    crop::apply_crop_to_plane(graded, *job.crop, part, b.answer);
  } else {
    read_back_rgb(graded, part, b.answer);
  }
  // Comes after the cut because `b.answer` now holds just `part`. The stamp is given the part's
  // position and the whole picture's size along with it.
  if (job.stamp && job.stamp->on)
    stamp::apply_date_stamp(b.answer, true, job.stamp->text, part, size.width, size.height);
  b.picture_width = size.width;
  b.picture_height = size.height;
  b.part = part;
  // Points into the engine's own buffers, so the caller must finish with the pixels before the
  // next render overwrites them.
  return &b.answer;
}

}  // namespace vornel::ffi
