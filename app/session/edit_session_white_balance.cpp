// The RAW white balance and the lens settings: the operations of their
// controls, and the conversion of a recipe's relative white balance into the
// RAW one.

#include "session/edit_session.h"

#include <QLocale>

#include <cmath>

namespace vornel::session {

namespace {

constexpr double manualDistortionLimit = 100;
// A relative temperature of 0.1 moves the balance by 900 kelvin at full strength.
constexpr double kelvinPerTemperatureUnit = 9000;
constexpr double tintPerTintUnit = 150;
// Relative values up to this size count as no shift.
constexpr double relativeThreshold = 1e-6;
constexpr double distortionThreshold = 1e-9;
// Stands in when neither the document nor the photo's metadata gives a temperature.
constexpr double unknownKelvin = 5500;

}  // namespace

bool EditSession::lensProfileAvailable() const {
  return isRaw_ && lensCorrectionMeta_ && lensCorrectionMeta_->isMatched();
}

bool EditSession::hasAnchoredGeometry() const {
  return !doc_.crop.isIdentity() || !doc_.masks.isEmpty() || !doc_.spots.isEmpty();
}

// As-shot and auto take their numbers from the photo's metadata. Nothing happens for a photo that
// isn't RAW or has no such metadata.
void EditSession::setRawWhiteBalanceMode(bridge::RawWhiteBalanceMode mode) {
  if (!isRaw_ || !rawWhiteBalanceMeta_) return;
  const bridge::RawWhiteBalanceMetaM &meta = *rawWhiteBalanceMeta_;
  bridge::RawWhiteBalanceM value;
  switch (mode) {
    case bridge::RawWhiteBalanceMode::AsShot: value = {mode, meta.asShot.kelvin, meta.asShot.tint}; break;
    case bridge::RawWhiteBalanceMode::Auto: value = {mode, meta.autoValue.kelvin, meta.autoValue.tint}; break;
    // Custom starts from the numbers in use, so switching from auto keeps the auto values as the
    // starting point. Without a stored balance it starts from the as-shot ones.
    case bridge::RawWhiteBalanceMode::Custom: {
      const bridge::RawWhiteBalanceM current =
          doc_.rawWhiteBalance.value_or(bridge::RawWhiteBalanceM{mode, meta.asShot.kelvin, meta.asShot.tint});
      value = bridge::RawWhiteBalanceM{mode, current.kelvin, current.tint}.clamped(meta);
      break;
    }
  }
  bridge::EditDoc next = doc_;
  next.rawWhiteBalance = value;
  setDoc(next);
  commit(QStringLiteral("White Balance"));
  enqueueRender(false, true);
}

// A getter and setter for one half of the balance. Both hold the session through a QPointer, so a
// binding that outlives it reads a fallback and ignores writes.
kit::ValueBinding EditSession::rawWbBinding(RawWbMember member) {
  const QPointer<EditSession> self(this);
  const auto read = [member](const bridge::RawWhiteBalanceM &value) {
    return member == RawWbMember::Kelvin ? value.kelvin : value.tint;
  };
  return {
      [self, member, read] {
        if (!self || !self->doc_.rawWhiteBalance) return member == RawWbMember::Kelvin ? unknownKelvin : 0.0;
        return read(*self->doc_.rawWhiteBalance);
      },
      [self, member](double v) {
        if (!self || !self->isRaw_) return;
        // The start supplies the half that isn't being set: the stored balance first, then the
        // as-shot one, then the fallback. With 4800 and 12 as shot, setting kelvin to 6000 gives a
        // custom 6000 and 12, before clamping.
        bridge::RawWhiteBalanceM start{bridge::RawWhiteBalanceMode::Custom, unknownKelvin, 0};
        if (self->doc_.rawWhiteBalance) {
          start = *self->doc_.rawWhiteBalance;
        } else if (self->rawWhiteBalanceMeta_) {
          start.kelvin = self->rawWhiteBalanceMeta_->asShot.kelvin;
          start.tint = self->rawWhiteBalanceMeta_->asShot.tint;
        }
        bridge::RawWhiteBalanceM value{bridge::RawWhiteBalanceMode::Custom, start.kelvin, start.tint};
        (member == RawWbMember::Kelvin ? value.kelvin : value.tint) = v;
        bridge::EditDoc next = self->doc_;
        next.rawWhiteBalance = value.clamped(self->rawWhiteBalanceMeta_);
        self->setDoc(next);
        // Unlike the mode switch, which commits at once, this leaves the commit pending, so a run
        // of small changes can be coalesced.
        self->commitSoon(QStringLiteral("White Balance"), std::nullopt);
        self->enqueueRender(false, true);
      },
  };
}

void EditSession::setLensCorrection(bool on) {
  // Setting the same state again leaves no history step and starts no render.
  if (doc_.lensCorrection == on) return;
  bridge::EditDoc next = doc_;
  next.lensCorrection = on;
  setDoc(next);
  commitSoon(on ? QStringLiteral("Lens Correction On") : QStringLiteral("Lens Correction Off"), std::nullopt);
  enqueueRender(false, true);
}

void EditSession::setManualDistortion(double value) {
  // 250 becomes 100, and infinity or NaN becomes 0, so no such value gets into the document.
  const double v = std::isfinite(value) ? std::clamp(value, -manualDistortionLimit, manualDistortionLimit) : 0.0;
  if (std::abs(doc_.manualDistortion - v) <= distortionThreshold) return;
  bridge::EditDoc next = doc_;
  next.manualDistortion = v;
  setDoc(next);
  commitSoon(QStringLiteral("Manual Distortion"), QLocale().toString(v, 'f', 0));
  enqueueRender(false, true);
}

// Keeps both the balance as stored, possibly none, and the one in effect. shiftRawWhiteBalance
// puts the first back at strength 0 and counts from the second otherwise.
std::optional<EditSession::RawWbStart> EditSession::rawWbStart() const {
  if (!isRaw_ || !rawWhiteBalanceMeta_) return std::nullopt;
  const std::optional<bridge::RawWhiteBalanceM> current = rawWhiteBalance();
  if (!current) return std::nullopt;
  return RawWbStart{doc_.rawWhiteBalance, *current};
}

// Sets the balance to the start plus the recipe's relative shift times s, and returns whether it
// set one. Counting from the start and not from doc_ keeps repeated calls with different strengths
// from adding up. From 5000 kelvin, a temperature of 0.1 at strength 0.5 gives 5450. Commit and
// render are left to the caller.
bool EditSession::shiftRawWhiteBalance(const std::optional<RawWbStart> &start, const bridge::Recipe &relative,
                                       double s) {
  if (!start || !isRaw_ || !rawWhiteBalanceMeta_) return false;
  const double t = relative.value(QStringLiteral("temperature"), 0);
  const double n = relative.value(QStringLiteral("tint"), 0);
  if (std::abs(t) <= relativeThreshold && std::abs(n) <= relativeThreshold) return false;
  bridge::EditDoc next = doc_;
  // At no strength the balance is the one the photo had, mode included.
  next.rawWhiteBalance = s == 0 ? start->stored
                                : bridge::RawWhiteBalanceM{bridge::RawWhiteBalanceMode::Custom,
                                                           start->resolved.kelvin + s * kelvinPerTemperatureUnit * t,
                                                           start->resolved.tint + s * tintPerTintUnit * n}
                                      .clamped(rawWhiteBalanceMeta_);
  setDoc(next);
  return true;
}

bridge::Recipe EditSession::recipeByConvertingRelativeWbToRaw(bridge::Recipe recipe) {
  // The relative values are zeroed once they have moved into the RAW balance, since they would
  // otherwise count twice. When no shift was made the recipe comes back unchanged.
  if (shiftRawWhiteBalance(rawWbStart(), recipe, 1)) {
    recipe.insert(QStringLiteral("temperature"), 0);
    recipe.insert(QStringLiteral("tint"), 0);
  }
  return recipe;
}

}  // namespace vornel::session
