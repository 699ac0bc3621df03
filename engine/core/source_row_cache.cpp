#include "core/source_row_cache.h"

#include <algorithm>
#include <array>
#include <span>
#include <stdexcept>

namespace vornel::grade {

void SourceRowCache::reset(std::uint32_t width, std::size_t slots) {
  width_ = width;
  tags_.assign(slots, Tag{});
  texels_.resize(slots * 3 * std::size_t{width});
}

SourceRowCache::Slot SourceRowCache::find(std::int64_t row) {
  ++reads_;
  std::size_t victim = tags_.size();
  for (std::size_t i = 0; i < tags_.size(); ++i) {
    Tag &tag = tags_[i];
    if (tag.row == row) {
      tag.output_row = output_row_;
      tag.last_read = reads_;
      return slot(i, false);
    }
    if (tag.output_row != output_row_ && (victim == tags_.size() || tag.last_read < tags_[victim].last_read)) {
      victim = i;
    }
  }
  if (victim == tags_.size()) throw std::logic_error("an output row reads more source rows than the cache holds");
  tags_[victim] = Tag{row, output_row_, reads_};
  return slot(victim, true);
}

SourceRowCache::Slot SourceRowCache::slot(std::size_t index, bool empty) {
  float *first = texels_.data() + index * 3 * std::size_t{width_};
  return {{first, first + width_, first + 2 * std::size_t{width_}}, empty};
}

namespace {

// The rows, relative to the output row, that taps at fixed offsets read: a
// tap's own row, and the next one when it blends vertically.
struct TapRows {
  std::vector<std::int32_t> offsets;

  void include(std::span<const TapOffset> taps) {
    for (const TapOffset &tap : taps) {
      offsets.push_back(tap.dy);
      if (tap.fy != 0.0f) offsets.push_back(tap.dy + 1);
    }
  }

  std::size_t count() {
    std::sort(offsets.begin(), offsets.end());
    return static_cast<std::size_t>(std::unique(offsets.begin(), offsets.end()) - offsets.begin());
  }
};

// The aberration's red and blue rows move with the pixel's distance from
// the centre; each blends two rows.
constexpr std::size_t kAberrationRows = 4;

}  // namespace

std::size_t rows_per_graded_row(const GradeSetup &setup) {
  TapRows rows;
  rows.include(std::array{TapOffset{}});  // the pixel's own texel
  if (setup.luminance_nr) rows.include(setup.luminance_nr_taps);
  if (setup.color_nr) rows.include(setup.color_nr_taps);
  if (setup.sharpen) rows.include(setup.sharpen_taps);
  if (setup.texture) rows.include(setup.texture_taps);
  if (setup.clarity) rows.include(setup.clarity_taps);
  return rows.count() + (setup.aberration ? kAberrationRows : 0);
}

std::size_t rows_per_glow_row(const GradeSetup &setup) {
  TapRows rows;
  rows.include(setup.halation_taps);
  return rows.count();
}

}  // namespace vornel::grade
