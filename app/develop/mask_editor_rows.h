#pragma once

// The mask editor's rows as tables: the adjustment groups (label, the recipe
// key the mask's delta adds to, range), the geometry and range sliders
// (label, the member of the mask, range, default and format) and the brush
// settings. The ranges are the editor's own, not the engine's contract.

#include "document/local_mask.h"
#include "kit/param_format.h"
#include "kit/slider_math.h"

#include <QList>
#include <QString>

namespace vornel::develop {

struct MaskDeltaRow {
  QString label;
  QString key;
  kit::ValueRange range;
};

struct MaskDeltaGroup {
  QString heading;
  QList<MaskDeltaRow> rows;
};

// A number inside the mask; the editor writes it through the session.
using MaskMember = double &(*)(bridge::LocalMaskM &);

struct MaskMemberRow {
  QString label;
  MaskMember member;
  kit::ValueRange range;
  double defaultValue;
  kit::ParamFormat format;
};

// Tone, colour and detail, in that order.
const QList<MaskDeltaGroup> &maskDeltaGroups();
// Radial masks get six geometry sliders; every other kind but brush gets
// the four of a linear mask.
const QList<MaskMemberRow> &radialGeometryRows();
const QList<MaskMemberRow> &linearGeometryRows();
// Luminance Low, Luminance High and Smooth.
const QList<MaskMemberRow> &luminanceRangeRows();
// Hue and Range, shown while the colour limit is on.
const QList<MaskMemberRow> &colourRangeRows();

// The brush settings are the session's, for the strokes painted next.
struct BrushSettingRow {
  QString label;
  kit::ValueRange range;
  double defaultValue;
};
inline const BrushSettingRow brushSizeRow{QStringLiteral("Size"), {0.02, 0.6}, 0.18};
inline const BrushSettingRow brushSoftnessRow{QStringLiteral("Softness"), {0, 1}, 0.5};

}  // namespace vornel::develop
