#include "library/store/library_store.h"

#include "library/store/screen_profile_source.h"
#include "session/answer_on.h"
#include "session/edit_session.h"
#include "shell/core/proof_mode_setting.h"

namespace vornel::library {

void LibraryStore::setProofMode(const bridge::ProofMode &mode) {
  if (!assign(proofMode_, mode, &LibraryStore::proofModeChanged)) return;
  shell::storeProofMode(defaults_, mode);
  pushProofMode();
}

void LibraryStore::pushProofMode() {
  std::optional<QByteArray> iccData;
  std::optional<bridge::DisplayProofSpace> space;
  switch (proofMode_.kind()) {
    case bridge::ProofMode::Kind::Off: break;
    case bridge::ProofMode::Kind::MatchDisplay:
      if (screen_) iccData = screen_->screenProfile();
      break;
    case bridge::ProofMode::Kind::Target: space = proofMode_.space(); break;
  }
  session::answerOn(this, engine_->setDisplayProfile(iccData, space), [this](bridge::EngineResult<bridge::Done> done) {
    if (!done) {
      setStatus(QStringLiteral("Soft proof failed: ") + done.error().description(), kit::ToastKind::Failure);
      return;
    }
    if (session_->metalSurfaceAttached()) session_->scheduleRender();
  });
}

}  // namespace vornel::library
