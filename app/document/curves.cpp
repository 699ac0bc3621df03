/*
 * Holds the shared default curves, picks a curve by channel and carries curves through JSON. Both
 * index operators share one switch, so a new channel has to be added there and in the text lookup.
 */
#include "document/curves.h"

#include "document/json_support.h"
namespace vornel::bridge {

// Has to stay above identity: statics in one source file are initialised in order, and identity
// copies these points.
const QList<CurvePointM> CurvesM::endpoints{{0, 0}, {1, 1}};
const CurvesM CurvesM::identity{endpoints, endpoints, endpoints, endpoints};

QString curveChannelText(CurveChannel channel) {
  switch (channel) {
    case CurveChannel::Rgb: return QStringLiteral("RGB");
    case CurveChannel::R: return QStringLiteral("R");
    case CurveChannel::G: return QStringLiteral("G");
    case CurveChannel::B: return QStringLiteral("B");
  }
  // Reached only by a value outside the enum, which gets a null string.
  return {};
}

QList<CurvePointM> &CurvesM::operator[](CurveChannel channel) {
  switch (channel) {
    case CurveChannel::R: return r;
    case CurveChannel::G: return g;
    case CurveChannel::B: return b;
    case CurveChannel::Rgb: break;
  }
  // Rgb and values outside the enum end here, so there is a list to refer to in every case.
  return rgb;
}

const QList<CurvePointM> &CurvesM::operator[](CurveChannel channel) const {
  // The cast only reuses the switch above; nothing is modified, and the result goes out as const.
  return const_cast<CurvesM &>(*this)[channel];
}

// The comparison is exact: an added point at (0.5, 0.5), though on the diagonal, already makes the
// curve an edit.
bool CurvesM::isIdentity() const { return rgb == endpoints && r == endpoints && g == endpoints && b == endpoints; }

void to_json(Json &out, const CurvePointM &point) { out = Json{{"x", point.x}, {"y", point.y}}; }

void from_json(const Json &in, CurvePointM &point) {
  point.x = readMember<double>(in, "x");
  point.y = readMember<double>(in, "y");
}

void to_json(Json &out, const CurvesM &curves) {
  out = Json{{"rgb", curves.rgb}, {"r", curves.r}, {"g", curves.g}, {"b", curves.b}};
}

void from_json(const Json &in, CurvesM &curves) {
  curves.rgb = readMember<QList<CurvePointM>>(in, "rgb");
  curves.r = readMember<QList<CurvePointM>>(in, "r");
  curves.g = readMember<QList<CurvePointM>>(in, "g");
  curves.b = readMember<QList<CurvePointM>>(in, "b");
}

}  // namespace vornel::bridge
