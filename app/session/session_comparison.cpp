/*
 * Renders the comparison's other side through the engine and switches the viewport between
 * whole-before, split and reference views. The two ensure methods compare a key of what is wanted
 * with the key of what is held, start at most one current render per side, and take the answer in
 * a callback. A late before answer is recognised by its key, a late reference answer by its run
 * number. The commands only change viewport state and then enqueue a render; a negative split
 * fraction means no split.
 */
#include "session/session_comparison.h"

#include "bridge/engine_replies.h"
#include "bridge/engine_requests.h"
#include "bridge/grading_engine.h"
#include "document/recipe_sidecar_store.h"
#include "photos/library_formats.h"
#include "kit/future_result.h"
#include "session/edit_session.h"
#include "session/session_library.h"
#include "session/viewport_state.h"

#include <QFileInfo>

#include <algorithm>

namespace vornel::session {

using bridge::EngineResult;

// ---- read-back images of the other side ----

bool SessionComparison::hasDistinctReference() const {
  // A reference that is the open photo itself counts as none, so no second copy of it is opened.
  return referencePath_ && referencePath_ != session_.photoPath();
}

void SessionComparison::ensureBeforeReadback(const QString &photoId) {
  const bool suppress = session_.suppressFraming();
  const BeforeReadbackKey key{photoId, EditSession::readbackCrop(session_.doc().crop, suppress),
                              session_.readbackEdge(), suppress, session_.readbackRegion()};
  // Recorded before the early returns, so an answer still under way for an older key is seen as
  // outdated when it arrives.
  beforeRequestedKey_ = key;
  // Compares everything but the region: after a pan the old image still shows the right picture,
  // after a crop change it does not.
  const bool samePicture = beforeReadbackKey_ && beforeReadbackKey_->picture() == key.picture();
  if (beforePreviewImage_ && samePicture &&
      (beforeReadbackKey_ == key || session_.readbackCoversView(*beforePreviewImage_, beforePictureSize_)))
    return;
  // An image of another crop, size or photo is never shown, not even while
  // its successor renders; one of another part of the picture is.
  if (beforePreviewImage_ && !samePicture)
    session_.assignImage(beforePreviewImage_, std::nullopt, &EditSession::beforePreviewImageChanged);
  if (beforeRenderInFlightKey_) return;  // taken up when the running one ends

  beforeRenderInFlightKey_ = key;
  kit::onAnswer(&session_, session_.engine().renderRaw(makeBeforeReq(key)),
                [this, key](EngineResult<bridge::GradedBuffer> reply) {
                  // Cleared first, because the repeated call below would otherwise return at the
                  // in-flight check.
                  beforeRenderInFlightKey_.reset();
                  if (beforeRequestedKey_ == key) {
                    if (reply) {
                      QImage image = EditSession::makeImage(*reply);
                      beforePictureSize_ = EditSession::pictureSize(*reply);
                      session_.assignImage(beforePreviewImage_,
                                           image.isNull() ? std::nullopt : std::optional<QImage>(std::move(image)),
                                           &EditSession::beforePreviewImageChanged);
                      beforeReadbackKey_ = key;
                    } else {
                      beforeReadbackKey_.reset();
                    }
                  } else if (beforeRequestedKey_ && beforeRequestedKey_->pid == session_.photoId()) {
                    // Asks again with a key built from the session's present state, so several
                    // changes during one render cost one more render, not one each. A request for
                    // a photo no longer open is dropped.
                    ensureBeforeReadback(beforeRequestedKey_->pid);
                  }
                });
}

// The unedited side: default recipe, no lens correction, manual distortion or stamp. The crop and
// region are kept from the key so that both sides frame the same part of the photo.
bridge::RenderReq SessionComparison::makeBeforeReq(const BeforeReadbackKey &key) const {
  bridge::RenderReq request;
  request.photoId = key.pid;
  request.recipe = session_.defaultRecipe();
  request.maxEdge = key.edge;
  request.lensCorrection = false;
  request.manualDistortion = 0;
  request.crop = key.crop;
  request.stamp = bridge::StampM{.on = false, .text = QString()};
  request.region = key.region;
  request.revision = 0;
  return request;
}

// Opens the reference once and keeps its engine id, so a later read-back at another size goes
// straight to rendering.
void SessionComparison::ensureReferenceReadback() {
  if (!hasDistinctReference()) return;
  const ReferenceReadbackKey key{*referencePath_, session_.readbackEdge()};
  if (referenceReadbackKey_ == key && referenceImage_) return;
  if (referenceRenderInFlight_) return;
  referenceRenderInFlight_ = true;
  // Set before the answer comes; each failure path resets it, so the next call tries again.
  referenceReadbackKey_ = key;

  const bool isRaw = library::LibraryFormats::isRaw(QFileInfo(key.path).suffix());
  const bridge::EditDoc doc = referenceDoc(key.path);
  // The run as it stands now, carried through both the open and the render, to be compared with
  // the member when each answers.
  const quint64 run = referenceRun_;
  if (referencePhotoId_) {
    renderReference(key, isRaw, doc, run);
    return;
  }
  kit::onAnswer(&session_, session_.engine().open(key.path),
                [this, key, isRaw, doc, run](EngineResult<bridge::PhotoMeta> reply) {
                  if (run != referenceRun_) {
                    // Chosen again or cleared while opening: this photo is nobody's now.
                    if (reply) session_.engine().closePhoto(reply->id);
                    return;
                  }
                  if (!reply) {
                    referenceReadbackKey_.reset();
                    referenceRenderInFlight_ = false;
                    return;
                  }
                  // Stored only after the run check, so the id always belongs to the chosen
                  // reference and closeReferencePhoto can close it.
                  referencePhotoId_ = reply->id;
                  referenceRawMeta_ = reply->rawWhiteBalance;
                  renderReference(key, isRaw, doc, run);
                });
}

// The reference is shown with its own saved edits; with no library bound or no saved document it
// falls back to the session's default recipe.
bridge::EditDoc SessionComparison::referenceDoc(const QString &path) const {
  SessionLibrary *library = session_.library();
  return bridge::editDocOr(library ? library->recipeStore().load(path) : std::nullopt, session_.defaultRecipe());
}

void SessionComparison::renderReference(const ReferenceReadbackKey &key, bool isRaw, const bridge::EditDoc &doc,
                                        quint64 run) {
  bridge::RenderReq request;
  request.photoId = *referencePhotoId_;
  request.recipe = doc.recipe;
  request.maxEdge = key.edge;
  if (isRaw) {
    std::optional<bridge::RawWhiteBalanceM> balance = doc.rawWhiteBalance;
    // With no saved balance the camera's as-shot values stand in. If the open reported none
    // either, the request carries no raw balance at all.
    if (!balance && referenceRawMeta_)
      balance = bridge::RawWhiteBalanceM{.mode = bridge::RawWhiteBalanceMode::AsShot,
                                         .kelvin = referenceRawMeta_->asShot.kelvin,
                                         .tint = referenceRawMeta_->asShot.tint};
    if (balance) request.rawWb = balance->resolved(referenceRawMeta_);
  }
  request.lensCorrection = doc.lensCorrection;
  request.manualDistortion = doc.manualDistortion;
  request.editState = doc.editState();
  request.crop = doc.crop;
  request.stamp = doc.stamp;
  request.revision = 0;
  kit::onAnswer(&session_, session_.engine().renderRaw(request), [this, run](EngineResult<bridge::GradedBuffer> reply) {
    // Leaves the in-flight flag alone: closeReferencePhoto has already cleared it, and by now it
    // may stand for the newer reference's render.
    if (run != referenceRun_) return;
    referenceRenderInFlight_ = false;
    if (!reply) {
      referenceReadbackKey_.reset();
      return;
    }
    QImage image = EditSession::makeImage(*reply);
    session_.assignImage(referenceImage_, image.isNull() ? std::nullopt : std::optional<QImage>(std::move(image)),
                         &EditSession::referenceImageChanged);
  });
}

// Forgetting the requested key makes a running render's answer go unused. The in-flight key stays
// until that answer, so a new request meanwhile waits for it.
void SessionComparison::dropBeforeReadback() {
  session_.assignImage(beforePreviewImage_, std::nullopt, &EditSession::beforePreviewImageChanged);
  beforeReadbackKey_.reset();
  beforeRequestedKey_.reset();
}

// ---- comparison commands ----

void SessionComparison::toggleBeforeAfter() {
  const bool on = !session_.viewport().showBefore();
  session_.viewport().setShowBefore(on);
  // The whole-canvas before view and the split exclude each other, so turning one on ends the
  // other.
  if (on) session_.viewport().setSplitFraction(-1);
  session_.enqueueRender(false, true);
}

void SessionComparison::toggleSplit() {
  session_.viewport().setShowBefore(false);
  // Switches between off (-1) and an even split (0.5); a divider moved to 0.3 is not remembered.
  session_.viewport().setSplitFraction(session_.viewport().splitFraction() >= 0 ? -1 : 0.5);
  session_.enqueueRender(false, true);
}

void SessionComparison::setSplitFraction(double fraction) {
  // Moves an existing divider but never opens a split. Once one is open, the fraction is held to
  // the canvas: 1.3 becomes 1.0.
  if (!(session_.viewport().splitFraction() >= 0)) return;
  session_.viewport().setSplitFraction(std::clamp(fraction, 0.0, 1.0));
  // A read-back canvas moves the divider over the images it holds.
  if (!session_.usingReadback()) session_.enqueueRender(false, false);
}

void SessionComparison::beginBeforeHold() {
  // A repeated begin, as from key repeat, must not save again: it would store the -1 set below and
  // lose the user's divider.
  if (beforeHoldPriorSplitFraction_) return;
  beforeHoldPriorSplitFraction_ = session_.viewport().splitFraction();
  session_.viewport().setSplitFraction(-1);
  session_.viewport().setShowBefore(true);
  session_.enqueueRender(false, true);
}

void SessionComparison::endBeforeHold() {
  // An end without a begin changes nothing. Otherwise the saved fraction comes back, so a split at
  // 0.3 returns at 0.3 and no split stays -1.
  if (!beforeHoldPriorSplitFraction_) return;
  const double prior = *beforeHoldPriorSplitFraction_;
  beforeHoldPriorSplitFraction_.reset();
  session_.viewport().setShowBefore(false);
  session_.viewport().setSplitFraction(prior);
  session_.enqueueRender(false, true);
}

void SessionComparison::setReference(const QString &path) {
  // Choosing the same path again keeps the opened photo and its image and only brings the
  // comparison back into view.
  if (referencePath_ != path) {
    // Comes before the new path is assigned, so that answers for the old reference are already
    // outdated.
    closeReferencePhoto();
    session_.assign(referencePath_, std::optional<QString>(path), &EditSession::referencePathChanged);
    session_.assign(referenceName_, std::optional<QString>(QFileInfo(path).fileName()),
                    &EditSession::referenceNameChanged);
    session_.assignImage(referenceImage_, std::nullopt, &EditSession::referenceImageChanged);
    referenceReadbackKey_.reset();
  }
  session_.viewport().setShowReference(true);
  session_.viewport().setShowBefore(false);
  // An open split keeps its divider; only a closed one starts in the middle.
  if (session_.viewport().splitFraction() < 0) session_.viewport().setSplitFraction(0.5);
  session_.enqueueRender(false, true);
}

void SessionComparison::clearReference() {
  closeReferencePhoto();
  if (referencePath_) {
    referencePath_.reset();
    emit session_.referencePathChanged();
  }
  if (referenceName_) {
    referenceName_.reset();
    emit session_.referenceNameChanged();
  }
  session_.assignImage(referenceImage_, std::nullopt, &EditSession::referenceImageChanged);
  referenceReadbackKey_.reset();
  session_.viewport().setShowReference(false);
  session_.enqueueRender(false, true);
}

void SessionComparison::toggleReferenceCompare() {
  // Hiding keeps the reference and its image for the next toggle; clearReference is what lets them
  // go.
  if (!referencePath_) return;
  const bool on = !session_.viewport().showReference();
  session_.viewport().setShowReference(on);
  if (on) {
    session_.viewport().setShowBefore(false);
    if (session_.viewport().splitFraction() < 0) session_.viewport().setSplitFraction(0.5);
  }
  session_.enqueueRender(false, true);
}

void SessionComparison::closeReferencePhoto() {
  // Outdates the open and render answers still to come, even when no photo id has arrived yet; the
  // open's callback then closes its photo itself.
  ++referenceRun_;
  if (referencePhotoId_) {
    // Closing is housekeeping: a failure leaves nothing to tell the user.
    session_.engine().closePhoto(*referencePhotoId_);
    referencePhotoId_.reset();
  }
  referenceRawMeta_.reset();
  // An outdated answer does not clear this flag, so left set it would block the next reference's
  // read-back for good.
  referenceRenderInFlight_ = false;
}

}  // namespace vornel::session
