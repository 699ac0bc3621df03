#include "bridge/engine_replies.h"
#include "bridge/engine_requests.h"
#include "bridge/grading_engine.h"
#include "kit/future_result.h"
#include "session/edit_session.h"
#include "session/session_library.h"

namespace vornel::session {

bridge::RenderReq EditSession::makeGradedThumbReq() const {
  bridge::RenderReq request{
      .photoId = photoId_.value_or(QString()),
      .recipe = doc_.recipe,
      .maxEdge = gradedThumbEdge,
      .rawWb = rawWhiteBalance(),
      .lensCorrection = lensPayload(),
      .manualDistortion = manualDistortionPayload(),
  };
  if (doc_.hasEditState()) request.editState = doc_.editState();
  if (!doc_.crop.isIdentity()) request.crop = doc_.crop;
  if (doc_.stamp.on) request.stamp = doc_.stamp;
  return request;
}

// Keeps the library's picture of the open photo current after each recorded
// step. The image is stored under the hash of the document it was rendered
// from, so an answer overtaken by a later step never passes for it.
void EditSession::scheduleGradedThumb() {
  if (!photoId_ || !photoPath_) return;
  SessionLibrary *library = this->library();
  if (!library) return;
  const QString hash = doc_.renderHash();
  const QString path = *photoPath_;
  if (library->gradedThumbIsUpToDate(path, hash)) return;
  kit::onAnswer(this, engine_->renderRaw(makeGradedThumbReq()),
                [this, path, hash](bridge::EngineResult<bridge::GradedBuffer> reply) {
                  if (!reply) return;
                  const QImage image = makeImage(*reply);
                  if (image.isNull()) return;
                  if (SessionLibrary *library = this->library()) library->storeGradedThumb(image, path, hash);
                });
}

}  // namespace vornel::session
