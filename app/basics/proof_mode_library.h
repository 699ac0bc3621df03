#pragma once

#include "basics/proof_mode.h"

class QObject;

namespace vornel::shell {

// A library whose soft-proofing the settings window switches: it stores the
// mode under the proof-mode key and hands it to the engine. The library
// store implements it.
class ProofModeLibrary {
 public:
  virtual ~ProofModeLibrary() = default;

  // The object whose lifetime is the library's.
  virtual QObject *libraryObject() = 0;
  virtual bridge::ProofMode proofMode() const = 0;
  virtual void setProofMode(const bridge::ProofMode &mode) = 0;
};

}  // namespace vornel::shell
