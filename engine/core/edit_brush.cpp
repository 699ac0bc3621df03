#include "core/edit_brush.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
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
std::vector<Point> dab_centres(const std::vector<Point>& path, float radius) {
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

void nearest_centres_along_row(const std::vector<Point>& centres, const std::vector<std::size_t>& by_x, float y,
                               float reach, RowEnvelope& out) {
  out.sites.clear();
  out.starts.clear();
  for (const std::size_t index : by_x) {
    const Point& c = centres[index];
    const double dy = static_cast<double>(y) - c.y;
    if (std::fabs(dy) > reach) continue;
    const double height = dy * dy + static_cast<double>(c.x) * c.x;
    double start = -std::numeric_limits<double>::infinity();
    bool hidden = false;
    while (!out.sites.empty()) {
      const Point& last = centres[out.sites.back()];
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
void stroke_row(const StrokeGeometry& g, std::int64_t y, std::int64_t x0, RowEnvelope& envelope, std::span<float> row) {
  std::fill(row.begin(), row.end(), 0.0f);
  nearest_centres_along_row(g.centres, g.by_x, static_cast<float>(y), g.radius, envelope);
  if (envelope.sites.empty()) return;
  std::size_t k = 0;
  for (std::size_t i = 0; i < row.size(); ++i) {
    const auto x = x0 + static_cast<std::int64_t>(i);
    while (k + 1 < envelope.sites.size() && envelope.starts[k + 1] <= static_cast<double>(x)) ++k;
    const Point& c = g.centres[envelope.sites[k]];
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

}  // namespace

void brush_coverage_into(const BrushMask& brush, std::uint32_t width, std::uint32_t height, std::span<float> raster) {
  if (width == 0 || height == 0) return;
  gpu::for_each_row_band(height, [&](std::uint32_t begin, std::uint32_t end) {
    std::fill(raster.begin() + std::ptrdiff_t{begin} * width, raster.begin() + std::ptrdiff_t{end} * width, 0.0f);
  });

  const float short_side = static_cast<float>(std::min(width, height));
  const float scale_x = static_cast<float>(std::max<std::uint32_t>(width - 1, 1));
  const float scale_y = static_cast<float>(std::max<std::uint32_t>(height - 1, 1));
  const auto last_x = static_cast<std::int64_t>(width) - 1;
  const auto last_y = static_cast<std::int64_t>(height) - 1;

  for (const BrushStroke& stroke : brush.strokes) {
    std::vector<Point> path;
    for (std::size_t i = 0; i + 1 < stroke.pts.size(); i += 2) {
      path.push_back({std::clamp(stroke.pts[i], 0.0f, 1.0f) * scale_x, std::clamp(stroke.pts[i + 1], 0.0f, 1.0f) * scale_y});
    }
    if (path.empty()) continue;

    StrokeGeometry g;
    g.radius = std::max(std::clamp(stroke.size, 0.02f, 0.6f) * short_side * 0.5f, 0.5f);
    const float soft = std::clamp(stroke.soft, 0.0f, 1.0f);
    g.centres = dab_centres(path, g.radius);
    g.by_x.resize(g.centres.size());
    std::iota(g.by_x.begin(), g.by_x.end(), std::size_t{0});
    std::sort(g.by_x.begin(), g.by_x.end(),
              [&](std::size_t a, std::size_t b) { return g.centres[a].x < g.centres[b].x; });
    g.inner = (1 - soft) * g.radius;
    g.fade = g.radius - g.inner;
    g.hard = std::fabs(g.inner - g.radius) < 1e-6f;

    float min_x = g.centres[0].x, max_x = g.centres[0].x, min_y = g.centres[0].y, max_y = g.centres[0].y;
    for (const Point& c : g.centres) {
      min_x = std::min(min_x, c.x);
      max_x = std::max(max_x, c.x);
      min_y = std::min(min_y, c.y);
      max_y = std::max(max_y, c.y);
    }
    const auto x0 = std::max<std::int64_t>(static_cast<std::int64_t>(std::floor(min_x - g.radius)), 0);
    const auto y0 = std::max<std::int64_t>(static_cast<std::int64_t>(std::floor(min_y - g.radius)), 0);
    const auto x1 = std::min<std::int64_t>(static_cast<std::int64_t>(std::ceil(max_x + g.radius)), last_x);
    const auto y1 = std::min<std::int64_t>(static_cast<std::int64_t>(std::ceil(max_y + g.radius)), last_y);
    if (x1 < x0 || y1 < y0) continue;

    // Rows are independent: each band finds its rows' nearest centres and
    // composites them over what the strokes before left.
    const auto box_width = static_cast<std::size_t>(x1 - x0 + 1);
    gpu::for_each_row_band(static_cast<std::uint32_t>(y1 - y0 + 1), [&](std::uint32_t begin, std::uint32_t end) {
      RowEnvelope envelope;
      std::vector<float> row(box_width);
      for (std::uint32_t band_row = begin; band_row < end; ++band_row) {
        const std::int64_t y = y0 + band_row;
        stroke_row(g, y, x0, envelope, row);
        float* target = raster.data() + static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x0);
        for (std::size_t x = 0; x < box_width; ++x) {
          const float a = row[x];
          if (a <= 0) continue;
          target[x] = stroke.erase ? (1 - a) * target[x] : target[x] + a * (1 - target[x]);
        }
      }
    });
  }
}

std::vector<float> brush_coverage(const BrushMask& brush, std::uint32_t width, std::uint32_t height) {
  std::vector<float> raster(std::size_t{width} * height);
  brush_coverage_into(brush, width, height, raster);
  return raster;
}

}  // namespace vornel::edit
