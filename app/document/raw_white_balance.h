#pragma once

#include "document/json_fwd.h"

#include <QString>

#include <array>
#include <optional>

namespace vornel::bridge {

// How a RAW photo's white balance is chosen.
enum class RawWhiteBalanceMode { AsShot, Auto, Custom };

inline constexpr std::array<RawWhiteBalanceMode, 3> allRawWhiteBalanceModes{
    RawWhiteBalanceMode::AsShot, RawWhiteBalanceMode::Auto, RawWhiteBalanceMode::Custom};
// "asShot", "auto", "custom": also the mode's id and its JSON form.
QString rawWhiteBalanceModeText(RawWhiteBalanceMode mode);
// Exact, case-sensitive.
std::optional<RawWhiteBalanceMode> rawWhiteBalanceModeFromText(const QString &text);

// A white-balance point.
struct RawWhiteBalanceValueM {
  double kelvin = 0;
  double tint = 0;

  bool operator==(const RawWhiteBalanceValueM &) const = default;
};

// A RAW photo's white-balance facts, as the engine reports them on open.
struct RawWhiteBalanceMetaM {
  RawWhiteBalanceValueM asShot{};
  RawWhiteBalanceValueM autoValue{};  // JSON key "auto"
  double minKelvin = 0;
  double maxKelvin = 0;
  double minTint = 0;
  double maxTint = 0;

  bool operator==(const RawWhiteBalanceMetaM &) const = default;
};

// The user's RAW white-balance setting.
struct RawWhiteBalanceM {
  RawWhiteBalanceMode mode = RawWhiteBalanceMode::AsShot;
  double kelvin = 5500;
  double tint = 0;

  // Kelvin and tint made finite and brought into the photo's range (without
  // facts: 2000…50000 K, tint ±150); the mode is kept.
  RawWhiteBalanceM clamped(const std::optional<RawWhiteBalanceMetaM> &meta) const;
  // The setting sent to the engine: as shot and auto take the photo's values.
  RawWhiteBalanceM resolved(const std::optional<RawWhiteBalanceMetaM> &meta) const;

  bool operator==(const RawWhiteBalanceM &) const = default;
};

void to_json(Json &out, RawWhiteBalanceMode mode);
void from_json(const Json &in, RawWhiteBalanceMode &mode);
void to_json(Json &out, const RawWhiteBalanceValueM &value);
void from_json(const Json &in, RawWhiteBalanceValueM &value);
void to_json(Json &out, const RawWhiteBalanceMetaM &meta);
void from_json(const Json &in, RawWhiteBalanceMetaM &meta);
void to_json(Json &out, const RawWhiteBalanceM &setting);
void from_json(const Json &in, RawWhiteBalanceM &setting);

}  // namespace vornel::bridge
