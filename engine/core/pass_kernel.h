#pragma once

#include <algorithm>

#include "gpu/cpu_dispatch.h"

namespace vornel {

// The shaders' smoothstep, with coincident edges (within 1e-6) as a hard step
// at the first edge.
inline float smoothstep_or_step(float edge0, float edge1, float x) {
  const float span = edge1 - edge0;
  if (span < 1e-6f && span > -1e-6f) return x >= edge0 ? 1.0f : 0.0f;
  const float t = std::clamp((x - edge0) / span, 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

}  // namespace vornel
