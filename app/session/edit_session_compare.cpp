#include "bridge/engine_replies.h"
#include "bridge/engine_requests.h"
#include "bridge/grading_engine.h"
#include "bridge/recipe_sidecar_store.h"
#include "library/library_formats.h"
#include "session/answer_on.h"
#include "session/edit_session.h"
#include "session/session_library.h"
#include "session/viewport_state.h"

#include <QFileInfo>

#include <algorithm>

namespace vornel::session {

using bridge::EngineResult;

// ---- read-back images of the other side ----

void EditSession::ensureBeforeReadback(const QString &photoId) {
  const bool suppress = suppressFraming();
  const BeforeReadbackKey key{photoId, readbackCrop(doc_.crop, suppress), readbackEdge(), suppress};
  beforeRequestedKey_ = key;
  if (beforeReadbackKey_ == key && beforePreviewImage_) return;
  // An image of another crop, size or photo is never shown, not even while
  // its successor renders.
  if (beforePreviewImage_) assignImage(beforePreviewImage_, std::nullopt, &EditSession::beforePreviewImageChanged);
  if (beforeRenderInFlightKey_) return;  // taken up when the running one ends

  beforeRenderInFlightKey_ = key;
  answerOn(this, engine_->renderRaw(makeBeforeReq(key)), [this, key](EngineResult<bridge::GradedBuffer> reply) {
    beforeRenderInFlightKey_.reset();
    if (beforeRequestedKey_ == key) {
      if (reply) {
        QImage image = makeImage(*reply);
        assignImage(beforePreviewImage_, image.isNull() ? std::nullopt : std::optional<QImage>(std::move(image)),
                    &EditSession::beforePreviewImageChanged);
        beforeReadbackKey_ = key;
      } else {
        beforeReadbackKey_.reset();
      }
    } else if (beforeRequestedKey_ && beforeRequestedKey_->pid == photoId_) {
      ensureBeforeReadback(beforeRequestedKey_->pid);
    }
  });
}

bridge::RenderReq EditSession::makeBeforeReq(const BeforeReadbackKey &key) const {
  bridge::RenderReq request;
  request.photoId = key.pid;
  request.recipe = defaultRecipe_;
  request.maxEdge = key.edge;
  request.lensCorrection = false;
  request.manualDistortion = 0;
  request.crop = key.crop;
  request.stamp = bridge::StampM{.on = false, .text = QString()};
  request.revision = 0;
  return request;
}

void EditSession::ensureReferenceReadback() {
  if (!referencePath_ || referencePath_ == photoPath_) return;
  const ReferenceReadbackKey key{*referencePath_, readbackEdge()};
  if (referenceReadbackKey_ == key && referenceImage_) return;
  if (referenceRenderInFlight_) return;
  referenceRenderInFlight_ = true;
  referenceReadbackKey_ = key;

  const bool isRaw = library::LibraryFormats::isRaw(QFileInfo(key.path).suffix());
  const bridge::EditDoc doc = referenceDoc(key.path);
  const quint64 run = referenceRun_;
  if (referencePhotoId_) {
    renderReference(key, isRaw, doc, run);
    return;
  }
  answerOn(this, engine_->open(key.path), [this, key, isRaw, doc, run](EngineResult<bridge::PhotoMeta> reply) {
    if (run != referenceRun_) {
      // Chosen again or cleared while opening: this photo is nobody's now.
      if (reply) engine_->closePhoto(reply->id);
      return;
    }
    if (!reply) {
      referenceReadbackKey_.reset();
      referenceRenderInFlight_ = false;
      return;
    }
    referencePhotoId_ = reply->id;
    referenceRawMeta_ = reply->rawWhiteBalance;
    renderReference(key, isRaw, doc, run);
  });
}

bridge::EditDoc EditSession::referenceDoc(const QString &path) const {
  if (SessionLibrary *library = this->library())
    if (const std::optional<bridge::RecipeSidecar> sidecar = library->recipeStore().load(path))
      return sidecar->toEditDoc();
  bridge::EditDoc doc;
  doc.recipe = defaultRecipe_;
  return doc;
}

void EditSession::renderReference(const ReferenceReadbackKey &key, bool isRaw, const bridge::EditDoc &doc,
                                  quint64 run) {
  bridge::RenderReq request;
  request.photoId = *referencePhotoId_;
  request.recipe = doc.recipe;
  request.maxEdge = key.edge;
  if (isRaw) {
    std::optional<bridge::RawWhiteBalanceM> balance = doc.rawWhiteBalance;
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
  answerOn(this, engine_->renderRaw(request), [this, run](EngineResult<bridge::GradedBuffer> reply) {
    if (run != referenceRun_) return;
    referenceRenderInFlight_ = false;
    if (!reply) {
      referenceReadbackKey_.reset();
      return;
    }
    QImage image = makeImage(*reply);
    assignImage(referenceImage_, image.isNull() ? std::nullopt : std::optional<QImage>(std::move(image)),
                &EditSession::referenceImageChanged);
  });
}

// ---- comparison commands ----

void EditSession::toggleBeforeAfter() {
  const bool on = !viewport_->showBefore();
  viewport_->setShowBefore(on);
  if (on) viewport_->setSplitFraction(-1);
  enqueueRender(false, true);
}

void EditSession::toggleSplit() {
  viewport_->setShowBefore(false);
  viewport_->setSplitFraction(viewport_->splitFraction() >= 0 ? -1 : 0.5);
  enqueueRender(false, true);
}

void EditSession::setSplitFraction(double fraction) {
  if (!(viewport_->splitFraction() >= 0)) return;
  viewport_->setSplitFraction(std::clamp(fraction, 0.0, 1.0));
  // A read-back canvas moves the divider over the images it holds.
  if (!usingReadback_) enqueueRender(false, false);
}

void EditSession::beginBeforeHold() {
  if (beforeHoldPriorSplitFraction_) return;
  beforeHoldPriorSplitFraction_ = viewport_->splitFraction();
  viewport_->setSplitFraction(-1);
  viewport_->setShowBefore(true);
  enqueueRender(false, true);
}

void EditSession::endBeforeHold() {
  if (!beforeHoldPriorSplitFraction_) return;
  const double prior = *beforeHoldPriorSplitFraction_;
  beforeHoldPriorSplitFraction_.reset();
  viewport_->setShowBefore(false);
  viewport_->setSplitFraction(prior);
  enqueueRender(false, true);
}

void EditSession::setReference(const QString &path) {
  if (referencePath_ != path) {
    closeReferencePhoto();
    assign(referencePath_, std::optional<QString>(path), &EditSession::referencePathChanged);
    assign(referenceName_, std::optional<QString>(QFileInfo(path).fileName()), &EditSession::referenceNameChanged);
    assignImage(referenceImage_, std::nullopt, &EditSession::referenceImageChanged);
    referenceReadbackKey_.reset();
  }
  viewport_->setShowReference(true);
  viewport_->setShowBefore(false);
  if (viewport_->splitFraction() < 0) viewport_->setSplitFraction(0.5);
  enqueueRender(false, true);
}

void EditSession::clearReference() {
  closeReferencePhoto();
  if (referencePath_) {
    referencePath_.reset();
    emit referencePathChanged();
  }
  if (referenceName_) {
    referenceName_.reset();
    emit referenceNameChanged();
  }
  assignImage(referenceImage_, std::nullopt, &EditSession::referenceImageChanged);
  referenceReadbackKey_.reset();
  viewport_->setShowReference(false);
  enqueueRender(false, true);
}

void EditSession::toggleReferenceCompare() {
  if (!referencePath_) return;
  const bool on = !viewport_->showReference();
  viewport_->setShowReference(on);
  if (on) {
    viewport_->setShowBefore(false);
    if (viewport_->splitFraction() < 0) viewport_->setSplitFraction(0.5);
  }
  enqueueRender(false, true);
}

void EditSession::closeReferencePhoto() {
  ++referenceRun_;
  if (referencePhotoId_) {
    // Closing is housekeeping: a failure leaves nothing to tell the user.
    engine_->closePhoto(*referencePhotoId_);
    referencePhotoId_.reset();
  }
  referenceRawMeta_.reset();
  referenceRenderInFlight_ = false;
}

}  // namespace vornel::session
