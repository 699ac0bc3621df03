#pragma once

#include "basics/proof_mode.h"

namespace vornel::shell {

class AppDefaults;

// The soft-proof mode kept in the settings; off when nothing readable is stored.
bridge::ProofMode loadProofMode(const AppDefaults &defaults);
void storeProofMode(AppDefaults &defaults, const bridge::ProofMode &mode);

}  // namespace vornel::shell
