/*
 * Keeps the proof mode as one text in the settings; both directions use the same key and leave the
 * format to ProofMode, so whatever storeProofMode writes, loadProofMode can read.
 */
#include "basics/proof_mode_setting.h"

#include "basics/app_defaults.h"

namespace vornel::shell {

bridge::ProofMode loadProofMode(const AppDefaults &defaults) {
  return bridge::ProofMode::fromStorageValue(defaults.text(AppStorageKeys::proofMode));
}

void storeProofMode(AppDefaults &defaults, const bridge::ProofMode &mode) {
  defaults.setValue(AppStorageKeys::proofMode, mode.storageValue());
}

}  // namespace vornel::shell
