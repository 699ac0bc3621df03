/*
 * Converts local masks and their parts to and from JSON, and answers whether a brush has painted
 * anything and whether a mask's kind is known. The mask reader calls the part readers in turn, and
 * all of them require every member, so one missing or null value rejects the whole mask. Numbers
 * are taken as they stand, without a range check.
 */
#include "document/local_mask.h"

#include "document/json_support.h"
#include <algorithm>

namespace vornel::bridge {

// Coordinates lie in pts as x and y in turn, so two numbers make one point: a single dab {0.5,
// 0.5} counts, while an empty stroke or a brush holding only erasing strokes does not.
bool BrushMaskM::hasStrokes() const {
  return std::any_of(strokes.cbegin(), strokes.cend(),
                     [](const BrushStrokeM &stroke) { return stroke.pts.size() >= 2 && !stroke.erase; });
}

// The comparison is exact, so "Radial" is unknown. Reading a mask does not call this; whoever
// needs a renderable mask has to ask.
bool LocalMaskM::hasKnownKind() const { return kind == u"radial" || kind == u"linear" || kind == u"brush"; }

void to_json(Json &out, const RadialGeomM &geom) {
  out = Json{{"cx", geom.cx}, {"cy", geom.cy},   {"rx", geom.rx},
             {"ry", geom.ry}, {"rot", geom.rot}, {"feather", geom.feather}};
}

void from_json(const Json &in, RadialGeomM &geom) {
  geom.cx = readMember<double>(in, "cx");
  geom.cy = readMember<double>(in, "cy");
  geom.rx = readMember<double>(in, "rx");
  geom.ry = readMember<double>(in, "ry");
  geom.rot = readMember<double>(in, "rot");
  geom.feather = readMember<double>(in, "feather");
}

void to_json(Json &out, const LinearGeomM &geom) {
  out = Json{{"x1", geom.x1}, {"y1", geom.y1}, {"x2", geom.x2}, {"y2", geom.y2}};
}

void from_json(const Json &in, LinearGeomM &geom) {
  geom.x1 = readMember<double>(in, "x1");
  geom.y1 = readMember<double>(in, "y1");
  geom.x2 = readMember<double>(in, "x2");
  geom.y2 = readMember<double>(in, "y2");
}

void to_json(Json &out, const BrushStrokeM &stroke) {
  out = Json{{"pts", stroke.pts}, {"size", stroke.size}, {"soft", stroke.soft}, {"erase", stroke.erase}};
}

void from_json(const Json &in, BrushStrokeM &stroke) {
  // The flat list is read without checking that its length is even, so code that walks it in pairs
  // must not rely on that.
  stroke.pts = readMember<QList<double>>(in, "pts");
  stroke.size = readMember<double>(in, "size");
  stroke.soft = readMember<double>(in, "soft");
  stroke.erase = readMember<bool>(in, "erase");
}

void to_json(Json &out, const BrushMaskM &brush) { out = Json{{"strokes", brush.strokes}}; }

// An empty array is valid and gives a brush without strokes; a missing "strokes" key throws.
void from_json(const Json &in, BrushMaskM &brush) { brush.strokes = readMember<QList<BrushStrokeM>>(in, "strokes"); }

void to_json(Json &out, const LumRangeM &range) {
  out = Json{{"lo", range.lo}, {"hi", range.hi}, {"smooth", range.smooth}};
}

void from_json(const Json &in, LumRangeM &range) {
  range.lo = readMember<double>(in, "lo");
  range.hi = readMember<double>(in, "hi");
  range.smooth = readMember<double>(in, "smooth");
}

void to_json(Json &out, const ColorRangeM &range) {
  out = Json{{"on", range.on}, {"hue", range.hue}, {"range", range.range}};
}

void from_json(const Json &in, ColorRangeM &range) {
  range.on = readMember<bool>(in, "on");
  range.hue = readMember<double>(in, "hue");
  range.range = readMember<double>(in, "range");
}

// All three shapes are written whatever the kind, because the reader requires them all and the
// geometry of the unused ones would otherwise be lost.
void to_json(Json &out, const LocalMaskM &mask) {
  out =
      Json{{"kind", mask.kind},   {"inverted", mask.inverted}, {"radial", mask.radial},         {"linear", mask.linear},
           {"brush", mask.brush}, {"lumRange", mask.lumRange}, {"colorRange", mask.colorRange}, {"delta", mask.delta}};
}

void from_json(const Json &in, LocalMaskM &mask) {
  // Any string is accepted here, which lets a mask of an unknown kind survive loading and saving.
  mask.kind = readMember<QString>(in, "kind");
  mask.inverted = readMember<bool>(in, "inverted");
  mask.radial = readMember<RadialGeomM>(in, "radial");
  mask.linear = readMember<LinearGeomM>(in, "linear");
  mask.brush = readMember<BrushMaskM>(in, "brush");
  mask.lumRange = readMember<LumRangeM>(in, "lumRange");
  mask.colorRange = readMember<ColorRangeM>(in, "colorRange");
  // The keys are free and each value must be a number. A mask without offsets needs an empty
  // object, since a missing key throws.
  mask.delta = readMember<QMap<QString, double>>(in, "delta");
}

}  // namespace vornel::bridge
