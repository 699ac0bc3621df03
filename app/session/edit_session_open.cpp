#include "bridge/engine_replies.h"
#include "bridge/grading_engine.h"
#include "document/recipe_sidecar_store.h"
#include "kit/toast_kind.h"
#include "session/edit_session.h"
#include "session/session_library.h"
#include "session/version_history.h"

#include <QFileInfo>

namespace vornel::session {

namespace {

// What the photographer is told when the photo's sidecar exists but the last
// load could not use it; an unreadable one is moved out of the way first, so
// that it is told once and its bytes stay for rescue.
std::optional<QString> unusedSidecarMessage(bridge::RecipeSidecarStore &store, const QString &path) {
  const QString name = QFileInfo(path).fileName();
  switch (store.lastLoadProblem()) {
    case bridge::StoredSidecar::newerSchema:
      return name + QStringLiteral("’s edits were saved by a newer version of Vornel; changes to it won’t be saved");
    case bridge::StoredSidecar::unreadable:
      if (const std::optional<QString> keptName = store.keepUnreadableAside(path))
        return name + QStringLiteral("’s saved edits couldn’t be read and were kept aside as ") + *keptName +
               QStringLiteral("; the photo opens without them");
      return name + QStringLiteral("’s saved edits couldn’t be read; the photo opens without them");
    case bridge::StoredSidecar::none:
    case bridge::StoredSidecar::readable: break;
  }
  return std::nullopt;
}

}  // namespace

int EditSession::beginOpen(const QString &path) {
  ++openGeneration_;
  emit openGenerationChanged();
  assign(pendingPhotoPath_, std::optional<QString>(path), &EditSession::pendingPhotoPathChanged);
  requestedPhotoPath_ = path;
  openPreviewCleared_ = false;
  assignImage(openingPreview_, std::nullopt, &EditSession::openingPreviewChanged);
  return openGeneration_;
}

std::optional<QString> EditSession::stillOpeningText() const {
  if (!pendingPhotoPath_) return std::nullopt;
  return QFileInfo(*pendingPhotoPath_).fileName() + QStringLiteral(" is still opening — try again once it shows");
}

void EditSession::tellStillOpening() {
  // The status line alone: a slider dragged while the photo opens asks many
  // times, and the line already says "Opening…".
  if (SessionLibrary *library = this->library()) library->setStatusMessage(*stillOpeningText());
}

void EditSession::setOpeningPreview(const QImage &image, int generation) {
  if (!isCurrentOpen(generation) || openPreviewCleared_) return;
  assignImage(openingPreview_, image, &EditSession::openingPreviewChanged);
}

void EditSession::clearOpeningPreview() {
  // A frame shown while another photo opens is the previous photo's.
  if (pendingPhotoPath_) return;
  const bool firstFrame = !std::exchange(openPreviewCleared_, true);
  const bool hadPreview = openingPreview_.has_value();
  openingPreview_.reset();
  // Also without a preview: the canvas waits for the opened photo's frame.
  if (hadPreview || firstFrame) emit openingPreviewChanged();
}

void EditSession::clearPendingPhotoPath() {
  if (!pendingPhotoPath_) return;
  pendingPhotoPath_.reset();
  emit pendingPhotoPathChanged();
}

void EditSession::failOpen(int generation) {
  if (!isCurrentOpen(generation)) return;
  clearPendingPhotoPath();
  clearOpeningPreview();
}

void EditSession::loadPhoto(const bridge::PhotoMeta &meta, const QString &path, const QString &stampDateText) {
  const std::optional<QString> previousPhotoId = photoId_;

  clearPendingPhotoPath();
  metalHasGradedFrame_ = false;
  // A curve-target sample asked of the previous photo must not bend this
  // one's curve.
  ++tatGen_;
  tatPointIndex_.reset();
  tatSampling_ = false;

  assign(photoId_, std::optional<QString>(meta.id), &EditSession::photoIdChanged);
  assign(photoName_, meta.name, &EditSession::photoNameChanged);
  if (photoWidth_ != meta.width || photoHeight_ != meta.height) {
    photoWidth_ = meta.width;
    photoHeight_ = meta.height;
    emit photoSizeChanged();
  }
  assign(isRaw_, meta.isRaw, &EditSession::isRawChanged);
  assign(photoPath_, std::optional<QString>(path), &EditSession::photoPathChanged);
  assign(rawWhiteBalanceMeta_, meta.rawWhiteBalance, &EditSession::rawWhiteBalanceMetaChanged);
  assign(lensCorrectionMeta_, meta.lensCorrection, &EditSession::lensCorrectionMetaChanged);

  bridge::EditDoc fresh{.recipe = defaultRecipe_};
  clearActivePreset();
  aiRawWbStart_.reset();
  versionHistory_->forgetPhoto();
  fresh.stamp.text = stampDateText;

  QList<bridge::HistoryStep> savedHistory;
  if (SessionLibrary *library = this->library()) {
    bridge::RecipeSidecarStore &store = library->recipeStore();
    // A record still waiting is the newest edit: one whose write failed
    // stays waiting until a write succeeds.
    const std::optional<bridge::RecipeSidecar> sidecar = store.currentSidecar(path);
    savedHistory = versionHistory_->takeSaved(sidecar, store.lastLoadProblem() == bridge::StoredSidecar::newerSchema);
    if (const std::optional<QString> message = unusedSidecarMessage(store, path))
      library->setStatus(*message, kit::ToastKind::Warning);
    if (sidecar) {
      sidecar->apply(fresh);
      if (store.lastLoadWasRecovered())
        library->setStatus(QStringLiteral("Recovered edits for this photo after a move"), kit::ToastKind::Success);
    }
  }

  if (!meta.isRaw) {
    fresh.rawWhiteBalance.reset();
  } else if (!fresh.rawWhiteBalance && meta.rawWhiteBalance) {
    fresh.rawWhiteBalance = bridge::RawWhiteBalanceM{
        bridge::RawWhiteBalanceMode::AsShot, meta.rawWhiteBalance->asShot.kelvin, meta.rawWhiteBalance->asShot.tint};
  }
  setDoc(fresh);
  versionHistory_->beginPhoto(savedHistory);

  enqueueRender(false, true);

  // Every open photo keeps its decoded image in the engine: without this,
  // browsing through a folder grows memory until the process dies.
  if (previousPhotoId && *previousPhotoId != meta.id) engine_->closePhoto(*previousPhotoId);
}

}  // namespace vornel::session
