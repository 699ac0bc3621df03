#include "core/edit_brush.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <span>
#include <vector>

#include "gpu/parallel.h"

namespace vornel::edit {

namespace {

struct Point {
  float x = 0;
  float y = 0;
};

// Dab centres along the stroke in pixels: half a radius apart (at least one
// pixel), so stamping stays proportional to length over radius.
std::vector<Point> dab_centres(const std::vector<Point> &path, float radius) {
  if (path.size() == 1) return path;
  const float spacing = std::max(radius * 0.5f, 1.0f);
  std::vector<Point> centres;
  for (std::size_t k = 0; k + 1 < path.size(); ++k) {
    const Point d{path[k + 1].x - path[k].x, path[k + 1].y - path[k].y};
    const float length = std::hypot(d.x, d.y);
    const int steps = std::max(static_cast<int>(std::ceil(std::max(length, 1e-4f) / spacing)), 1);
    for (int j = 0; j < steps; ++j) {
      const float f = static_cast<float>(j) / static_cast<float>(steps);
      centres.push_back({path[k].x + d.x * f, path[k].y + d.y * f});
    }
  }
  centres.push_back(path.back());
  return centres;
}

// The centres nearest along one row: sites[k] is nearest from starts[k] up
// to starts[k + 1]. Only centres within `reach` of the row take part, as no
// other reaches it.
struct RowEnvelope {
  std::vector<std::size_t> sites;
  std::vector<double> starts;
};

void nearest_centres_along_row(const std::vector<Point> &centres, const std::vector<std::size_t> &by_x, float y,
                               float reach, RowEnvelope &out) {
  out.sites.clear();
  out.starts.clear();
  for (const std::size_t index : by_x) {
    const Point &c = centres[index];
    const double dy = static_cast<double>(y) - c.y;
    if (std::fabs(dy) > reach) continue;
    const double height = dy * dy + static_cast<double>(c.x) * c.x;
    double start = -std::numeric_limits<double>::infinity();
    bool hidden = false;
    while (!out.sites.empty()) {
      const Point &last = centres[out.sites.back()];
      const double last_dy = static_cast<double>(y) - last.y;
      const double last_height = last_dy * last_dy + static_cast<double>(last.x) * last.x;
      if (c.x == last.x) {
        // Same column: the nearer row wins everywhere.
        if (dy * dy >= last_dy * last_dy) {
          hidden = true;
          break;
        }
        out.sites.pop_back();
        out.starts.pop_back();
        continue;
      }
      const double crossing = (height - last_height) / (2.0 * (static_cast<double>(c.x) - last.x));
      if (crossing > out.starts.back()) {
        start = crossing;
        break;
      }
      out.sites.pop_back();
      out.starts.pop_back();
    }
    if (hidden) continue;
    out.sites.push_back(index);
    out.starts.push_back(out.sites.size() == 1 ? -std::numeric_limits<double>::infinity() : start);
  }
}

// A stroke in pixels: its dab centres (and their order by x) and its falloff.
struct StrokeGeometry {
  std::vector<Point> centres;
  std::vector<std::size_t> by_x;
  float radius = 0;
  float inner = 0;
  float fade = 0;
  bool hard = false;
};

// One row of a stroke's coverage over the columns [x0, x0 + row.size()). A
// dab's weight falls with the distance from its centre and dabs of a stroke
// combine by maximum, so a pixel takes the weight of its nearest centre. Row
// by row, the nearest centre comes from the lower envelope of the parabolas
// (x - cx)^2 + (y - cy)^2: the cost grows with the centres and the box, not
// with centres times the brush's area.
void stroke_row(const StrokeGeometry &g, std::int64_t y, std::int64_t x0, RowEnvelope &envelope, std::span<float> row) {
  std::fill(row.begin(), row.end(), 0.0f);
  nearest_centres_along_row(g.centres, g.by_x, static_cast<float>(y), g.radius, envelope);
  if (envelope.sites.empty()) return;
  std::size_t k = 0;
  for (std::size_t i = 0; i < row.size(); ++i) {
    const auto x = x0 + static_cast<std::int64_t>(i);
    while (k + 1 < envelope.sites.size() && envelope.starts[k + 1] <= static_cast<double>(x)) ++k;
    const Point &c = g.centres[envelope.sites[k]];
    const float distance = std::hypot(static_cast<float>(x) - c.x, static_cast<float>(y) - c.y);
    if (g.hard) {
      if (distance < g.inner) row[i] = 1.0f;
      continue;
    }
    const float t = std::clamp((distance - g.inner) / g.fade, 0.0f, 1.0f);
    const float w = 1 - t * t * (3 - 2 * t);
    if (w > 0) row[i] = w;
  }
}

// A stroke's points in pixels, clamped to the image.
std::vector<Point> stroke_path(const BrushStroke &stroke, std::size_t first_point, float scale_x, float scale_y) {
  std::vector<Point> path;
  for (std::size_t i = first_point * 2; i + 1 < stroke.pts.size(); i += 2) {
    path.push_back(
        {std::clamp(stroke.pts[i], 0.0f, 1.0f) * scale_x, std::clamp(stroke.pts[i + 1], 0.0f, 1.0f) * scale_y});
  }
  return path;
}

float stroke_radius(const BrushStroke &stroke, float short_side) {
  return std::max(std::clamp(stroke.size, 0.02f, 0.6f) * short_side * 0.5f, 0.5f);
}

struct Frame {
  float short_side, scale_x, scale_y;
  std::int64_t last_x, last_y;
};

Frame frame_of(std::uint32_t width, std::uint32_t height) {
  return {static_cast<float>(std::min(width, height)), static_cast<float>(std::max<std::uint32_t>(width - 1, 1)),
          static_cast<float>(std::max<std::uint32_t>(height - 1, 1)), static_cast<std::int64_t>(width) - 1,
          static_cast<std::int64_t>(height) - 1};
}

// The pixels within `radius` of the points, within the image.
PixelBox reach_of(std::span<const Point> points, float radius, const Frame &f) {
  float min_x = points[0].x, max_x = points[0].x, min_y = points[0].y, max_y = points[0].y;
  for (const Point &c : points) {
    min_x = std::min(min_x, c.x);
    max_x = std::max(max_x, c.x);
    min_y = std::min(min_y, c.y);
    max_y = std::max(max_y, c.y);
  }
  const auto x0 = std::max<std::int64_t>(static_cast<std::int64_t>(std::floor(min_x - radius)), 0);
  const auto y0 = std::max<std::int64_t>(static_cast<std::int64_t>(std::floor(min_y - radius)), 0);
  const auto x1 = std::min<std::int64_t>(static_cast<std::int64_t>(std::ceil(max_x + radius)), f.last_x);
  const auto y1 = std::min<std::int64_t>(static_cast<std::int64_t>(std::ceil(max_y + radius)), f.last_y);
  if (x1 < x0 || y1 < y0) return {};
  return {static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0), static_cast<std::uint32_t>(x1 + 1),
          static_cast<std::uint32_t>(y1 + 1)};
}

PixelBox intersection(const PixelBox &a, const PixelBox &b) {
  const PixelBox both{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
  return both.empty() ? PixelBox{} : both;
}

PixelBox bounding(const PixelBox &a, const PixelBox &b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

void paint_stroke(const BrushStroke &stroke, const Frame &f, const PixelBox &clip, std::uint32_t width,
                  std::span<float> raster) {
  const std::vector<Point> path = stroke_path(stroke, 0, f.scale_x, f.scale_y);
  if (path.empty()) return;

  StrokeGeometry g;
  g.radius = stroke_radius(stroke, f.short_side);
  const float soft = std::clamp(stroke.soft, 0.0f, 1.0f);
  const std::vector<Point> centres = dab_centres(path, g.radius);
  const PixelBox box = intersection(reach_of(centres, g.radius, f), clip);
  if (box.empty()) return;
  // Only centres within reach of the box can be nearest to one of its
  // pixels with any weight, so a small box costs little however long the
  // stroke has grown.
  const float reach = g.radius + 1;
  for (const Point &c : centres) {
    if (c.x >= static_cast<float>(box.x0) - reach && c.x <= static_cast<float>(box.x1) + reach &&
        c.y >= static_cast<float>(box.y0) - reach && c.y <= static_cast<float>(box.y1) + reach) {
      g.centres.push_back(c);
    }
  }
  if (g.centres.empty()) return;
  g.by_x.resize(g.centres.size());
  std::iota(g.by_x.begin(), g.by_x.end(), std::size_t{0});
  std::sort(g.by_x.begin(), g.by_x.end(),
            [&](std::size_t a, std::size_t b) { return g.centres[a].x < g.centres[b].x; });
  g.inner = (1 - soft) * g.radius;
  g.fade = g.radius - g.inner;
  g.hard = std::fabs(g.inner - g.radius) < 1e-6f;

  // Rows are independent: each band finds its rows' nearest centres and
  // composites them over what the strokes before left.
  const std::size_t box_width = box.x1 - box.x0;
  gpu::for_each_row_band(box.y1 - box.y0, [&](std::uint32_t begin, std::uint32_t end) {
    RowEnvelope envelope;
    std::vector<float> row(box_width);
    for (std::uint32_t band_row = begin; band_row < end; ++band_row) {
      const std::uint32_t y = box.y0 + band_row;
      stroke_row(g, y, box.x0, envelope, row);
      float *target = raster.data() + std::size_t{y} * width + box.x0;
      for (std::size_t x = 0; x < box_width; ++x) {
        const float a = row[x];
        if (a <= 0) continue;
        target[x] = stroke.erase ? (1 - a) * target[x] : target[x] + a * (1 - target[x]);
      }
    }
  });
}

}  // namespace

bool PixelBox::empty() const { return x1 <= x0 || y1 <= y0; }

void brush_coverage_into(const BrushMask &brush, std::uint32_t width, std::uint32_t height, std::span<float> raster) {
  brush_coverage_into(brush, width, height, raster, PixelBox{0, 0, width, height});
}

void brush_coverage_into(const BrushMask &brush, std::uint32_t width, std::uint32_t height, std::span<float> raster,
                         const PixelBox &box) {
  const PixelBox clip = intersection(box, PixelBox{0, 0, width, height});
  if (clip.empty()) return;
  gpu::for_each_row_band(clip.y1 - clip.y0, [&](std::uint32_t begin, std::uint32_t end) {
    for (std::uint32_t y = clip.y0 + begin; y < clip.y0 + end; ++y) {
      float *row = raster.data() + std::size_t{y} * width;
      std::fill(row + clip.x0, row + clip.x1, 0.0f);
    }
  });
  const Frame f = frame_of(width, height);
  for (const BrushStroke &stroke : brush.strokes) paint_stroke(stroke, f, clip, width, raster);
}

std::optional<PixelBox> brush_growth(const BrushMask &painted, const BrushMask &next, std::uint32_t width,
                                     std::uint32_t height) {
  if (painted.strokes.empty()) return PixelBox{0, 0, width, height};
  if (next.strokes.size() < painted.strokes.size()) return std::nullopt;
  const std::size_t last = painted.strokes.size() - 1;
  for (std::size_t i = 0; i < last; ++i)
    if (!(painted.strokes[i] == next.strokes[i])) return std::nullopt;
  const BrushStroke &before = painted.strokes[last];
  const BrushStroke &after = next.strokes[last];
  if (before.size != after.size || before.soft != after.soft || before.erase != after.erase ||
      before.pts.size() % 2 != 0 || after.pts.size() < before.pts.size() ||
      !std::equal(before.pts.begin(), before.pts.end(), after.pts.begin())) {
    return std::nullopt;
  }
  if (width == 0 || height == 0) return PixelBox{};

  // Dabs already stamped stay where they were: what changes is within reach
  // of the path from the stroke's old end on, and of every stroke after it.
  const Frame f = frame_of(width, height);
  PixelBox grown;
  const std::size_t old_points = before.pts.size() / 2;
  if (after.pts.size() / 2 > old_points) {
    const std::vector<Point> tail = stroke_path(after, old_points == 0 ? 0 : old_points - 1, f.scale_x, f.scale_y);
    if (!tail.empty()) grown = reach_of(tail, stroke_radius(after, f.short_side) + 1, f);
  }
  for (std::size_t i = painted.strokes.size(); i < next.strokes.size(); ++i) {
    const std::vector<Point> path = stroke_path(next.strokes[i], 0, f.scale_x, f.scale_y);
    if (!path.empty()) grown = bounding(grown, reach_of(path, stroke_radius(next.strokes[i], f.short_side) + 1, f));
  }
  return grown;
}

std::vector<float> brush_coverage(const BrushMask &brush, std::uint32_t width, std::uint32_t height) {
  std::vector<float> raster(std::size_t{width} * height);
  brush_coverage_into(brush, width, height, raster);
  return raster;
}

}  // namespace vornel::edit
