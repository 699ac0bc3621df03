/*
 * Measures rendered float images for the scopes and the white balance pickers. The histogram and
 * waveform make one pass over the pixels, counting levels and clipped pixels together; the
 * waveform's counts are then compressed to bytes and can be written as JSON. For the pickers,
 * window_mean yields a colour sample of the kind the two pick functions take, and these turn its
 * colour cast into a shift of temperature and tint. The functions share no state.
 */
#include "ffi/analysis.h"

#include <algorithm>
#include <cmath>

#include "core/raw_white_balance.h"
#include "core/recipe.h"
#include "json/writer.h"
#include "base/quantize.h"
#include "ffi/rgba8.h"

namespace vornel::ffi {

namespace {

// Counts a pixel only when all three of its channels sit at the same end, so a saturated red of
// 255, 0, 0 counts as neither.
struct Clips {
  std::uint64_t shadow = 0;
  std::uint64_t highlight = 0;
  void count(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    shadow += (r == 0 && g == 0 && b == 0) ? 1 : 0;
    highlight += (r == 255 && g == 255 && b == 255) ? 1 : 0;
  }
};

// ln(1 + c) ÷ ln(1 + max) as a byte, so that sparse traces stay visible.
std::vector<std::uint8_t> log_density(const std::vector<std::uint64_t> &counts) {
  std::vector<std::uint8_t> bytes(counts.size(), 0);
  const std::uint64_t most = counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
  // With every count at 0 the logarithm below would be 0 and the scale a division by zero.
  if (most == 0) return bytes;
  // The largest count maps to 255. If that is 1000, a cell hit once gets ln 2 ÷ ln 1001 × 255,
  // about 26, where a linear scale would round it to 0.
  const double scale = 255.0 / std::log1p(static_cast<double>(most));
  for (std::size_t i = 0; i < counts.size(); ++i)
    if (counts[i] > 0)
      bytes[i] = static_cast<std::uint8_t>(
          std::min<long>(std::lround(std::log1p(static_cast<double>(counts[i])) * scale), 255));
  return bytes;
}

CallError empty_image() { return {"empty image"}; }

}  // namespace

FfiHistogram histogram(const RgbF32Image &image) {
  FfiHistogram result;
  result.r.assign(256, 0);
  result.g.assign(256, 0);
  result.b.assign(256, 0);
  Clips clips;
  const float *pixel = image.rgb.data();
  for (std::size_t i = 0; i < image.pixel_count(); ++i, pixel += 3) {
    // Clipping is judged on the same quantised levels that are binned, so the clip counts agree
    // with the end bins.
    const std::uint32_t r = quantize_u8(pixel[0]), g = quantize_u8(pixel[1]), b = quantize_u8(pixel[2]);
    ++result.r[r];
    ++result.g[g];
    ++result.b[b];
    clips.count(r, g, b);
  }
  result.total = image.pixel_count();
  result.shadow_clip = clips.shadow;
  result.highlight_clip = clips.highlight;
  return result;
}

Expected<FfiWaveform, CallError> waveform(const RgbF32Image &image, std::string_view mode,
                                          std::optional<std::uint32_t> cols, std::optional<std::uint32_t> levels) {
  // Besides reporting the error, this protects the division by the image width below.
  if (image.width == 0 || image.height == 0) return empty_image();
  FfiWaveform result;
  result.cols = cols ? std::clamp<std::uint32_t>(*cols, 1, 1024) : 256;
  result.levels = levels ? std::clamp<std::uint32_t>(*levels, 2, 512) : 128;

  const bool luma_only = mode == "luma";
  const bool single = mode == "r" || mode == "g" || mode == "b";
  // An unknown mode leaves both flags false, which turns on all three colour channels.
  const std::array<bool, 3> measured{!luma_only && (!single || mode == "r"), !luma_only && (!single || mode == "g"),
                                     !luma_only && (!single || mode == "b")};
  const std::size_t cells = std::size_t{result.cols} * result.levels;
  std::array<std::vector<std::uint64_t>, 4> counts;  // r, g, b, luma
  // Channels that are not measured keep an empty vector, and that emptiness later decides which
  // outputs are filled.
  for (std::size_t c = 0; c < 3; ++c)
    if (measured[c]) counts[c].assign(cells, 0);
  if (luma_only) counts[3].assign(cells, 0);

  const std::uint32_t top = result.levels - 1;
  // The first cell of each image column's scope column, worked out once instead of per pixel. The
  // product is taken in 64 bits. With width 6000, 256 columns and 128 levels, x = 5999 falls in
  // column 255, so its base is 32640. An image narrower than the scope leaves some columns empty.
  std::vector<std::size_t> column_base(image.width);
  for (std::uint32_t x = 0; x < image.width; ++x)
    column_base[x] = static_cast<std::size_t>(std::uint64_t{x} * result.cols / image.width) * result.levels;

  Clips clips;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    const float *pixel = image.row(y);
    for (std::uint32_t x = 0; x < image.width; ++x, pixel += 3) {
      const std::size_t base = column_base[x];
      // The level must stay within 0..top, or a count would land in the next column's cells.
      for (std::size_t c = 0; c < 3; ++c)
        if (measured[c]) ++counts[c][base + quantize_unit(pixel[c], static_cast<float>(top))];
      if (luma_only) {
        // Rec. 709 weights, which sum to 1, so white stays at 1.
        const float luma = 0.2126f * pixel[0] + 0.7152f * pixel[1] + 0.0722f * pixel[2];
        ++counts[3][base + quantize_unit(luma, static_cast<float>(top))];
      }
      // Counted from all three channels at 8 bits whatever the mode and level count, as in the
      // histogram.
      clips.count(quantize_u8(pixel[0]), quantize_u8(pixel[1]), quantize_u8(pixel[2]));
    }
  }

  // In the same order as counts, because the index pairs them.
  std::array<std::optional<std::vector<std::uint8_t>> *, 4> outputs{&result.r, &result.g, &result.b, &result.luma};
  for (std::size_t c = 0; c < 4; ++c)
    if (!counts[c].empty()) *outputs[c] = log_density(counts[c]);
  result.total = image.pixel_count();
  result.shadow_clip = clips.shadow;
  result.highlight_clip = clips.highlight;
  return result;
}

std::string waveform_json(const FfiWaveform &waveform) {
  json::Writer writer;
  writer.begin_object();
  writer.key("cols");
  writer.integer(waveform.cols);
  writer.key("levels");
  writer.integer(waveform.levels);
  const std::pair<const char *, const std::optional<std::vector<std::uint8_t>> *> channels[] = {
      {"r", &waveform.r}, {"g", &waveform.g}, {"b", &waveform.b}, {"luma", &waveform.luma}};
  for (const auto &[name, values] : channels) {
    if (!*values) continue;
    writer.key(name);
    writer.any(**values);
  }
  writer.key("total");
  writer.integer(waveform.total);
  writer.key("shadowClip");
  writer.integer(waveform.shadow_clip);
  writer.key("highlightClip");
  writer.integer(waveform.highlight_clip);
  writer.end_object();
  return writer.take();
}

Expected<Rgb, CallError> window_mean(const RgbF32Image &image, float x, float y, std::uint32_t radius) {
  if (image.width == 0 || image.height == 0) return empty_image();
  const auto centre = [](float relative, std::uint32_t length) {
    // Scaling by length - 1 puts 0 on the first pixel and 1 on the last.
    return static_cast<std::int64_t>(quantize_unit(relative, static_cast<float>(length - 1)));
  };
  const std::int64_t cx = centre(x, image.width), cy = centre(y, image.height);
  // Signed 64-bit arithmetic lets the window reach below 0 or past the far edge before it is cut,
  // without wrapping round.
  const std::int64_t r = radius;
  const auto x0 = static_cast<std::uint32_t>(std::max<std::int64_t>(cx - r, 0));
  const auto x1 = static_cast<std::uint32_t>(std::min<std::int64_t>(cx + r, image.width - 1));
  const auto y0 = static_cast<std::uint32_t>(std::max<std::int64_t>(cy - r, 0));
  const auto y1 = static_cast<std::uint32_t>(std::min<std::int64_t>(cy + r, image.height - 1));
  std::array<double, 3> sum{0, 0, 0};
  for (std::uint32_t row = y0; row <= y1; ++row) {
    const float *pixel = image.row(row) + std::size_t{x0} * 3;
    for (std::uint32_t column = x0; column <= x1; ++column, pixel += 3)
      for (std::size_t c = 0; c < 3; ++c) sum[c] += pixel[c];
  }
  // Both bounds are inclusive, and only pixels inside the image are counted. Radius 3 at a corner
  // averages 4 × 4 = 16 pixels instead of 49, so borders do not darken the mean.
  const double count = static_cast<double>(x1 - x0 + 1) * (y1 - y0 + 1);
  Rgb mean;
  for (std::size_t c = 0; c < 3; ++c) mean[c] = std::clamp(static_cast<float>(sum[c] / count), 0.0f, 1.0f);
  return mean;
}

// A grey sample has no differences and leaves the balance as it was, apart from the clamping. A
// sample of 0.5, 0.4, 0.4 moves kelvin by -0.1 × 9000 = -900 and tint by -0.05 × 180 = -9, so 5500
// and 0 become 4600 and -9 before clamping.
RawWbPick pick_raw_white_balance(const Rgb &sample, float kelvin, float tint) {
  const auto [r, g, b] = sample;
  const raw::RawWhiteBalance picked =
      raw::RawWhiteBalance::clamped((b - r) * 9000.0f + kelvin, (g - (b + r) * 0.5f) * 180.0f + tint);
  return {picked.kelvin, picked.tint};
}

// The same differences as for RAW photos with the recipe's smaller factors: 0.5, 0.4, 0.4 moves
// both temperature and tint by -0.5. The other entries are carried over into the copy before the
// final clamp.
Recipe pick_recipe_white_balance(const Rgb &sample, const Recipe &clamped_recipe) {
  const auto [r, g, b] = sample;
  const auto value = [&](std::string_view name) {
    const auto found = clamped_recipe.find(name);
    // A recipe without the entry counts as 0, so the shift starts from neutral.
    return found == clamped_recipe.end() ? 0.0f : found->second;
  };
  Recipe moved = clamped_recipe;
  moved["temperature"] = (b - r) * 5.0f + value("temperature");
  moved["tint"] = (g - (b + r) * 0.5f) * 10.0f + value("tint");
  return clamp_recipe(moved);
}

}  // namespace vornel::ffi
