#pragma once

#include "document/json_fwd.h"

#include <QList>
#include <QString>

#include <array>

namespace vornel::bridge {

struct CurvePointM {
  double x = 0;
  double y = 0;

  bool operator==(const CurvePointM &) const = default;
};

// Which of the four curves the curve editor shows.
enum class CurveChannel { Rgb, R, G, B };

inline constexpr std::array<CurveChannel, 4> allCurveChannels{CurveChannel::Rgb, CurveChannel::R, CurveChannel::G,
                                                              CurveChannel::B};
// "RGB", "R", "G", "B": also the channel's id.
QString curveChannelText(CurveChannel channel);

// The four point curves of the tone-curve tool. Points are kept exactly as
// given; ordering and evaluation belong to the engine.
struct CurvesM {
  QList<CurvePointM> rgb{};
  QList<CurvePointM> r{};
  QList<CurvePointM> g{};
  QList<CurvePointM> b{};

  static const QList<CurvePointM> endpoints;
  static const CurvesM identity;

  QList<CurvePointM> &operator[](CurveChannel channel);
  const QList<CurvePointM> &operator[](CurveChannel channel) const;

  bool isIdentity() const;

  bool operator==(const CurvesM &) const = default;
};

void to_json(Json &out, const CurvePointM &point);
void from_json(const Json &in, CurvePointM &point);
void to_json(Json &out, const CurvesM &curves);
void from_json(const Json &in, CurvesM &curves);

}  // namespace vornel::bridge
