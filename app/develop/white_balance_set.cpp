/*
 * Decides from a photo's RAW facts which white-balance sliders apply, what ranges they span and
 * which kelvin detents they offer.
 */
#include "develop/white_balance_set.h"

#include <cmath>

namespace vornel::develop {

namespace {

// Equal bounds pass, so a range may be a single point.
bool sound(double lower, double upper) { return std::isfinite(lower) && std::isfinite(upper) && lower <= upper; }

}  // namespace

bool usesRawWhiteBalanceSet(bool isRaw, const std::optional<bridge::RawWhiteBalanceMetaM> &meta) {
  return isRaw && meta.has_value();
}

RawWhiteBalanceRanges rawWhiteBalanceRanges(const bridge::RawWhiteBalanceMetaM &meta) {
  // One unusable range discards both, so the kelvin and tint limits never mix the photo's facts
  // with the fallback.
  if (sound(meta.minKelvin, meta.maxKelvin) && sound(meta.minTint, meta.maxTint) && meta.minKelvin > 0)
    return {{meta.minKelvin, meta.maxKelvin}, {meta.minTint, meta.maxTint}};
  return {{2000, 50000}, {-150, 150}};
}

QList<double> kelvinDetents(kit::ValueRange kelvin) {
  QList<double> detents;
  for (const double detent : {3200.0, 5500.0, 6500.0})
    if (kelvin.lower <= detent && detent <= kelvin.upper) detents.append(detent);
  return detents;
}

}  // namespace vornel::develop
