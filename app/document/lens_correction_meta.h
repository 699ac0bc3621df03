#pragma once

#include "document/json_fwd.h"

#include <QList>
#include <QString>

#include <optional>

namespace vornel::bridge {

// The lens-correction status the engine reports for an opened photo.
struct LensCorrectionMetaM {
  QString status{};  // "matched", "ambiguous", "noProfile", "noMetadata" or "failed"
  std::optional<QString> lens{};
  std::optional<QString> source{};  // "database" or "dngOpcode"
  std::optional<double> confidence{};
  std::optional<QList<QString>> candidates{};

  bool isMatched() const { return status == u"matched"; }

  bool operator==(const LensCorrectionMetaM &) const = default;
};

// The optional fields are written only when present.
void to_json(Json &out, const LensCorrectionMetaM &meta);
void from_json(const Json &in, LensCorrectionMetaM &meta);

}  // namespace vornel::bridge
