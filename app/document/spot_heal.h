#pragma once

#include "document/json_fwd.h"

namespace vornel::bridge {

// One repair spot: the place repaired (d) and the place copied from (s).
struct SpotHealM {
  double dx = 0.5;
  double dy = 0.5;
  double sx = 0.4;
  double sy = 0.5;
  double radius = 0.03;  // fraction of the image's short edge
  double feather = 0.5;

  bool operator==(const SpotHealM &) const = default;
};

void to_json(Json &out, const SpotHealM &spot);
void from_json(const Json &in, SpotHealM &spot);

}  // namespace vornel::bridge
