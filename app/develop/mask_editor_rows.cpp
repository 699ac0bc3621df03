/*
 * Supplies the mask editor's sliders as constant tables. Adjustment rows name a recipe key, while
 * geometry and range rows carry a function that returns a reference to one number inside the mask
 * it is given, so the same row serves for reading and writing. The tables are built on first use
 * and handed out by reference, and hold no mask state themselves.
 */
#include "develop/mask_editor_rows.h"

namespace vornel::develop {

namespace {

using bridge::LocalMaskM;
using kit::ParamFormat;

// Serves positions and amounts measured from 0 to 1.
constexpr kit::ValueRange unit{0, 1};
// Centred on zero, so a slider in the middle stands for no change.
constexpr kit::ValueRange signedUnit{-1, 1};

}  // namespace

// The returned reference stays valid for the rest of the run, since the list is a local static.
// List order is display order. Labels are display text and may differ from the key, as "Sharpen"
// does from "sharpness"; changing a key changes which adjustment the row addresses.
const QList<MaskDeltaGroup> &maskDeltaGroups() {
  static const QList<MaskDeltaGroup> groups{
      {QStringLiteral("TONE"),
       {{QStringLiteral("Exposure"), QStringLiteral("exposure"), signedUnit},
        {QStringLiteral("Contrast"), QStringLiteral("contrast"), signedUnit},
        {QStringLiteral("Highlights"), QStringLiteral("highlights"), signedUnit},
        {QStringLiteral("Shadows"), QStringLiteral("shadows"), signedUnit},
        {QStringLiteral("Whites"), QStringLiteral("whites"), signedUnit},
        {QStringLiteral("Blacks"), QStringLiteral("blacks"), signedUnit}}},
      {QStringLiteral("COLOR"),
       {{QStringLiteral("Temperature"), QStringLiteral("temperature"), signedUnit},
        {QStringLiteral("Tint"), QStringLiteral("tint"), signedUnit},
        {QStringLiteral("Saturation"), QStringLiteral("saturation"), signedUnit},
        {QStringLiteral("Vibrance"), QStringLiteral("vibrance"), signedUnit}}},
      {QStringLiteral("DETAIL"),
       {{QStringLiteral("Texture"), QStringLiteral("texture"), signedUnit},
        {QStringLiteral("Clarity"), QStringLiteral("clarity"), signedUnit},
        {QStringLiteral("Dehaze"), QStringLiteral("dehaze"), signedUnit},
        // Sharpening cannot be taken away locally.
        {QStringLiteral("Sharpen"), QStringLiteral("sharpness"), unit}}},
  };
  return groups;
}

// The resets are those of a default mask, not of a newly added one.
const QList<MaskMemberRow> &radialGeometryRows() {
  // The lambdas capture nothing, so they convert to the plain function pointer MaskMember. Their
  // explicit double & return type is needed: without it they would return a copy and not convert.
  // At the defaults, centre 0.5 and radius 0.3 make the ellipse span 0.2 to 0.8 on both axes. The
  // 0.02 floor keeps the radius sliders off zero.
  static const QList<MaskMemberRow> rows{
      {QStringLiteral("Centre X"), [](LocalMaskM &m) -> double & { return m.radial.cx; }, unit, 0.5,
       ParamFormat::signedValue()},
      {QStringLiteral("Centre Y"), [](LocalMaskM &m) -> double & { return m.radial.cy; }, unit, 0.5,
       ParamFormat::signedValue()},
      {QStringLiteral("Radius X"),
       [](LocalMaskM &m) -> double & { return m.radial.rx; },
       {0.02, 1},
       0.3,
       ParamFormat::signedValue()},
      {QStringLiteral("Radius Y"),
       [](LocalMaskM &m) -> double & { return m.radial.ry; },
       {0.02, 1},
       0.3,
       ParamFormat::signedValue()},
      {QStringLiteral("Rotation"),
       [](LocalMaskM &m) -> double & { return m.radial.rot; },
       {-180, 180},
       0,
       ParamFormat::signedValue()},
      {QStringLiteral("Feather"), [](LocalMaskM &m) -> double & { return m.radial.feather; }, unit, 0.5,
       ParamFormat::signedValue()},
  };
  return rows;
}

const QList<MaskMemberRow> &linearGeometryRows() {
  // The defaults run from (0.5, 0.25) to (0.5, 0.75): x stays constant and the line covers the
  // middle half of the other axis. The two ends differ, which gives the gradient a direction.
  static const QList<MaskMemberRow> rows{
      {QStringLiteral("Start X"), [](LocalMaskM &m) -> double & { return m.linear.x1; }, unit, 0.5,
       ParamFormat::signedValue()},
      {QStringLiteral("Start Y"), [](LocalMaskM &m) -> double & { return m.linear.y1; }, unit, 0.25,
       ParamFormat::signedValue()},
      {QStringLiteral("End X"), [](LocalMaskM &m) -> double & { return m.linear.x2; }, unit, 0.5,
       ParamFormat::signedValue()},
      {QStringLiteral("End Y"), [](LocalMaskM &m) -> double & { return m.linear.y2; }, unit, 0.75,
       ParamFormat::signedValue()},
  };
  return rows;
}

const QList<MaskMemberRow> &luminanceRangeRows() {
  // The defaults 0 and 1 span the whole luminance scale. Smooth stops at 0.01, so the slider
  // cannot reach a width of zero.
  static const QList<MaskMemberRow> rows{
      {QStringLiteral("Luminance Low"), [](LocalMaskM &m) -> double & { return m.lumRange.lo; }, unit, 0,
       ParamFormat::decimal()},
      {QStringLiteral("Luminance High"), [](LocalMaskM &m) -> double & { return m.lumRange.hi; }, unit, 1,
       ParamFormat::decimal()},
      {QStringLiteral("Smooth"),
       [](LocalMaskM &m) -> double & { return m.lumRange.smooth; },
       {0.01, 0.5},
       0.25,
       ParamFormat::decimal()},
  };
  return rows;
}

const QList<MaskMemberRow> &colourRangeRows() {
  // Hue covers a full circle in degrees, so 0 and 360 name the same hue. Range is on a separate 0
  // to 1 scale, which is why the two rows use different formats.
  static const QList<MaskMemberRow> rows{
      {QStringLiteral("Hue"),
       [](LocalMaskM &m) -> double & { return m.colorRange.hue; },
       {0, 360},
       0,
       ParamFormat::degrees()},
      {QStringLiteral("Range"), [](LocalMaskM &m) -> double & { return m.colorRange.range; }, unit, 0.3,
       ParamFormat::decimal()},
  };
  return rows;
}

}  // namespace vornel::develop
