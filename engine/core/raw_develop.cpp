/*
 * Turns RAW sensor data into a float RGB scene: samples are converted, then warped for distortion,
 * then oriented. develop converts while the decoder delivers, through SceneSink, whereas
 * develop_frame converts a frame already in memory; both end in finished_scene. The two photo
 * entry points gather their settings in develop_photo, and only the white balance one applies the
 * highlight rolloff afterwards.
 */
#include "core/raw_develop.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/blocked_range2d.h>
#include <tbb/parallel_for.h>

#include "core/highlight.h"
#include "core/lens_warp.h"
#include "core/raw_frame_sink.h"

namespace vornel::raw {
namespace {

// Divided by 1000 in manual_distortion, this keeps k within -0.1..0.1 and so the divisor d within
// 0.9..1.1, away from zero.
constexpr double kMaxDistortion = 100.0;

// Converts a developed frame straight into a scene of its size.
class SceneSink final : public ConvertingSink {
 public:
  using ConvertingSink::ConvertingSink;
  SceneImage scene;

 private:
  // Has to run before destination, which points into the buffer allocated here.
  void begin(std::uint32_t width, std::uint32_t height) override {
    scene = SceneImage{width, height, gpu::ImageVector<float>(std::size_t{width} * height * 3)};
  }
  float *destination(std::uint32_t first, std::uint32_t) override {
    // Three floats per pixel: at width 100, row 8 starts at float 2400. The product is taken in
    // size_t so that large scenes do not wrap at 32 bits.
    return scene.pixels.data() + std::size_t{first} * scene.width * 3;
  }
};

// The converted scene warped by the manual and lens distortion corrections
// and oriented.
SceneImage finished_scene(SceneImage scene, const DevelopSettings &settings) {
  // Both corrections go into a single warp call, the manual one first. The warp precedes the
  // orientation because the manual correction takes its aspect from the size as delivered, before
  // any transpose swaps the sides.
  std::vector<lens::RadialCorrection> chain;
  if (auto manual = manual_distortion(settings.distortion, scene.width, scene.height)) chain.push_back(*manual);
  if (settings.lens) chain.push_back(*settings.lens);
  if (!chain.empty()) scene = lens::warp_scene_composed(scene, chain);
  if (settings.orientation != 0) scene = orient_scene(scene, settings.orientation);
  return scene;
}

}  // namespace

// Only a lost decoder is reported as DecoderFailed; a stop and any other error count against the
// file as Unsupported.
RawLoadError unsupported(const rawd::RawdError &error) {
  if (error.kind == rawd::RawdError::Kind::Stopped) {
    return {RawLoadError::Kind::Unsupported,
            "the RAW decoder stopped on this file, which usually means it is malformed (" + error.text + ")"};
  }
  if (error.kind == rawd::RawdError::Kind::Lost) return {RawLoadError::Kind::DecoderFailed, error.text};
  return {RawLoadError::Kind::Unsupported, error.text};
}

std::optional<lens::RadialCorrection> manual_distortion(double distortion, std::uint32_t width, std::uint32_t height) {
  // NaN and infinity count as no distortion, since clamp would let NaN through.
  const double k = std::isfinite(distortion) ? std::clamp(distortion, -kMaxDistortion, kMaxDistortion) / 1000.0 : 0.0;
  if (std::fabs(1.0 - k) < 0.000001) return std::nullopt;
  const double d = 1.0 - k;
  // A distortion of 50 gives k = 0.05 and d = 0.95, so the coefficient is 0.05 / 0.857375, about
  // 0.0583.
  lens::RadialCorrection correction{lens::Aspect{static_cast<double>(width) / std::max<std::uint32_t>(height, 1)},
                                    lens::Poly3{k / (d * d * d)}, 0.5, 0.5, true};
  // Answering none for an identity lets finished_scene skip the warp when no lens correction is
  // set either.
  if (correction.is_identity()) return std::nullopt;
  return correction;
}

// Codes 1 to 7 combine two flips and a transpose; any other value copies the scene unchanged. With
// code 5 a 3 x 2 scene becomes 2 x 3, and its output pixel (0, 0) reads column 0, row 1, the
// bottom left: a quarter turn clockwise.
SceneImage orient_scene(const SceneImage &scene, std::uint8_t orientation) {
  const bool mirror_cols = orientation == 1 || orientation == 2 || orientation == 6 || orientation == 7;
  const bool mirror_rows = orientation == 2 || orientation == 3 || orientation == 5 || orientation == 6;
  const bool transpose = orientation >= 4 && orientation <= 7;
  const std::uint32_t w = scene.width;
  const std::uint32_t h = scene.height;
  SceneImage out{transpose ? h : w, transpose ? w : h, gpu::ImageVector<float>(scene.pixels.size())};
  const float *src = scene.pixels.data();
  float *dst = out.pixels.data();
  const std::uint32_t out_width = out.width;
  // Tiles keep both the reads and the writes of a transposing turn in cache.
  using Tiles = tbb::blocked_range2d<std::uint32_t>;
  // Each output pixel belongs to one tile and the source is only read, so the tiles need no
  // locking.
  tbb::parallel_for(Tiles(0, out.height, 64, 0, out_width, 64), [&](const Tiles &tile) {
    for (std::uint32_t oy = tile.rows().begin(); oy != tile.rows().end(); ++oy) {
      for (std::uint32_t ox = tile.cols().begin(); ox != tile.cols().end(); ++ox) {
        // Undo the transpose, then the flips, to find the delivered pixel.
        const std::uint32_t mx = transpose ? oy : ox;
        const std::uint32_t my = transpose ? ox : oy;
        const std::uint32_t sx = mirror_cols ? w - 1 - mx : mx;
        const std::uint32_t sy = mirror_rows ? h - 1 - my : my;
        const float *s = src + (std::size_t{sy} * w + sx) * 3;
        float *d = dst + (std::size_t{oy} * out_width + ox) * 3;
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
      }
    }
  });
  return out;
}

RawResult<SceneImage> develop_frame(const rawd::DevelopedFrame &frame, const DevelopSettings &settings) {
  // Checked before anything is allocated, because the conversion reads the pixels by the frame's
  // stated width and height.
  if (auto fault = frame_fault(frame.width, frame.height, frame.pixels.size())) return *fault;
  SceneImage scene{frame.width, frame.height, gpu::ImageVector<float>(std::size_t{frame.width} * frame.height * 3)};
  SampleConversion(frame.width, frame.gain, frame.wb_scale, settings)
      .convert(frame.pixels.data(), 0, frame.height, scene.pixels.data());
  return finished_scene(std::move(scene), settings);
}

RawResult<DevelopedScene> develop(const OpenedRawFile &file, std::optional<Multipliers> multipliers,
                                  const DevelopSettings &settings) {
  if (multipliers) {
    for (float &m : *multipliers) {
      // The negated test catches NaN, infinities, zero and negatives alike. The multipliers were
      // passed by value, so the caller's stay as they were.
      if (!(std::isfinite(m) && m > 0.0F)) m = 0.0F;
    }
  }
  SceneSink sink(settings);
  auto developed = file.develop(multipliers, sink);
  if (!developed.has_value()) return unsupported(developed.error());
  const raw_proto::response::Developed &frame = developed.value();
  // The sink has already been filled by now; its scene is used only once both the decoder's result
  // and the reported frame have passed.
  if (auto fault = frame_fault(frame.width, frame.height, frame.len)) return *fault;
  return DevelopedScene{finished_scene(std::move(sink.scene), settings), frame.wb_scale};
}

namespace {

RawResult<SceneImage> develop_photo(const RawPhoto &photo, std::optional<Multipliers> multipliers, bool lens_correction,
                                    double distortion) {
  DevelopSettings settings;
  settings.orientation = photo.orientation;
  settings.colour_matrix = colour_matrix(*photo.meta);
  if (lens_correction) settings.lens = photo.lens;
  // A borrowed pointer: the photo must keep its shading alive until the development is done. Its
  // meta and file are dereferenced, so they must be set.
  settings.shading = photo.shading.get();
  settings.distortion = distortion;
  auto developed = develop(*photo.file, multipliers, settings);
  if (!developed.has_value()) return developed.error();
  return std::move(developed.value().scene);
}

}  // namespace

RawResult<SceneImage> develop_raw_photo_with_distortion(const RawPhoto &photo, bool lens_correction,
                                                        double distortion) {
  return develop_photo(photo, std::nullopt, lens_correction, distortion);
}

RawResult<SceneImage> develop_raw_photo_at_wb_with_distortion(const RawPhoto &photo, std::optional<RawWhiteBalance> wb,
                                                              bool lens_correction, double distortion) {
  std::optional<Multipliers> multipliers;
  // Without a white balance no multipliers are passed, as in develop_raw_photo_with_distortion,
  // but the rolloff below still applies.
  if (wb) multipliers = coeffs_for_wb(wb->kelvin, wb->tint, matrix3(photo.meta->cam_xyz));
  auto scene = develop_photo(photo, multipliers, lens_correction, distortion);
  // Works in place on the finished scene, after warp and orientation, and is skipped on an error.
  if (scene.has_value()) highlight::kSceneRolloff.scene(scene.value().pixels);
  return scene;
}

}  // namespace vornel::raw
