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

namespace vornel::raw {
namespace {

constexpr double kMaxDistortion = 100.0;

using Rows = tbb::blocked_range<std::uint32_t>;

std::uint64_t expected_frame_bytes(std::uint32_t width, std::uint32_t height) {
  std::uint64_t bytes = 0;
  if (__builtin_mul_overflow(std::uint64_t{width} * height, std::uint64_t{6}, &bytes)) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return bytes;
}

// Each channel's clip level in scene values: the decoder's white balance
// lifts the channels by different amounts, so each clips at its own level.
std::array<float, 3> shading_cap(const std::array<float, 3> &wb_scale, float gain) {
  const bool usable =
      std::all_of(wb_scale.begin(), wb_scale.end(), [](float w) { return std::isfinite(w) && w > 0.0F; });
  if (!usable) return {gain, gain, gain};
  const float largest = std::max({wb_scale[0], wb_scale[1], wb_scale[2]});
  return {wb_scale[0] / largest * gain, wb_scale[1] / largest * gain, wb_scale[2] / largest * gain};
}

// Samples → scene values, shaded and colour-converted, row by row in parallel.
// Each row is scaled, then shaded, then converted while it is in cache.
void convert_samples(const rawd::DevelopedFrame &frame, const DevelopSettings &settings, std::span<float> out) {
  const std::uint32_t width = frame.width;
  const float scale = frame.gain / 65535.0F;
  const std::array<float, 3> cap = shading_cap(frame.wb_scale, frame.gain);
  std::optional<shading::RowShader> shader;
  if (settings.shading) shader.emplace(*settings.shading, width);
  const bool has_matrix = settings.colour_matrix.has_value();
  const Matrix3 m = settings.colour_matrix.value_or(Matrix3{});
  const std::uint8_t *samples = frame.pixels.data();
  float *dst = out.data();
  tbb::parallel_for(Rows(0, frame.height), [&](const Rows &rows) {
    for (std::uint32_t y = rows.begin(); y != rows.end(); ++y) {
      const std::size_t first = std::size_t{y} * width * 3;
      float *row = dst + first;
      const std::uint8_t *s = samples + first * 2;
      for (std::size_t i = 0; i < std::size_t{width} * 3; ++i) {
        row[i] = static_cast<float>(s[2 * i] | s[2 * i + 1] << 8) * scale;
      }
      if (shader) shader->shade_row(y, std::span<float>(row, std::size_t{width} * 3), cap);
      if (!has_matrix) continue;
      for (std::uint32_t x = 0; x < width; ++x) {
        float *v = row + std::size_t{x} * 3;
        const float r = v[0];
        const float g = v[1];
        const float b = v[2];
        v[0] = m[0][0] * r + m[0][1] * g + m[0][2] * b;
        v[1] = m[1][0] * r + m[1][1] * g + m[1][2] * b;
        v[2] = m[2][0] * r + m[2][1] * g + m[2][2] * b;
      }
    }
  });
}

// A frame whose payload does not hold exactly its pixels is refused before
// any of it is read.
std::optional<RawLoadError> frame_fault(const rawd::DevelopedFrame &frame) {
  if (frame.width == 0 || frame.height == 0 || frame.pixels.empty()) {
    return RawLoadError{RawLoadError::Kind::NoPixels, {}};
  }
  const std::uint64_t expected = expected_frame_bytes(frame.width, frame.height);
  if (frame.pixels.size() == expected) return std::nullopt;
  return RawLoadError{RawLoadError::Kind::DevelopFailed,
                      "the RAW decoder returned " + std::to_string(frame.pixels.size()) + " bytes for a " +
                          std::to_string(frame.width) + "x" + std::to_string(frame.height) + " frame, expected " +
                          std::to_string(expected)};
}

}  // namespace

RawLoadError unsupported(const rawd::RawdError &error) {
  if (error.kind == rawd::RawdError::Kind::Stopped) {
    return {RawLoadError::Kind::Unsupported,
            "the RAW decoder stopped on this file, which usually means it is malformed (" + error.text + ")"};
  }
  if (error.kind == rawd::RawdError::Kind::Lost) return {RawLoadError::Kind::DecoderFailed, error.text};
  return {RawLoadError::Kind::Unsupported, error.text};
}

std::optional<lens::RadialCorrection> manual_distortion(double distortion, std::uint32_t width, std::uint32_t height) {
  const double k = std::isfinite(distortion) ? std::clamp(distortion, -kMaxDistortion, kMaxDistortion) / 1000.0 : 0.0;
  if (std::fabs(1.0 - k) < 0.000001) return std::nullopt;
  const double d = 1.0 - k;
  lens::RadialCorrection correction{lens::Aspect{static_cast<double>(width) / std::max<std::uint32_t>(height, 1)},
                                    lens::Poly3{k / (d * d * d)}, 0.5, 0.5, true};
  if (correction.is_identity()) return std::nullopt;
  return correction;
}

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
  if (auto fault = frame_fault(frame)) return *fault;
  SceneImage scene{frame.width, frame.height, gpu::ImageVector<float>(std::size_t{frame.width} * frame.height * 3)};
  convert_samples(frame, settings, scene.pixels);

  std::vector<lens::RadialCorrection> chain;
  if (auto manual = manual_distortion(settings.distortion, frame.width, frame.height)) chain.push_back(*manual);
  if (settings.lens) chain.push_back(*settings.lens);
  if (!chain.empty()) scene = lens::warp_scene_composed(scene, chain);
  if (settings.orientation != 0) scene = orient_scene(scene, settings.orientation);
  return scene;
}

RawResult<DevelopedScene> develop(const OpenedRawFile &file, std::optional<Multipliers> multipliers,
                                  const DevelopSettings &settings) {
  if (multipliers) {
    for (float &m : *multipliers) {
      if (!(std::isfinite(m) && m > 0.0F)) m = 0.0F;
    }
  }
  auto frame = file.develop(multipliers);
  if (!frame.has_value()) return unsupported(frame.error());
  auto scene = develop_frame(frame.value(), settings);
  if (!scene.has_value()) return scene.error();
  return DevelopedScene{std::move(scene.value()), frame.value().wb_scale};
}

namespace {

RawResult<SceneImage> develop_photo(const RawPhoto &photo, std::optional<Multipliers> multipliers, bool lens_correction,
                                    double distortion) {
  DevelopSettings settings;
  settings.orientation = photo.orientation;
  settings.colour_matrix = colour_matrix(*photo.meta);
  if (lens_correction) settings.lens = photo.lens;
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
  if (wb) multipliers = coeffs_for_wb(wb->kelvin, wb->tint, matrix3(photo.meta->cam_xyz));
  auto scene = develop_photo(photo, multipliers, lens_correction, distortion);
  if (scene.has_value()) highlight::kSceneRolloff.scene(scene.value().pixels);
  return scene;
}

}  // namespace vornel::raw
