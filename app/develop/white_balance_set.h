#pragma once

// Which white-balance controls a photo gets and their limits: a RAW photo
// with the engine's white-balance facts edits its absolute temperature and
// tint; every other photo edits the recipe's relative "temperature" and
// "tint".

#include "document/raw_white_balance.h"
#include "kit/slider_math.h"

#include <QList>

#include <optional>

namespace vornel::develop {

bool usesRawWhiteBalanceSet(bool isRaw, const std::optional<bridge::RawWhiteBalanceMetaM> &meta);

// The RAW sliders' ranges. Facts whose ranges are not finite, are crossed,
// or start at or below 0 K give the session's own 2000…50000 K and
// −150…150, so no slider ever gets a lower end above its upper one.
struct RawWhiteBalanceRanges {
  kit::ValueRange kelvin;
  kit::ValueRange tint;
};
RawWhiteBalanceRanges rawWhiteBalanceRanges(const bridge::RawWhiteBalanceMetaM &meta);

// 3200, 5500 and 6500 K, each only when the range holds it.
QList<double> kelvinDetents(kit::ValueRange kelvin);

// The relative sliders' range and default.
inline constexpr kit::ValueRange relativeWhiteBalanceRange{-1, 1};

}  // namespace vornel::develop
