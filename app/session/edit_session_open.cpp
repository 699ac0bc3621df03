#include "bridge/recipe_sidecar_store.h"
#include "session/edit_session.h"

namespace vornel::session {

int EditSession::beginOpen(const QString &path) {
  ++openGeneration_;
  emit openGenerationChanged();
  assign(pendingPhotoPath_, std::optional<QString>(path), &EditSession::pendingPhotoPathChanged);
  openPreviewCleared_ = false;
  assignImage(openingPreview_, std::nullopt, &EditSession::openingPreviewChanged);
  return openGeneration_;
}

void EditSession::setOpeningPreview(const QImage &image, int generation) {
  if (!isCurrentOpen(generation) || openPreviewCleared_) return;
  assignImage(openingPreview_, image, &EditSession::openingPreviewChanged);
}

void EditSession::clearOpeningPreview() {
  openPreviewCleared_ = true;
  assignImage(openingPreview_, std::nullopt, &EditSession::openingPreviewChanged);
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
  assign(versions_, QList<bridge::PhotoVersion>(), &EditSession::versionsChanged);
  compareStash_.reset();
  heldVersionDoc_.reset();
  assign(lastSyncedAt_, std::optional<QDateTime>(), &EditSession::lastSyncedAtChanged);
  fresh.stamp.text = stampDateText;

  QList<bridge::HistoryStep> savedHistory;
  if (SessionLibrary *library = this->library()) {
    bridge::RecipeSidecarStore &store = library->recipeStore();
    if (const std::optional<bridge::RecipeSidecar> sidecar = store.load(path)) {
      sidecar->apply(fresh);
      QList<bridge::PhotoVersion> versions;
      for (const bridge::PhotoVersionSidecar &version : sidecar->versions.value_or(QList<bridge::PhotoVersionSidecar>{}))
        versions.append(version.toVersion());
      assign(versions_, versions, &EditSession::versionsChanged);
      assign(lastSyncedAt_, sidecar->lastSyncedAt, &EditSession::lastSyncedAtChanged);
      if (store.lastLoadWasRecovered())
        library->setStatus(QStringLiteral("Recovered edits for this photo after a move"), kit::ToastKind::Success);
      for (const bridge::HistoryStepSidecar &step : sidecar->history.value_or(QList<bridge::HistoryStepSidecar>{}))
        savedHistory.append(step.toStep());
    }
  }

  if (!meta.isRaw) {
    fresh.rawWhiteBalance.reset();
  } else if (!fresh.rawWhiteBalance && meta.rawWhiteBalance) {
    fresh.rawWhiteBalance = bridge::RawWhiteBalanceM{bridge::RawWhiteBalanceMode::AsShot,
                                                     meta.rawWhiteBalance->asShot.kelvin,
                                                     meta.rawWhiteBalance->asShot.tint};
  }
  setDoc(fresh);
  pruneAutomaticVersions();
  sessionStartDoc_ = doc_;

  if (!savedHistory.isEmpty()) {
    assign(history_, savedHistory, &EditSession::historyChanged);
    setHistoryIndex(int(savedHistory.size()) - 1);
    refreshUndoFlags();
  } else {
    assign(history_, QList<bridge::HistoryStep>(), &EditSession::historyChanged);
    setHistoryIndex(-1);
    commit(QStringLiteral("Open"));
  }

  enqueueRender(false, true);

  // Every open photo keeps its decoded image in the engine: without this,
  // browsing through a folder grows memory until the process dies.
  if (previousPhotoId && *previousPhotoId != meta.id) engine_->closePhoto(*previousPhotoId);
}

}  // namespace vornel::session
