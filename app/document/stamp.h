#pragma once

#include "document/json_fwd.h"

#include <QString>

namespace vornel::bridge {

// The date stamp burned into rendered output.
struct StampM {
  bool on = false;
  QString text{};

  bool operator==(const StampM &) const = default;
};

void to_json(Json &out, const StampM &stamp);
void from_json(const Json &in, StampM &stamp);

}  // namespace vornel::bridge
