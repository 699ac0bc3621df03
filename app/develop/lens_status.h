#pragma once

// What the Optics body says about the engine's lens match when it found no
// usable profile, and where a matched profile comes from.

#include "document/lens_correction_meta.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vornel::develop {

struct LensStatusBlock {
  QString headline;
  QStringList lines;
  bool operator==(const LensStatusBlock &) const = default;
};

// For a photo without a matched profile (none: the engine sent no status).
LensStatusBlock lensStatusBlock(const std::optional<bridge::LensCorrectionMetaM> &meta);
// The line under a matched profile's lens name.
QString lensSourceLine(const std::optional<QString> &source);

}  // namespace vornel::develop
