// Recipe parameters as controls see them: bindings, labels and details of
// their history steps, display groups, dirtiness and every reset; and the
// tone curves and date stamp, which their editors change in place.

#include "bridge/recipe_contract.h"
#include "kit/param_format.h"
#include "kit/slider_math.h"
#include "session/edit_session.h"
#include "session/session_library.h"

#include <cmath>

namespace vornel::session {

namespace {

// Parameters shown outside their contract group.
const QHash<QString, QString> &displayGroupOverride() {
  // Built on the first call and shared afterwards, so returning a reference is fine.
  static const QHash<QString, QString> overrides{
      {QStringLiteral("texture"), QStringLiteral("Effects")},
      {QStringLiteral("clarity"), QStringLiteral("Effects")},
      {QStringLiteral("dehaze"), QStringLiteral("Effects")},
  };
  return overrides;
}

// Returns a pointer into the contract passed in, or null when the contract or the name is missing.
// Callers keep the contract in a local variable for as long as they use the pointer; passing the
// temporary from contract() directly would leave it dangling.
const bridge::ParamSpec *specNamed(const std::optional<bridge::RecipeContract> &contract, const QString &name) {
  if (!contract) return nullptr;
  for (const bridge::ParamSpec &spec : contract->parameters) {
    if (spec.name == name) return &spec;
  }
  return nullptr;
}

// Smaller differences from zero count as rounding, not as an edit.
constexpr double whiteBalanceTolerance = 0.0001;

}  // namespace

const QSet<QString> &EditSession::whiteBalanceKeys() {
  static const QSet<QString> keys{QStringLiteral("temperature"), QStringLiteral("tint")};
  return keys;
}

// Empty both when there is no library and when the library has no contract, so callers handle the
// two alike.
std::optional<bridge::RecipeContract> EditSession::contract() const {
  SessionLibrary *library = this->library();
  return library ? library->contract() : std::nullopt;
}

QString EditSession::paramLabel(const QString &name) const {
  const std::optional<bridge::RecipeContract> contract = this->contract();
  if (const bridge::ParamSpec *spec = specNamed(contract, name)) return spec->label;
  // front() must not be called on an empty string. Other names without a spec get a capital first
  // letter: "grain" becomes "Grain".
  if (name.isEmpty()) return name;
  return name.front().toUpper() + name.mid(1);
}

// Formats the value now in doc_, so writeParam asks for it after setDoc; asked earlier, the
// history step would show the old value.
std::optional<QString> EditSession::paramDetail(const QString &name) const {
  const std::optional<bridge::RecipeContract> contract = this->contract();
  const bridge::ParamSpec *spec = specNamed(contract, name);
  if (!spec) return std::nullopt;
  return kit::ParamFormat::forSpec(*spec).string(doc_.recipe.value(name, spec->defaultValue));
}

// The control may outlive the session, so both closures hold a QPointer: once the session is gone,
// reading gives the default and writing does nothing.
kit::ValueBinding EditSession::binding(const QString &name, double defaultValue) {
  const QPointer<EditSession> self(this);
  return {
      [self, name, defaultValue] { return self ? self->doc_.recipe.value(name, defaultValue) : defaultValue; },
      [self, name](double value) {
        if (self) self->writeParam(name, value, self->paramLabel(name), true);
      },
  };
}

// The caller supplies the value to go back to. Since writeParam does the work, resetting a
// parameter that already holds that value records no step.
void EditSession::resetParam(const QString &name, double value) {
  writeParam(name, value, QStringLiteral("Reset ") + paramLabel(name), true);
}

void EditSession::writeParam(const QString &name, double value, const QString &label, bool clearsPreset) {
  // Only a stored equal value stops the write. A key absent from the recipe is written even if the
  // value is its default.
  const auto held = doc_.recipe.constFind(name);
  if (held != doc_.recipe.constEnd() && *held == value) return;
  if (clearsPreset) clearActivePreset();
  bridge::EditDoc next = doc_;
  next.recipe.insert(name, value);
  setDoc(next);
  markDirty(name);
  commitSoon(label, paramDetail(name));
  enqueueRender(false, true);
}

void EditSession::setLutAmount(double amount) {
  // Without a LUT there is nothing to hold the amount, and next.lut-> would dereference an empty
  // optional.
  if (doc_.lut) {
    bridge::EditDoc next = doc_;
    next.lut->amount = amount;
    setDoc(next);
  }
  commitSoon(QStringLiteral("LUT Amount"), std::nullopt);
  enqueueRender(false, true);
}

// Called once an editor has already changed the curves in doc_; it does the follow-up that
// writeParam does for parameters, without setting the document.
void EditSession::curvesChanged() {
  clearActivePreset();
  markCurvesDirty();
  commitSoon(QStringLiteral("Tone Curve"), std::nullopt);
  enqueueRender(false, true);
}

void EditSession::stampChanged() {
  commitSoon(QStringLiteral("Date Stamp"), std::nullopt);
  enqueueRender(false, true);
}

// The contract's group is the fallback, so "clarity" gives "Effects" whatever its contract group,
// and a name without an override keeps its own.
QString EditSession::displayGroup(const QString &name, const QString &contractGroup) {
  return displayGroupOverride().value(name, contractGroup);
}

// The recipe stores numbers only, so the switch is on from 0.5 up; a missing key means off.
bool EditSession::isMonochrome(const bridge::Recipe &recipe) {
  const auto value = recipe.constFind(QStringLiteral("monochrome"));
  return value != recipe.constEnd() && *value >= 0.5;
}

bool EditSession::groupIsDirty(const QString &group, const bridge::RecipeContract &contract) const {
  for (const bridge::ParamSpec &spec : contract.parameters) {
    // Grouping follows what is displayed, so overridden parameters count for "Effects". White
    // balance has its own check in whiteBalanceIsDirty and is left out here and in resetGroup.
    if (displayGroup(spec.name, spec.group) != group || whiteBalanceKeys().contains(spec.name)) continue;
    // The parameter's step is passed along, so the comparison works at the slider's resolution and
    // not on exact equality.
    if (!kit::SliderMath::isAtDefault(doc_.recipe.value(spec.name, spec.defaultValue), spec.defaultValue, spec.step)) {
      return true;
    }
  }
  return false;
}

void EditSession::resetGroup(const QString &group) {
  const std::optional<bridge::RecipeContract> contract = this->contract();
  if (!contract) return;
  for (const bridge::ParamSpec &spec : contract->parameters) {
    if (displayGroup(spec.name, spec.group) != group || whiteBalanceKeys().contains(spec.name)) continue;
    bridge::EditDoc next = doc_;
    next.recipe.insert(spec.name, spec.defaultValue);
    setDoc(next);
  }
  // One step for the whole group, recorded after the loop, so a single undo brings all its values
  // back.
  commitSoon(QStringLiteral("Reset ") + group, std::nullopt);
  enqueueRender(false, true);
}

bool EditSession::whiteBalanceIsDirty() const {
  // A RAW photo is judged by mode alone: Custom is dirty even with the as-shot numbers, and no
  // stored balance is not dirty.
  if (isRaw_) return doc_.rawWhiteBalance && doc_.rawWhiteBalance->mode != bridge::RawWhiteBalanceMode::AsShot;
  const auto temperature = doc_.recipe.constFind(QStringLiteral("temperature"));
  if (temperature != doc_.recipe.constEnd() && std::abs(*temperature) > whiteBalanceTolerance) return true;
  return std::abs(doc_.recipe.value(QStringLiteral("tint"), 0)) > whiteBalanceTolerance;
}

void EditSession::resetWhiteBalance() {
  if (isRaw_) {
    // The mode setter handles the RAW case by itself; the recipe's temperature and tint stay
    // untouched.
    setRawWhiteBalanceMode(bridge::RawWhiteBalanceMode::AsShot);
    return;
  }
  bridge::EditDoc next = doc_;
  next.recipe.insert(QStringLiteral("temperature"), 0);
  next.recipe.insert(QStringLiteral("tint"), 0);
  setDoc(next);
  commit(QStringLiteral("Reset White Balance"));
  enqueueRender(false, true);
}

void EditSession::resetRawWhiteBalance() { setRawWhiteBalanceMode(bridge::RawWhiteBalanceMode::AsShot); }

// Empty for a photo that isn't RAW or has no white balance metadata, which leaves the reset
// document without a RAW balance.
std::optional<bridge::RawWhiteBalanceM> EditSession::asShotRawWhiteBalance() const {
  if (!isRaw_ || !rawWhiteBalanceMeta_) return std::nullopt;
  return bridge::RawWhiteBalanceM{bridge::RawWhiteBalanceMode::AsShot, rawWhiteBalanceMeta_->asShot.kelvin,
                                  rawWhiteBalanceMeta_->asShot.tint};
}

void EditSession::resetEdit() {
  bridge::EditDoc fresh{.recipe = defaultRecipe_};
  // Crop and masks survive this reset. The selected index is copied with the list it points into,
  // so it stays valid; spots, LUT, curves and stamp go back to their defaults.
  fresh.crop = doc_.crop;
  fresh.masks = doc_.masks;
  fresh.selectedMaskIndex = doc_.selectedMaskIndex;
  fresh.rawWhiteBalance = asShotRawWhiteBalance();
  setDoc(fresh);
  clearActivePreset();
  commit(QStringLiteral("Reset Edit"));
  enqueueRender(false, true);
}

// Unlike resetEdit, this also drops the crop, the masks and the mask selection.
void EditSession::resetAll() {
  bridge::EditDoc fresh{.recipe = defaultRecipe_};
  fresh.rawWhiteBalance = asShotRawWhiteBalance();
  setDoc(fresh);
  clearActivePreset();
  commit(QStringLiteral("Reset All"));
  enqueueRender(false, true);
}

}  // namespace vornel::session
