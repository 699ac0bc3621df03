#pragma once

// The non-slider edit state that render-type requests carry under
// "editState": tone curves, a creative LUT, local masks and spot heals, as
// the engine reads them. Absent keys take the defaults written below.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/recipe_map.h"

namespace vornel::edit {

// One control point of a curve, both axes in 0..1.
struct CurvePoint {
  float x = 0;
  float y = 0;
};

// The master and per-channel tone curves; points are held as given.
struct Curves {
  std::vector<CurvePoint> rgb{{0, 0}, {1, 1}};
  std::vector<CurvePoint> r{{0, 0}, {1, 1}};
  std::vector<CurvePoint> g{{0, 0}, {1, 1}};
  std::vector<CurvePoint> b{{0, 0}, {1, 1}};

  // Each curve is exactly (0, 0) then (1, 1), within 1e-6.
  bool is_identity() const;
};

// A creative 3D LUT, inline (size and data) or by the id of the session's
// LUT cache entry. `data` is the atlas that parse_cube_lut builds: N rows of
// N² RGBA8 texels, the point (r, g, b) at row g, column b·N + r.
struct CreativeLut {
  std::optional<std::string> lut_id;
  std::uint32_t size = 0;
  std::vector<std::uint8_t> data;
  float amount = 1.0f;
};

enum class MaskKind { Radial, Linear, Brush };
constexpr std::array<std::string_view, 3> json_variants(MaskKind *) { return {"radial", "linear", "brush"}; }

// An ellipse in normalised image coordinates; rot in degrees, feather as a
// fraction of the radius.
struct RadialGeom {
  float cx = 0.5f;
  float cy = 0.5f;
  float rx = 0.3f;
  float ry = 0.3f;
  float rot = 0;
  float feather = 0.5f;
};

// A graduated mask from the line through (x1, y1) to the line through (x2, y2).
struct LinearGeom {
  float x1 = 0.5f;
  float y1 = 0.25f;
  float x2 = 0.5f;
  float y2 = 0.75f;
};

struct BrushStroke {
  std::vector<float> pts;  // x, y pairs in drawing order
  float size = 0.18f;      // diameter as a fraction of the short edge
  float soft = 0.5f;
  bool erase = false;
  bool operator==(const BrushStroke &) const = default;
};

struct BrushMask {
  std::vector<BrushStroke> strokes;
  bool operator==(const BrushMask &) const = default;
};

struct LumRange {
  float lo = 0;
  float hi = 1;
  float smooth = 0.25f;
};

struct ColorRange {
  bool on = false;
  float hue = 0;       // degrees
  float range = 0.3f;  // fraction of 180 degrees
};

// One local adjustment. All three geometries are kept; the kind picks one.
struct LocalMask {
  MaskKind kind = MaskKind::Radial;
  bool inverted = false;
  RadialGeom radial;
  LinearGeom linear;
  BrushMask brush;
  LumRange lum_range;
  ColorRange color_range;
  Recipe delta;  // parameter name to the change applied inside the mask
};

// Copies the disc around (sx, sy) onto the disc around (dx, dy).
struct SpotHeal {
  float dx = 0;
  float dy = 0;
  float sx = 0;
  float sy = 0;
  float radius = 0.03f;  // fraction of the short edge
  float feather = 0.5f;
};

struct NativeEditState {
  Curves curves;
  std::optional<CreativeLut> lut;
  std::vector<LocalMask> masks;
  std::vector<SpotHeal> spots;
};

// Key lists for the JSON reader (json/reader.h), in their fixed order.

template <class F>
void json_fields(F &f, CurvePoint &p) {
  f.record("CurvePoint");
  f.field("x", p.x);
  f.field("y", p.y);
}

template <class F>
void json_fields(F &f, Curves &c) {
  f.record("Curves");
  f.field("rgb", c.rgb);
  f.field("r", c.r);
  f.field("g", c.g);
  f.field("b", c.b);
}

template <class F>
void json_fields(F &f, CreativeLut &l) {
  f.record("CreativeLut");
  f.defaulted("lutId", l.lut_id);
  f.defaulted("size", l.size);
  f.defaulted("data", l.data);
  f.defaulted("amount", l.amount);
}

template <class F>
void json_fields(F &f, RadialGeom &g) {
  f.record("RadialGeom");
  f.field("cx", g.cx);
  f.field("cy", g.cy);
  f.field("rx", g.rx);
  f.field("ry", g.ry);
  f.field("rot", g.rot);
  f.field("feather", g.feather);
}

template <class F>
void json_fields(F &f, LinearGeom &g) {
  f.record("LinearGeom");
  f.field("x1", g.x1);
  f.field("y1", g.y1);
  f.field("x2", g.x2);
  f.field("y2", g.y2);
}

template <class F>
void json_fields(F &f, BrushStroke &s) {
  f.record("BrushStroke");
  f.defaulted("pts", s.pts);
  f.defaulted("size", s.size);
  f.defaulted("soft", s.soft);
  f.defaulted("erase", s.erase);
}

template <class F>
void json_fields(F &f, BrushMask &m) {
  f.record("BrushMask");
  f.defaulted("strokes", m.strokes);
}

template <class F>
void json_fields(F &f, LumRange &r) {
  f.record("LumRange");
  f.field("lo", r.lo);
  f.field("hi", r.hi);
  f.field("smooth", r.smooth);
}

template <class F>
void json_fields(F &f, ColorRange &r) {
  f.record("ColorRange");
  f.field("on", r.on);
  f.field("hue", r.hue);
  f.field("range", r.range);
}

template <class F>
void json_fields(F &f, LocalMask &m) {
  f.record("LocalMask");
  f.field("kind", m.kind);
  f.defaulted("inverted", m.inverted);
  f.defaulted("radial", m.radial);
  f.defaulted("linear", m.linear);
  f.defaulted("brush", m.brush);
  f.defaulted("lumRange", m.lum_range);
  f.defaulted("colorRange", m.color_range);
  f.defaulted("delta", m.delta);
}

template <class F>
void json_fields(F &f, SpotHeal &s) {
  f.record("SpotHeal");
  f.defaulted("dx", s.dx);
  f.defaulted("dy", s.dy);
  f.defaulted("sx", s.sx);
  f.defaulted("sy", s.sy);
  f.defaulted("radius", s.radius);
  f.defaulted("feather", s.feather);
}

template <class F>
void json_fields(F &f, NativeEditState &s) {
  f.record("NativeEditState");
  f.defaulted("curves", s.curves);
  f.defaulted("lut", s.lut);
  f.defaulted("masks", s.masks);
  f.defaulted("spots", s.spots);
}

}  // namespace vornel::edit
