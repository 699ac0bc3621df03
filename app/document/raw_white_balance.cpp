/*
 * Limits a raw white-balance setting to the range a photo allows, works out the kelvin and tint it
 * stands for, and converts the setting and the photo's metadata to and from JSON. Reading checks
 * the mode's text and that numbers are numbers, but not their range; that is left to clamped and
 * resolved, which return new values and leave the setting as it was.
 */
#include "document/raw_white_balance.h"

#include "document/json_support.h"
#include "document/finite.h"

namespace vornel::bridge {

QString rawWhiteBalanceModeText(RawWhiteBalanceMode mode) {
  switch (mode) {
    case RawWhiteBalanceMode::AsShot: return QStringLiteral("asShot");
    case RawWhiteBalanceMode::Auto: return QStringLiteral("auto");
    case RawWhiteBalanceMode::Custom: return QStringLiteral("custom");
  }
  return {};
}

// Compares with the text the writing function gives, exactly and by case; a mode absent from
// allRawWhiteBalanceModes would never be found.
std::optional<RawWhiteBalanceMode> rawWhiteBalanceModeFromText(const QString &text) {
  for (const RawWhiteBalanceMode mode : allRawWhiteBalanceModes)
    if (rawWhiteBalanceModeText(mode) == text) return mode;
  return std::nullopt;
}

namespace {

// The lower bound first, so that crossed bounds end at the upper one.
double limit(double value, double lower, double upper) {
  // With bounds 8 and 5, a value of 6 first rises to 8 and then drops to 5.
  if (value <= lower) value = lower;
  if (value > upper) value = upper;
  return value;
}

}  // namespace

// Non-finite numbers are replaced before the limits apply, so the replacement is limited too: a
// NaN kelvin becomes 5500, then 6000 if the photo's minimum is 6000. Without metadata the fixed
// ranges hold, and a kelvin of 60000 becomes 50000. The mode is kept.
RawWhiteBalanceM RawWhiteBalanceM::clamped(const std::optional<RawWhiteBalanceMetaM> &meta) const {
  const double minKelvin = meta ? meta->minKelvin : 2000;
  const double maxKelvin = meta ? meta->maxKelvin : 50000;
  const double minTint = meta ? meta->minTint : -150;
  const double maxTint = meta ? meta->maxTint : 150;
  return {mode, limit(finiteOr(kelvin, 5500), minKelvin, maxKelvin), limit(finiteOr(tint, 0), minTint, maxTint)};
}

// For AsShot and Auto the photo's own values replace the stored kelvin and tint and are passed on
// without limiting; Custom uses the stored ones, clamped.
RawWhiteBalanceM RawWhiteBalanceM::resolved(const std::optional<RawWhiteBalanceMetaM> &meta) const {
  // Without metadata there are no as-shot or automatic values to look up, so each mode falls back
  // to its stored numbers.
  if (!meta) return clamped(meta);
  switch (mode) {
    case RawWhiteBalanceMode::AsShot: return {mode, meta->asShot.kelvin, meta->asShot.tint};
    case RawWhiteBalanceMode::Auto: return {mode, meta->autoValue.kelvin, meta->autoValue.tint};
    case RawWhiteBalanceMode::Custom: break;
  }
  return clamped(meta);
}

void to_json(Json &out, RawWhiteBalanceMode mode) { out = rawWhiteBalanceModeText(mode); }

void from_json(const Json &in, RawWhiteBalanceMode &mode) {
  const auto parsed = rawWhiteBalanceModeFromText(JsonReader<QString>::read(in));
  if (!parsed) throw DecodeError("unknown white-balance mode");
  mode = *parsed;
}

void to_json(Json &out, const RawWhiteBalanceValueM &value) {
  out = Json{{"kelvin", value.kelvin}, {"tint", value.tint}};
}

void from_json(const Json &in, RawWhiteBalanceValueM &value) {
  value.kelvin = readMember<double>(in, "kelvin");
  value.tint = readMember<double>(in, "tint");
}

void to_json(Json &out, const RawWhiteBalanceMetaM &meta) {
  // The member autoValue is stored under the key "auto", a word C++ reserves; the reader must use
  // the same key.
  out = Json{{"asShot", meta.asShot},       {"auto", meta.autoValue},  {"minKelvin", meta.minKelvin},
             {"maxKelvin", meta.maxKelvin}, {"minTint", meta.minTint}, {"maxTint", meta.maxTint}};
}

void from_json(const Json &in, RawWhiteBalanceMetaM &meta) {
  meta.asShot = readMember<RawWhiteBalanceValueM>(in, "asShot");
  meta.autoValue = readMember<RawWhiteBalanceValueM>(in, "auto");
  meta.minKelvin = readMember<double>(in, "minKelvin");
  meta.maxKelvin = readMember<double>(in, "maxKelvin");
  meta.minTint = readMember<double>(in, "minTint");
  meta.maxTint = readMember<double>(in, "maxTint");
}

void to_json(Json &out, const RawWhiteBalanceM &setting) {
  out = Json{{"mode", setting.mode}, {"kelvin", setting.kelvin}, {"tint", setting.tint}};
}

void from_json(const Json &in, RawWhiteBalanceM &setting) {
  // An unknown mode throws here, before kelvin and tint are touched.
  setting.mode = readMember<RawWhiteBalanceMode>(in, "mode");
  setting.kelvin = readMember<double>(in, "kelvin");
  setting.tint = readMember<double>(in, "tint");
}

}  // namespace vornel::bridge
