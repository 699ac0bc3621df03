// Presets on the open photo: the hover preview, applying and removing a
// preset, the strength blend between the photo before it and the full look,
// the drawer's preview pictures, and settings pasted from another photo.

#include "bridge/engine_replies.h"
#include "bridge/engine_requests.h"
#include "bridge/grading_engine.h"
#include "document/mono_interp.h"
#include "session/edit_session.h"
#include "session/session_library.h"
#include "session/version_history.h"

#include <QFuture>

#include <cmath>

namespace vornel::session {

namespace {

// A preset is recognised as the removal choice purely by this name, in presetLook() and
// applyPreset().
const QString noneName = QStringLiteral("None");

// NaN and both infinities give 0, which means the untouched base; std::clamp alone would let NaN
// through into every blended value. A finite 1.7 becomes 1 and -0.2 becomes 0.
double clampedStrength(double strength) { return std::isfinite(strength) ? std::clamp(strength, 0.0, 1.0) : 0.0; }

}  // namespace

// Works on a copy of the base and leaves storing the result to the caller. Fields it does not set,
// such as masks and crop, come through from the base.
bridge::EditDoc EditSession::presetLook(const bridge::EditDoc &base, const bridge::PresetInfo &preset) {
  bridge::EditDoc look = base;
  if (preset.name == noneName) {
    // Removal resets the keys presets own to the photo's defaults and keeps the base's RAW white
    // balance as it is.
    look.recipe = bridge::resettingPresetOwnedKeys(base.recipe, defaultRecipe_);
    look.curves = bridge::CurvesM::identity;
    look.stamp.on = false;
    return look;
  }
  const bridge::Recipe patch = recipeByConvertingRelativeWbToRaw(preset.global);
  // Has to be read after the conversion above: look was copied from the base before it, so it
  // would otherwise miss the shift.
  look.rawWhiteBalance = doc_.rawWhiteBalance;  // the conversion's shift, if it made one
  look.recipe = bridge::applyingPresetPatch(base.recipe, patch);
  look.curves = preset.curves;
  look.stamp.on = preset.withStamp;
  return look;
}

void EditSession::peekPreset(const bridge::PresetInfo &preset) {
  if (refusesEdits()) return;
  // The change the user just made is recorded before the preview hides it.
  versionHistory_->runPendingCommit();
  // Moving from one preset to the next keeps the first base. Taking doc_ again would stack the
  // second look on the first one's preview.
  const bridge::EditDoc base = peekBaseDoc_.value_or(doc_);
  peekBaseDoc_ = base;
  peekedPreset_ = preset;
  emit peekedPresetChanged();
  bridge::EditDoc preview = presetLook(base, preset);
  // A preview never shows a converted white balance: the photo's own stays.
  preview.rawWhiteBalance = base.rawWhiteBalance;
  setDoc(preview);
  // Taken after setDoc(), so settlePeekForCommit() can tell an untouched preview from one the user
  // has edited since.
  peekDoc_ = doc_;
  enqueueRender(false, true);
}

void EditSession::endPeek() {
  if (!peekBaseDoc_) return;
  setDoc(*peekBaseDoc_);
  peekBaseDoc_.reset();
  peekDoc_.reset();
  peekedPreset_.reset();
  emit peekedPresetChanged();
  enqueueRender(false, true);
}

// Hovering A and then B may deliver A's leave last. Comparing names makes that late call do
// nothing, so B's preview stays.
void EditSession::endPeek(const QString &ifPeekingName) {
  if (peekedPreset_ && peekedPreset_->name == ifPeekingName) endPeek();
}

// A commit must not record a mere preview. If the document still equals the preview, the base is
// put back; if it was edited on top, the edited document stays and just the preview state is
// dropped.
void EditSession::settlePeekForCommit() {
  if (peekBaseDoc_ && doc_ == peekDoc_) endPeek();
  // Also true right after endPeek() has run, as it empties the base.
  if (!peekBaseDoc_) return;
  peekBaseDoc_.reset();
  peekDoc_.reset();
  peekedPreset_.reset();
  emit peekedPresetChanged();
}

void EditSession::applyPreset(const bridge::PresetInfo &preset) {
  if (refusesEdits()) return;
  // The preview has to come off first, or its look would be stored below as the base for the
  // strength blend. No render is asked for here because both paths below end with one.
  if (peekBaseDoc_) {
    setDoc(*peekBaseDoc_);
    peekBaseDoc_.reset();
    peekDoc_.reset();
    peekedPreset_.reset();
    emit peekedPresetChanged();
  }
  SessionLibrary *library = this->library();
  if (preset.name == noneName) {
    // Nothing is stored for a strength blend on this path, since removal has no strength.
    bridge::EditDoc next = presetLook(doc_, preset);
    next.selectedPreset = noneName;
    setDoc(next);
    clearActivePreset();
    commit(QStringLiteral("Preset: None"));
    enqueueRender(false, true);
    if (library) library->showActionHUD(QStringLiteral("Preset removed"));
    return;
  }
  // Presets stack: the look of one already applied becomes the new base.
  presetBaseRecipe_ = doc_.recipe;
  presetBaseCurves_ = doc_.curves;
  // Captured before presetLook() runs, because its conversion may shift the RAW balance and the
  // blend needs the unshifted start.
  presetRawWbStart_ = rawWbStart();
  activePresetTarget_ = preset;
  emit activePresetTargetChanged();
  // presetLook() gives the full look, so strength starts at 1 again, and the detail text below
  // reads this value as 100%.
  assign(presetStrength_, 1.0, &EditSession::presetStrengthChanged);
  bridge::EditDoc next = presetLook(doc_, preset);
  next.selectedPreset = preset.name;
  setDoc(next);
  const QString detail = QStringLiteral("Strength %1%").arg(std::lround(presetStrength_ * 100));
  commit(QStringLiteral("Preset: ") + preset.name, detail);
  enqueueRender(false, true);
  if (library) library->showActionHUD(preset.name + QStringLiteral(" · ") + detail);
}

// Blends from the base stored by applyPreset(), never from the current values, so repeated moves
// do not add up. With base 10 and preset 50, strength 0.25 gives 10 + 0.25 * 40 = 20, whatever the
// strength was before. Without an applied preset it does nothing.
void EditSession::applyPresetStrength(double strength) {
  if (!activePresetTarget_ || !presetBaseRecipe_ || !presetBaseCurves_) return;
  const double s = clampedStrength(strength);
  bridge::Recipe patch = activePresetTarget_->global;
  // Every move starts from the balance the preset was applied on, so the
  // shift at a strength never depends on the moves before it.
  if (shiftRawWhiteBalance(presetRawWbStart_, patch, s)) {
    // The shift now sits in the RAW balance. The relative keys therefore head for 0, as the
    // preset's own values would count the shift a second time.
    patch.insert(QStringLiteral("temperature"), 0);
    patch.insert(QStringLiteral("tint"), 0);
  }

  bridge::EditDoc next = doc_;
  for (auto it = patch.cbegin(); it != patch.cend(); ++it) {
    // Just the patch's keys are written, so edits made to other keys since the preset was applied
    // survive. A key the base lacks counts as being at its default.
    const double fallback = defaultRecipe_.value(it.key(), 0);
    const double b = presetBaseRecipe_->value(it.key(), fallback);
    next.recipe.insert(it.key(), b + s * (it.value() - b));
  }
  for (const bridge::CurveChannel channel : bridge::allCurveChannels) {
    const bridge::MonoInterp base((*presetBaseCurves_)[channel]);
    QList<bridge::CurvePointM> blended;
    for (const bridge::CurvePointM &point : activePresetTarget_->curves[channel]) {
      // The blended curve takes its x positions from the preset and moves only y. Where the base
      // reads 0.5 and the preset point is 0.7, strength 0.5 gives 0.6.
      const double yb = base.eval(point.x);
      blended.append({point.x, yb + s * (point.y - yb)});
    }
    next.curves[channel] = blended;
  }
  setDoc(next);
  assign(presetStrength_, s, &EditSession::presetStrengthChanged);
  commitSoon(QStringLiteral("Preset Strength"), std::nullopt);
  enqueueRender(false, true);
}

bridge::EngineFuture<QList<bridge::PresetPreview>> EditSession::renderPresetPreviews(const QList<QString> &names,
                                                                                     qint64 maxEdge) {
  if (!photoId_ || names.isEmpty()) {
    // Without a photo or names the caller still gets a finished, successful answer with an empty
    // list, and the engine is not called.
    return QtFuture::makeReadyFuture(
        bridge::EngineResult<QList<bridge::PresetPreview>>(QList<bridge::PresetPreview>{}));
  }
  // The stored document, not a preview on show.
  const bridge::EditDoc &stored = peekBaseDoc_ ? *peekBaseDoc_ : doc_;
  // The RAW balance and lens settings go along with the names; the document's recipe, curves and
  // masks are not part of the request.
  return engine_->renderPresets(bridge::RenderPresetsReq{.photoId = *photoId_,
                                                         .presets = names,
                                                         .maxEdge = maxEdge,
                                                         .rawWb = stored.rawWhiteBalance,
                                                         .lensCorrection = stored.lensCorrection,
                                                         .manualDistortion = stored.manualDistortion});
}

void EditSession::applyPastedSettings(const bridge::EditDoc &pasted) {
  // Starting from this photo's document keeps what is not copied below, such as its crop and heal
  // spots.
  bridge::EditDoc next = doc_;
  next.recipe = pasted.recipe;
  next.curves = pasted.curves;
  next.lut = pasted.lut;
  next.lutName = pasted.lutName;
  next.masks = pasted.masks;
  next.stamp = pasted.stamp;
  next.selectedPreset = pasted.selectedPreset;
  // The old index pointed into the mask list just replaced and could lie past the end of the new
  // one.
  next.selectedMaskIndex.reset();
  if (isRaw_) {
    // A source without a RAW balance of its own leaves this photo at its as-shot balance, not at
    // whatever it had before the paste.
    next.rawWhiteBalance = pasted.rawWhiteBalance ? pasted.rawWhiteBalance : asShotRawWhiteBalance();
    next.lensCorrection = pasted.lensCorrection;
    next.manualDistortion = pasted.manualDistortion;
  } else {
    // A photo that is not RAW takes none of the source's RAW balance or lens settings.
    next.rawWhiteBalance.reset();
    next.lensCorrection = false;
    next.manualDistortion = 0;
  }
  setDoc(next);
  clearActivePreset();
  commit(QStringLiteral("Paste Settings"));
  enqueueRender(false, true);
}

void EditSession::applyAIRecipe(const bridge::Recipe &recipe, bool, const QString &label) {
  if (refusesEdits()) return;
  // Copied before the conversion below, which may shift the balance in doc_; the "Before AI"
  // version must hold the earlier state.
  const bridge::EditDoc before = doc_;
  aiRawWbStart_ = rawWbStart();
  const bridge::Recipe converted = recipeByConvertingRelativeWbToRaw(recipe);
  // Copied after the conversion so that it carries the shifted balance. The recipe is then
  // replaced as a whole, not merged.
  bridge::EditDoc next = doc_;
  next.recipe = converted;
  next.selectedPreset = QString();
  setDoc(next);
  clearActivePreset();
  commit(label);
  snapshotBeforeVersion(before, QStringLiteral("Before AI"));
  enqueueRender(false, true);
}

void EditSession::applyAIStrength(const bridge::Recipe &base, const bridge::Recipe &proposed, double strength) {
  const double s = clampedStrength(strength);
  bridge::Recipe target = proposed;
  // If no start was recorded, the first move takes the current balance and later moves reuse it,
  // so shifts do not build up.
  if (!aiRawWbStart_) aiRawWbStart_ = rawWbStart();
  // The proposal's relative balance went into the RAW balance when it was
  // applied; blending it into the recipe as well would apply it twice.
  if (shiftRawWhiteBalance(aiRawWbStart_, proposed, s)) {
    target.insert(QStringLiteral("temperature"), 0);
    target.insert(QStringLiteral("tint"), 0);
  }
  bridge::EditDoc next = doc_;
  // Keys from both sides are needed, as either may lack some. If the base has 20, the proposal
  // lacks the key and its default is 0, strength 0.5 gives 10.
  QSet<QString> keys;
  for (auto it = base.cbegin(); it != base.cend(); ++it) keys.insert(it.key());
  for (auto it = target.cbegin(); it != target.cend(); ++it) keys.insert(it.key());
  for (const QString &key : keys) {
    const double fallback = defaultRecipe_.value(key, 0);
    const double b = base.value(key, fallback);
    const double p = target.value(key, fallback);
    next.recipe.insert(key, b + s * (p - b));
  }
  next.selectedPreset = QString();
  setDoc(next);
  commitSoon(QStringLiteral("AI Strength"), std::nullopt);
  enqueueRender(false, true);
}

}  // namespace vornel::session
