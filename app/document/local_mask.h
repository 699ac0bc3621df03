#pragma once

#include "document/json_fwd.h"

#include <QList>
#include <QMap>
#include <QString>

namespace vornel::bridge {

// Positions and sizes are fractions of the image.

struct RadialGeomM {
  double cx = 0.5;
  double cy = 0.5;
  double rx = 0.3;
  double ry = 0.3;
  double rot = 0;  // degrees
  double feather = 0.5;

  bool operator==(const RadialGeomM &) const = default;
};

struct LinearGeomM {
  double x1 = 0.5;
  double y1 = 0.25;
  double x2 = 0.5;
  double y2 = 0.75;

  bool operator==(const LinearGeomM &) const = default;
};

struct BrushStrokeM {
  QList<double> pts{};  // x0, y0, x1, y1, … in painting order
  double size = 0.18;
  double soft = 0.5;
  bool erase = false;

  bool operator==(const BrushStrokeM &) const = default;
};

struct BrushMaskM {
  QList<BrushStrokeM> strokes{};

  // At least one painting (not erasing) stroke with a point; the engine skips
  // brush masks that fail the same test.
  bool hasStrokes() const;

  bool operator==(const BrushMaskM &) const = default;
};

struct LumRangeM {
  double lo = 0;
  double hi = 1;
  double smooth = 0.25;

  bool operator==(const LumRangeM &) const = default;
};

struct ColorRangeM {
  bool on = false;
  double hue = 0;  // degrees
  double range = 0.3;

  bool operator==(const ColorRangeM &) const = default;
};

// One local adjustment. All three shapes are carried; `kind` picks the one used.
struct LocalMaskM {
  QString kind = QStringLiteral("radial");
  bool inverted = false;
  RadialGeomM radial{};
  LinearGeomM linear{};
  BrushMaskM brush{};
  LumRangeM lumRange{};
  ColorRangeM colorRange{};
  QMap<QString, double> delta{};  // offsets added to the recipe inside the mask

  // "radial", "linear" or "brush": the kinds the engine accepts. Any other
  // kind is kept (so saving never loses it) but cannot be rendered.
  bool hasKnownKind() const;

  bool operator==(const LocalMaskM &) const = default;
};

void to_json(Json &out, const RadialGeomM &geom);
void from_json(const Json &in, RadialGeomM &geom);
void to_json(Json &out, const LinearGeomM &geom);
void from_json(const Json &in, LinearGeomM &geom);
void to_json(Json &out, const BrushStrokeM &stroke);
void from_json(const Json &in, BrushStrokeM &stroke);
void to_json(Json &out, const BrushMaskM &brush);
void from_json(const Json &in, BrushMaskM &brush);
void to_json(Json &out, const LumRangeM &range);
void from_json(const Json &in, LumRangeM &range);
void to_json(Json &out, const ColorRangeM &range);
void from_json(const Json &in, ColorRangeM &range);
void to_json(Json &out, const LocalMaskM &mask);
void from_json(const Json &in, LocalMaskM &mask);

}  // namespace vornel::bridge
