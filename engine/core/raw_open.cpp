/*
 * Opens a RAW file and works out what the photo needs before editing: its lens correction,
 * shading, white balances and first development. decode_raw_full() opens the file in the decoder,
 * refuses sizes over the memory budget, then runs the lens decision on another thread while
 * develop_first() makes the pixels. The grey-world estimate is fed either from the finished scene
 * or during a development straight into a reduced source. The lens result is joined last and
 * written into the photo that develop_first() returned.
 */
#include "core/raw_open.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>

#include "core/highlight.h"
#include "core/memory_budget.h"
#include "base/utf8_text.h"
#include "core/lens_text.h"
#include "core/raw_develop.h"
#include "core/raw_source.h"

namespace vornel::raw {
namespace {

constexpr double kTermsEpsilon = 0.000001;
constexpr std::size_t kMinGreyPixels = 64;
// Below the roll-off's own parallel grain, so each block runs in one piece.
constexpr std::size_t kGreyBlockPixels = 4096;

std::optional<std::string> trimmed(std::string_view text) {
  const std::string_view t = vornel::text::trim_white_space(text);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

std::optional<double> widen(const std::optional<float> &v) {
  if (!v) return std::nullopt;
  return static_cast<double>(*v);
}

// False for a missing value, NaN, infinity, zero and negatives.
bool positive(const std::optional<double> &v) { return v && std::isfinite(*v) && *v > 0.0; }

// A whole number when within 0.05 of one, else one decimal.
std::string focal_text(double v) {
  // Room for the largest double, which takes 309 digits in this format.
  char text[400];
  const double whole = std::round(v);
  // 23.97 becomes "24", while 2.8 is 0.2 away from 3 and stays "2.8".
  if (std::fabs(v - whole) < 0.05) {
    std::snprintf(text, sizeof text, "%.0f", whole);
  } else {
    std::snprintf(text, sizeof text, "%.1f", v);
  }
  return text;
}

// A warp whose planes are all identities counts as no correction, which lets decide_lens() go on
// to the database. Finding a correcting plane also proves the list is not empty, as planes[0]
// requires. With fewer than three planes the first serves alone; otherwise the first three are
// used.
std::optional<lens::RadialCorrection> warp_correction(const lens::WarpRectilinear &warp) {
  const bool corrects =
      std::any_of(warp.planes.begin(), warp.planes.end(), [](const lens::WarpPlane &p) { return !p.is_identity(); });
  if (!corrects) return std::nullopt;
  lens::DistortionModel model = lens::DngPlane{warp.planes[0]};
  if (warp.planes.size() >= 3) model = lens::DngPlanes{{warp.planes[0], warp.planes[1], warp.planes[2]}};
  return lens::RadialCorrection{lens::Corners{}, model, warp.cx, warp.cy, true};
}

// The database's terms turned into the warp's normalised form; none when the
// normalisation would divide by (nearly) zero.
std::optional<lens::DistortionModel> normalised_model(const lens_db::DistortionTerms &terms) {
  const auto unusable = [](double d) { return !std::isfinite(d) || std::fabs(d) < kTermsEpsilon; };
  switch (terms.model) {
    case lens_db::DistortionModel::PtLens: {
      // Here d is the model's linear coefficient. Dividing by its powers rescales the radius so
      // that this coefficient becomes 1: with a = b = 0 and c = 0.2, d is 0.8 and the new c is 0.2
      // / 0.64 = 0.3125.
      const double d = 1.0 - terms.a - terms.b - terms.c;
      if (unusable(d)) return std::nullopt;
      return lens::PtLens{terms.a / std::pow(d, 4), terms.b / std::pow(d, 3), terms.c / (d * d)};
    }
    case lens_db::DistortionModel::Poly3: {
      // The same rescaling for a single cubic term: a = 0.2 gives d = 0.8 and 0.2 / 0.512, about
      // 0.39.
      const double d = 1.0 - terms.a;
      if (unusable(d)) return std::nullopt;
      return lens::Poly3{terms.a / (d * d * d)};
    }
    // These terms pass through unchanged, with no division and so no test of a divisor.
    case lens_db::DistortionModel::Poly5: return lens::Poly5{terms.a, terms.b};
  }
  return std::nullopt;
}

// Flattens the 2 × 2 pattern row by row, the order CfaPattern is filled in.
std::optional<shading::CfaPattern> flat_cfa(const raw_proto::RawMeta &meta) {
  if (!meta.cfa_pattern) return std::nullopt;
  const auto &p = *meta.cfa_pattern;
  return shading::CfaPattern{p[0][0], p[0][1], p[1][0], p[1][1]};
}

}  // namespace

bool is_raw_extension(std::string_view extension) {
  // Every accepted extension has three letters, so this also turns away one passed with its dot.
  if (extension.size() != 3) return false;
  std::string lower(extension);
  for (char &c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower == "dng" || lower == "cr3" || lower == "raf" || lower == "nef" || lower == "arw";
}

// The focal range is required and must not be reversed; the aperture is optional. Ends less than
// 0.05 apart count as a fixed focal length, so 50 to 50 gives "50mm" rather than "50-50mm".
std::optional<std::string> describe_lens(const raw_proto::LensMeta &lens) {
  const auto min = widen(lens.min_focal);
  const auto max = widen(lens.max_focal);
  if (!positive(min) || !max || !std::isfinite(*max) || *max < *min) return std::nullopt;
  std::string text =
      std::fabs(*max - *min) < 0.05 ? focal_text(*min) + "mm" : focal_text(*min) + "-" + focal_text(*max) + "mm";
  if (const auto aperture = widen(lens.max_aperture); positive(aperture)) text += " f/" + focal_text(*aperture);
  return text;
}

lens_match::PhotoLensMeta photo_lens_meta(const raw_proto::RawMeta &meta) {
  lens_match::PhotoLensMeta out;
  out.lens_id = meta.lens.id;
  out.focal_length = widen(meta.lens.focal_length);
  out.min_focal = widen(meta.lens.min_focal);
  out.max_focal = widen(meta.lens.max_focal);
  out.max_aperture = widen(meta.lens.max_aperture);
  out.camera_make = trimmed(meta.make);
  out.camera_model = trimmed(meta.model);
  out.lens_description = meta.lens.name ? trimmed(*meta.lens.name) : std::nullopt;
  // A name that is blank after trimming is treated as missing, so the description built from the
  // numbers takes its place.
  if (!out.lens_description) out.lens_description = describe_lens(meta.lens);
  return out;
}

// Fails when the profile has no terms at this focal length or when normalised_model() cannot
// normalise them. The status and the correction are set together, so a Matched status comes with a
// correction.
LensDecision decide_profile(const lens_db::LensProfile &profile, double confidence, double focal) {
  const auto terms = profile.terms_at(focal);
  const auto model = terms ? normalised_model(*terms) : std::nullopt;
  if (!model) return {std::nullopt, lens_status::Failed{}};
  return {lens::RadialCorrection{lens::Aspect{profile.aspect_ratio}, *model, 0.5, 0.5, true},
          lens_status::Matched{lens_match::label(profile), confidence, true}};
}

LensDecision decide_lens(const raw_proto::RawMeta &meta) {
  // An embedded warp that cannot be parsed, or that corrects nothing, falls through to the
  // database match.
  if (meta.dng_opcode_list3) {
    if (const auto warp = lens::parse_warp_rectilinear(*meta.dng_opcode_list3)) {
      if (auto correction = warp_correction(*warp)) {
        return {std::move(correction), lens_status::Matched{"Embedded DNG profile", 1.0, false}};
      }
    }
  }
  const lens_match::PhotoLensMeta lens_meta = photo_lens_meta(meta);
  const lens_match::LensMatch match = lens_match::match_lens(lens_meta);
  if (std::holds_alternative<lens_match::NoMetadata>(match)) return {std::nullopt, lens_status::NoMetadata{}};
  if (std::holds_alternative<lens_match::NoProfile>(match)) return {std::nullopt, lens_status::NoProfile{}};
  if (const auto *ambiguous = std::get_if<lens_match::Ambiguous>(&match)) {
    return {std::nullopt, lens_status::Ambiguous{ambiguous->candidates}};
  }
  const auto &matched = std::get<lens_match::Matched>(match);
  return decide_profile(*matched.profile, matched.confidence, lens_meta.focal_length.value_or(0.0));
}

// Pixels are judged one by one and summed in order, so cutting a scene into pieces does not change
// the result as long as each piece holds whole triples.
void GreyWorld::add(std::span<const float> scene) {
  // The roll-off floors negative and NaN channels and, above white, pulls
  // clipped highlights towards neutral, as the grade will see them. It runs
  // on a block copied to the stack at a time, in order, so the sweep stays
  // sequential and allocates nothing.
  std::array<float, 3 * kGreyBlockPixels> block;
  // Drops a trailing partial triple, so the loops below never read past the last whole pixel.
  const std::size_t whole = scene.size() / 3 * 3;
  for (std::size_t start = 0; start < whole; start += block.size()) {
    const std::size_t length = std::min(block.size(), whole - start);
    std::copy_n(scene.begin() + static_cast<std::ptrdiff_t>(start), length, block.begin());
    highlight::kSceneRolloff.scene(std::span<float>(block.data(), length));
    for (std::size_t i = 0; i < length; i += 3) {
      const float *p = block.data() + i;
      // One NaN or infinity would spoil the running sums for good.
      if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) continue;
      const float mx = std::max({p[0], p[1], p[2]});
      const float mn = std::min({p[0], p[1], p[2]});
      // Skips pixels too colourful to be taken as grey: (0.5, 0.45, 0.4) spreads by 0.2 and stays,
      // (0.5, 0.4, 0.35) by 0.3 and goes. The first test avoids dividing by zero on black.
      if (mx > 0.000001F && (mx - mn) / mx > 0.22F) continue;
      const float luminance = 0.2126F * p[0] + 0.7152F * p[1] + 0.0722F * p[2];
      // Keeps mid-tones only: a grey of 0.18 counts, one of 0.02 is too dark and one of 0.95 too
      // bright.
      if (!(mx <= 1.2F && luminance >= 0.03F && luminance <= 0.92F)) continue;
      for (int c = 0; c < 3; ++c) sum_[c] += p[c];
      ++count_;
    }
  }
}

RawWhiteBalance GreyWorld::estimate(const Matrix3 &cam_xyz, const Multipliers &cam_mul, RawWhiteBalance as_shot) const {
  if (count_ < kMinGreyPixels) return as_shot;
  const float n = static_cast<float>(count_);
  const std::array<float, 3> mean{sum_[0] / n, sum_[1] / n, sum_[2] / n};
  Multipliers multipliers = cam_mul;
  // Each multiplier is scaled to bring its channel's mean to the common average. Means of 0.4, 0.5
  // and 0.6 average 0.5, so red is raised by 1.25 and blue lowered to about 0.83. A mean near zero
  // would blow up the ratio, so then the camera's multipliers are kept.
  if (mean[0] > 0.000001F && mean[1] > 0.000001F && mean[2] > 0.000001F) {
    const float avg = (mean[2] + (mean[1] + mean[0])) / 3.0F;
    for (int c = 0; c < 3; ++c) multipliers[c] = cam_mul[c] * (avg / mean[c]);
  }
  return estimate_wb_from_coeffs(cam_xyz, multipliers);
}

RawWhiteBalance automatic_white_balance(std::span<const float> scene, const Matrix3 &cam_xyz,
                                        const Multipliers &cam_mul, RawWhiteBalance as_shot) {
  GreyWorld grey;
  grey.add(scene);
  return grey.estimate(cam_xyz, cam_mul, as_shot);
}

bool gpu_white_balance_ok(const raw_proto::RawMeta &meta) {
  if (meta.colors != 3 || meta.raw_color || meta.as_shot_wb_applied) return false;
  // A determinant that is not finite or is too close to zero means the matrix has no usable
  // inverse.
  const float det = determinant(matrix3(meta.rgb_cam));
  return std::isfinite(det) && std::fabs(det) >= kMinDeterminant;
}

namespace {

// The first development into the photo's size, balances and first scene
// (or source, see decode_raw_full).
RawResult<OpenedRaw> develop_first(RawPhoto photo, std::optional<std::uint32_t> source_long_edge) {
  const raw_proto::RawMeta &meta = *photo.meta;
  const Matrix3 cam_xyz = matrix3(meta.cam_xyz);
  DevelopSettings settings;
  settings.orientation = photo.orientation;
  settings.colour_matrix = colour_matrix(meta);
  // Borrowed, not shared: the photo keeps the shading alive until the development is done.
  settings.shading = photo.shading.get();
  // The source road is taken only when no turn is needed; a rotated or flipped photo goes through
  // develop() even if a long edge was asked for.
  if (source_long_edge && photo.gpu_wb_ok && photo.orientation == 0) {
    GreyWorld grey;
    auto first = develop_source(*photo.file, settings, *source_long_edge, grey);
    if (!first.has_value()) return first.error();
    photo.width = first.value().width;
    photo.height = first.value().height;
    photo.scene_wb_scale = first.value().wb_scale;
    // develop_source() was handed `grey` to fill, as no full scene remains to sweep afterwards.
    photo.auto_wb = grey.estimate(cam_xyz, meta.cam_mul, photo.as_shot);
    return OpenedRaw{std::move(photo), {}, std::make_shared<const DevelopedSource>(std::move(first.value()))};
  }
  auto first = develop(*photo.file, std::nullopt, settings);
  if (!first.has_value()) return first.error();
  SceneImage &scene = first.value().scene;
  // Read from the finished scene, so a photo turned on its side records its turned size.
  photo.width = scene.width;
  photo.height = scene.height;
  photo.scene_wb_scale = first.value().wb_scale;
  // Has to come before the scene is moved into the result, since it reads the pixels.
  photo.auto_wb = automatic_white_balance(scene.pixels, cam_xyz, meta.cam_mul, photo.as_shot);
  return OpenedRaw{std::move(photo), std::move(scene), nullptr};
}

}  // namespace

RawResult<OpenedRaw> decode_raw_full(std::span<const std::uint8_t> bytes, rawd::DecoderClient &decoder,
                                     RawFileSource source, std::optional<std::uint32_t> source_long_edge) {
  auto opened = decoder.open(bytes);
  if (!opened.has_value()) return unsupported(opened.error());
  // From here the file is closed in the decoder when its last holder goes,
  // including when this function gives up below.
  const auto file = std::make_shared<const OpenedRawFile>(decoder, opened.value().handle, std::move(source));
  const auto meta = std::make_shared<const raw_proto::RawMeta>(std::move(opened.value().meta));
  // Refused before the first develop, which would allocate the whole frame.
  if (auto refused = memory::refusal(meta->width, meta->height, memory::kRawPeakBytesPerPixel))
    return RawLoadError{RawLoadError::Kind::TooLarge, *refused};
  // The lens decision may have to read the lens database first; the first
  // development does not need it, so the two run side by side.
  std::future<LensDecision> lens = std::async(std::launch::async, [meta] { return decide_lens(*meta); });

  RawPhoto photo;
  photo.file = file;
  photo.meta = meta;
  photo.orientation = orientation_index(meta->orientation);
  // Without a list, or when it resolves to nothing, the pointer stays null and the photo is
  // developed unshaded.
  if (meta->dng_opcode_list2) {
    if (auto shading = shading::ShadingCorrection::resolve(*meta->dng_opcode_list2, flat_cfa(*meta), meta->crop_origin,
                                                           meta->active_size)) {
      photo.shading = std::make_shared<const shading::ShadingCorrection>(std::move(*shading));
    }
  }
  // This and the fields set above must be in place before develop_first(), which reads them from
  // the photo.
  photo.as_shot = estimate_wb_from_coeffs(matrix3(meta->cam_xyz), meta->cam_mul);
  photo.gpu_wb_ok = gpu_white_balance_ok(*meta);
  auto developed = develop_first(std::move(photo), source_long_edge);
  // Leaving here still waits for the lens task, because a future from std::async blocks in its
  // destructor. The task holds its own share of the metadata.
  if (!developed.has_value()) return developed;
  LensDecision decided = lens.get();
  // `photo` was moved from above, so the lens fields go into the one that came back.
  developed.value().photo.lens = std::move(decided.correction);
  developed.value().photo.lens_status = std::move(decided.status);
  return developed;
}

}  // namespace vornel::raw
