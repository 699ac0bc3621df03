#pragma once

#include "document/creative_lut.h"
#include "document/curves.h"
#include "document/json_fwd.h"
#include "document/local_mask.h"
#include "document/spot_heal.h"

#include <QList>

#include <optional>

namespace vornel::bridge {

// The non-recipe part of an edit that travels with every engine request.
// It has no equality of its own.
struct EditStateM {
  CurvesM curves{};
  std::optional<CreativeLutM> lut{};
  QList<LocalMaskM> masks{};  // in the order they are applied
  QList<SpotHealM> spots{};
};

// `lut` is written only when present, never as null.
void to_json(Json &out, const EditStateM &state);
void from_json(const Json &in, EditStateM &state);

}  // namespace vornel::bridge
