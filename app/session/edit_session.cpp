/*
 * Builds the session with its helpers and derives what the canvas shows and what develop requests
 * carry. Edits enter through setDoc, which cleans the document and signals a change; applyToolEdit
 * adds the undo step and the render. Geometry starts at shownCrop: it gives the picture's size,
 * the size gives the fit scale, and scale, zoom and pan place the picture. These values are worked
 * out afresh at each call from the document, photo size, viewport and canvas size, so no cached
 * copy has to be kept in step.
 */
#include "session/edit_session.h"

#include "bridge/grading_engine.h"
#include "kit/timing.h"
#include "session/analysis_state.h"
#include "session/mask_spot_editing.h"
#include "session/session_comparison.h"
#include "session/session_library.h"
#include "session/version_history.h"
#include "session/viewport_physics.h"
#include "session/viewport_state.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace vornel::session {

using bridge::EditorDestination;

// The three helpers receive *this before doc_ and the other fields declared after them are
// constructed, so their constructors must not read those fields.
EditSession::EditSession(std::shared_ptr<bridge::GradingEngine> engine, bridge::Recipe defaultRecipe, QObject *parent)
    : QObject(parent),
      engine_(std::move(engine)),
      defaultRecipe_(std::move(defaultRecipe)),
      viewport_(new ViewportState(this)),
      analysis_(new AnalysisState(this)),
      ai_(new AIState(this)),
      comparison_(std::make_unique<SessionComparison>(*this)),
      maskSpots_(std::make_unique<MaskSpotEditing>(*this)),
      versionHistory_(std::make_unique<VersionHistory>(*this)) {
  // Sanitized like every later document, so setDoc compares like with like.
  doc_ = bridge::EditDoc{.recipe = defaultRecipe_}.sanitized(defaultRecipe_);
  viewportRefineTimer_.setSingleShot(true);
  // Neither viewport-only nor with analysis: the timer asks for a full render once zoom and pan
  // rest.
  connect(&viewportRefineTimer_, &QTimer::timeout, this, [this] { enqueueRender(false, false); });
  for (auto changed : {&ViewportState::zoomScaleChanged, &ViewportState::panOffsetChanged})
    connect(viewport_, changed, this, &EditSession::refreshAccessibilityValue);
  connect(this, &EditSession::photoSizeChanged, this, &EditSession::refreshAccessibilityValue);
  connect(this, &EditSession::canvasLogicalSizeChanged, this, &EditSession::refreshAccessibilityValue);
  connect(this, &EditSession::metalSurfaceWidthChanged, this, &EditSession::refreshAccessibilityValue);
  // No signal has fired yet, so the first value is set by hand.
  refreshAccessibilityValue();
}

// Defined here because the header only forward-declares the types its unique_ptr members delete.
EditSession::~EditSession() = default;

void EditSession::bind(SessionLibrary *library) {
  library_ = library;
  // The QPointer clears itself when the library's object is destroyed, which library() checks
  // before handing out the raw pointer.
  libraryLifetime_ = library ? library->libraryObject() : nullptr;
  emit libraryChanged();
}

SessionLibrary *EditSession::library() const { return libraryLifetime_ ? library_ : nullptr; }

void EditSession::setDoc(const bridge::EditDoc &doc) {
  if (refusesEdits()) {
    // A control that moved on its own reads the document back; a change
    // asked for is told why it did not happen.
    if (doc.sanitized(defaultRecipe_) != doc_) tellStillOpening();
    emit docChanged();
    return;
  }
  assign(doc_, doc.sanitized(defaultRecipe_), &EditSession::docChanged);
}

// The document is stored first, since neither the commit nor the render is passed one.
void EditSession::applyToolEdit(const bridge::EditDoc &next, const QString &label, bool commitNow) {
  setDoc(next);
  if (commitNow)
    commit(label);
  else
    commitSoon(label, std::nullopt);
  enqueueRender(false, true);
}

void EditSession::assignImage(std::optional<QImage> &field, std::optional<QImage> value,
                              void (EditSession::*changed)()) {
  // Compared before the move empties `value`. Two empty fields are the same; an equal picture
  // under another cache key still signals.
  const bool same = field.has_value() == value.has_value() && (!field || field->cacheKey() == value->cacheKey());
  field = std::move(value);
  if (!same) emit(this->*changed)();
}

bool EditSession::suppressFraming() const { return suppressesFraming(viewport_->destination()); }

bool EditSession::suppressesFraming(EditorDestination destination) {
  return destination == EditorDestination::Crop || destination == EditorDestination::Masks;
}

bridge::CropM EditSession::shownCrop() const { return readbackCrop(doc_.crop, suppressFraming()); }

QSize EditSession::shownPictureSize() const {
  return shownCrop().outputSize(QSize(int(photoWidth_), int(photoHeight_)));
}

CanvasMap EditSession::canvasMap(QSizeF canvasSize) const {
  const CropMapping picture(shownCrop(), QSize(int(photoWidth_), int(photoHeight_)));
  const QSize size = picture.pictureSize();
  return {picture, ViewportPhysics::displayedImageRect(size.width(), size.height(), canvasSize, displayInset(),
                                                       viewport_->zoomScale(), shownPan())};
}

// Rounds the picture's top-left corner to whole display pixels and adds the difference to the pan.
// With two pixels per point, a left edge at 10.3 is pixel 20.6, rounds to 21, and the pan grows by
// 0.2 to put the edge at 10.5. At other than whole scales the pan stays as it is.
QPointF EditSession::shownPan() const {
  const QPointF pan = viewport_->panOffset();
  const double zoom = viewport_->zoomScale();
  if (!(zoom > 0) || !ViewportPhysics::wholeScale(actualViewportScale())) return pan;
  const QSize shown = shownPictureSize();
  const QRectF rect =
      ViewportPhysics::displayedImageRect(shown.width(), shown.height(), canvasLogicalSize_, displayInset(), zoom, pan);
  const double factor = backingFactor();
  const auto onWholePixel = [factor](double edge) { return (std::round(edge * factor) - edge * factor) / factor; };
  return pan + QPointF(onWholePixel(rect.left()), onWholePixel(rect.top()));
}

bool EditSession::compareAvailable() const { return photoId_ && !suppressFraming(); }

bool EditSession::referenceCompareActive() const {
  // A negative split fraction means the split is off.
  return viewport_->showReference() && viewport_->splitFraction() >= 0 && comparison_->referenceImage() &&
         comparison_->hasDistinctReference();
}

double EditSession::displayInset() const { return ViewportPhysics::computedInset(canvasLogicalSize_); }

double EditSession::backingFactor() const {
  return metalSurfaceWidth_ >= 2 && canvasLogicalSize_.width() > 1
             ? double(metalSurfaceWidth_) / canvasLogicalSize_.width()
             : 1.0;
}

// Measured on the picture shown, cropped and turned, not on the whole photo:
// at 1 each of its pixels, the pixels an export at full size has, takes one
// display pixel, in every crop.
double EditSession::viewportFitScale() const { return fitScaleOf(shownPictureSize()); }

// For example, a picture 6000 pixels wide fitted into 1500 points at two pixels per point gives 2
// × 1500 / 6000 = 0.5, before the zoom limits apply. Without a usable picture or canvas the answer
// is 1. The negated comparisons also catch NaN.
double EditSession::fitScaleOf(QSize shown) const {
  if (shown.width() < 1 || shown.height() < 1) return 1;
  if (!(canvasLogicalSize_.width() > 1) || !(canvasLogicalSize_.height() > 1)) return 1;
  const QRectF fitted =
      ViewportPhysics::fittedImageRect(shown.width(), shown.height(), canvasLogicalSize_, displayInset());
  if (!(fitted.width() > 1)) return 1;
  const double scale = backingFactor() * fitted.width() / double(shown.width());
  return std::clamp(scale, ViewportPhysics::minZoom, ViewportPhysics::maxZoom);
}

// Zoom is relative to the fit: zoom 2 at a fit scale of 0.5 is actual size, 1. A zoom of zero or
// less counts as fitted.
double EditSession::actualViewportScale() const {
  const double zoom = viewport_->zoomScale();
  return zoom > 0 ? zoom * viewportFitScale() : viewportFitScale();
}

QString EditSession::displayPhotoName() const {
  return pendingPhotoPath_ ? QFileInfo(*pendingPhotoPath_).fileName() : photoName_;
}

std::optional<QString> EditSession::displayPhotoPath() const {
  return pendingPhotoPath_ ? pendingPhotoPath_ : photoPath_;
}

std::optional<bridge::RawWhiteBalanceM> EditSession::rawWhiteBalance() const {
  if (!isRaw_) return std::nullopt;
  bridge::RawWhiteBalanceM value;
  // The document's own balance wins over the as-shot one from the metadata; with neither there is
  // nothing to send.
  if (doc_.rawWhiteBalance) {
    value = *doc_.rawWhiteBalance;
  } else if (rawWhiteBalanceMeta_) {
    value = {bridge::RawWhiteBalanceMode::AsShot, rawWhiteBalanceMeta_->asShot.kelvin,
             rawWhiteBalanceMeta_->asShot.tint};
  } else {
    return std::nullopt;
  }
  return value.resolved(rawWhiteBalanceMeta_);
}

bool EditSession::lensPayload() const {
  return isRaw_ && doc_.lensCorrection && lensCorrectionMeta_ && lensCorrectionMeta_->isMatched();
}

double EditSession::manualDistortionPayload() const {
  // Checked before the clamp, which would let NaN through.
  if (!isRaw_ || !std::isfinite(doc_.manualDistortion)) return 0;
  return std::clamp(doc_.manualDistortion, -100.0, 100.0);
}

// Forgets the preset and any preview without touching doc_, so a look already in the document
// stays there.
void EditSession::clearActivePreset() {
  presetBaseRecipe_.reset();
  presetBaseCurves_.reset();
  activePresetTarget_.reset();
  emit activePresetTargetChanged();
  assign(presetStrength_, 1.0, &EditSession::presetStrengthChanged);
  presetRawWbStart_.reset();
  peekBaseDoc_.reset();
  peekDoc_.reset();
  peekedPreset_.reset();
  emit peekedPresetChanged();
}

}  // namespace vornel::session
