/*
 * Derives answers and copies from an edit document without changing it: the state for the render,
 * whether anything was edited, whether readback is needed, and a copy with non-finite numbers
 * replaced or dropped. hasEdits() builds on hasEditState() and then goes through the remaining
 * settings. The tests read stored values as they stand, and a NaN does not act alike in all of
 * them: it makes a crop count as edited, but a recipe value count as unchanged.
 */
#include "document/edit_doc.h"

#include "document/finite.h"
#include "document/render_log.h"

#include <cmath>

namespace vornel::bridge {

namespace {

constexpr double kNear = 1e-6;

// Strictly beyond the nearness threshold; a NaN never counts.
bool differs(double value, double reference) { return std::fabs(value - reference) > kNear; }

}  // namespace

EditStateM EditDoc::editState() const {
  // Masks start out empty and are added one at a time below, so that one of unknown kind is
  // skipped without losing the others.
  EditStateM state{curves, lut, {}, spots};
  state.masks.reserve(masks.size());
  for (qsizetype i = 0; i < masks.size(); ++i) {
    if (masks[i].hasKnownKind()) {
      state.masks.append(masks[i]);
    } else {
      qCWarning(renderLog) << "mask" << i << "has the unknown kind" << masks[i].kind << "and is left out of the render";
    }
  }
  return state;
}

bool EditDoc::hasEditState() const {
  // Counts masks of unknown kind too: the render leaves them out, but they are still part of the
  // user's edits.
  return !curves.isIdentity() || lut.has_value() || !masks.isEmpty() || !spots.isEmpty();
}

bool EditDoc::hasEdits(const Recipe &defaultRecipe) const {
  if (hasEditState() || !crop.isIdentity() || stamp.on || lensCorrection) return true;
  if (differs(manualDistortion, 0)) return true;
  // Under As Shot, a kelvin or tint stored beside the mode does not count as an edit.
  if (rawWhiteBalance && rawWhiteBalance->mode != RawWhiteBalanceMode::AsShot) return true;
  if (!selectedPreset.isEmpty() && selectedPreset != noPresetName) return true;
  // Only keys present in the recipe are compared, and one without a default is measured against 0.
  // A default whose key the recipe lacks is therefore no edit.
  for (auto it = recipe.cbegin(); it != recipe.cend(); ++it)
    if (differs(it.value(), defaultRecipe.value(it.key(), 0))) return true;
  return false;
}

bool EditDoc::requiresReadback(bool suppress, bool compareMode) const {
  // Comes before the `suppress` test, so masks in compare mode ask for readback even when
  // `suppress` is set.
  if (!masks.isEmpty() && compareMode) return true;
  // Here only a net quarter turn matters; the crop rectangle, its angle and the stamp are ignored.
  if (suppress) return (crop.rotateQuarters & 3) != 0;
  return !crop.isIdentity() || stamp.on;
}

namespace {

// Points are (x, y) pairs; a pair with a non-finite coordinate is dropped.
QList<CurvePointM> finitePoints(const QList<CurvePointM> &points) {
  QList<CurvePointM> out;
  for (const CurvePointM &point : points)
    if (std::isfinite(point.x) && std::isfinite(point.y)) out.append(point);
  return out;
}

QList<double> finitePairs(const QList<double> &flat) {
  QList<double> out;
  // A pair is dropped whole so that later x and y stay matched, and an odd last number is left
  // out: 1, 2, NaN, 4, 5, 6, 7 gives 1, 2, 5, 6.
  for (qsizetype i = 0; i + 1 < flat.size(); i += 2) {
    if (std::isfinite(flat[i]) && std::isfinite(flat[i + 1])) {
      out.append(flat[i]);
      out.append(flat[i + 1]);
    }
  }
  return out;
}

LocalMaskM finiteMask(const LocalMaskM &mask) {
  const LocalMaskM d;
  // Starting from a full copy carries over the members that are not rebuilt below, such as the
  // kind.
  LocalMaskM out = mask;
  // Braced values are assigned by position, so their order must follow the member order of the
  // struct; the same holds for the other braced lists below.
  out.radial = {finiteOr(mask.radial.cx, d.radial.cx),   finiteOr(mask.radial.cy, d.radial.cy),
                finiteOr(mask.radial.rx, d.radial.rx),   finiteOr(mask.radial.ry, d.radial.ry),
                finiteOr(mask.radial.rot, d.radial.rot), finiteOr(mask.radial.feather, d.radial.feather)};
  out.linear = {finiteOr(mask.linear.x1, d.linear.x1), finiteOr(mask.linear.y1, d.linear.y1),
                finiteOr(mask.linear.x2, d.linear.x2), finiteOr(mask.linear.y2, d.linear.y2)};
  const BrushStrokeM stroke;
  for (BrushStrokeM &s : out.brush.strokes) {
    s.pts = finitePairs(s.pts);
    s.size = finiteOr(s.size, stroke.size);
    s.soft = finiteOr(s.soft, stroke.soft);
  }
  out.lumRange = {finiteOr(mask.lumRange.lo, d.lumRange.lo), finiteOr(mask.lumRange.hi, d.lumRange.hi),
                  finiteOr(mask.lumRange.smooth, d.lumRange.smooth)};
  out.colorRange.hue = finiteOr(mask.colorRange.hue, d.colorRange.hue);
  out.colorRange.range = finiteOr(mask.colorRange.range, d.colorRange.range);
  for (double &value : out.delta) value = finiteOr(value, 0);
  return out;
}

SpotHealM finiteSpot(const SpotHealM &spot) {
  const SpotHealM d;
  return {finiteOr(spot.dx, d.dx), finiteOr(spot.dy, d.dy),         finiteOr(spot.sx, d.sx),
          finiteOr(spot.sy, d.sy), finiteOr(spot.radius, d.radius), finiteOr(spot.feather, d.feather)};
}

}  // namespace

EditDoc EditDoc::sanitized(const Recipe &defaultRecipe) const {
  EditDoc out = *this;
  // The inner finiteOr covers a default that is itself not finite, leaving 0 as the last resort.
  for (auto it = out.recipe.begin(); it != out.recipe.end(); ++it)
    it.value() = finiteOr(it.value(), finiteOr(defaultRecipe.value(it.key(), 0), 0));
  // A curve whose points are all non-finite comes out empty, not as the end points, and so still
  // counts as edited.
  for (const CurveChannel channel : allCurveChannels) out.curves[channel] = finitePoints(curves[channel]);
  if (out.lut) out.lut->amount = finiteOr(out.lut->amount, 1);
  for (LocalMaskM &mask : out.masks) mask = finiteMask(mask);
  for (SpotHealM &spot : out.spots) spot = finiteSpot(spot);
  const CropM identity;
  // Unlike clamped(), this keeps finite values that are out of range: an x of 1.5 stays 1.5. The
  // quarter turns are an integer and need no test.
  out.crop = {finiteOr(crop.x, identity.x),         finiteOr(crop.y, identity.y),
              finiteOr(crop.w, identity.w),         finiteOr(crop.h, identity.h),
              finiteOr(crop.angle, identity.angle), crop.rotateQuarters,
              finiteOr(crop.horizontal, 0),         finiteOr(crop.vertical, 0)};
  // An absent white balance stays absent, and the mode of a present one is kept even when its
  // numbers are replaced.
  if (out.rawWhiteBalance) {
    const RawWhiteBalanceM neutral;
    out.rawWhiteBalance->kelvin = finiteOr(out.rawWhiteBalance->kelvin, neutral.kelvin);
    out.rawWhiteBalance->tint = finiteOr(out.rawWhiteBalance->tint, neutral.tint);
  }
  out.manualDistortion = finiteOr(manualDistortion, 0);
  return out;
}

}  // namespace vornel::bridge
