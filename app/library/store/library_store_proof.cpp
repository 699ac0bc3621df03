/*
 * Applies the soft-proof mode. A changed mode is stored in the settings and then translated into
 * what the engine takes as display profile; the engine's answer comes back later, and either
 * reports a failure or asks for a new render.
 */
#include "library/store/library_store.h"

#include "kit/assign_notifying.h"
#include "library/store/library_store_private.h"
#include "library/store/screen_profile_source.h"
#include "kit/future_result.h"
#include "session/edit_session.h"
#include "basics/proof_mode_setting.h"

namespace vornel::library {

void LibraryStore::setProofMode(const bridge::ProofMode &mode) {
  if (!kit::assignNotifying(*this, d_->proofMode, mode, &LibraryStore::proofModeChanged)) return;
  shell::storeProofMode(d_->defaults, mode);
  pushProofMode();
}

void LibraryStore::pushProofMode() {
  std::optional<QByteArray> iccData;
  std::optional<bridge::DisplayProofSpace> space;
  switch (d_->proofMode.kind()) {
    // At most one of the two values is set. Off leaves both empty, and so does MatchDisplay
    // without a screen source.
    case bridge::ProofMode::Kind::Off: break;
    case bridge::ProofMode::Kind::MatchDisplay:
      if (d_->screen) iccData = d_->screen->screenProfile();
      break;
    case bridge::ProofMode::Kind::Target: space = d_->proofMode.space(); break;
  }
  kit::onAnswer(this, d_->engine->setDisplayProfile(iccData, space), [this](bridge::EngineResult<bridge::Done> done) {
    if (!done) {
      setStatus(QStringLiteral("Soft proof failed: ") + done.error().description(), kit::ToastKind::Failure);
      return;
    }
    if (d_->session->metalSurfaceAttached()) d_->session->scheduleRender();
  });
}

}  // namespace vornel::library
