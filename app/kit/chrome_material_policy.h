#pragma once

namespace vornel::kit {

// Chrome that is always on screen, or that floats over content.
enum class ChromeSurfaceRole { Persistent, Hud };

// The material rule of one chrome surface, without a view: translucent while
// the accessibility settings allow it, an opaque scrim when they don't, and
// stronger borders under Increase Contrast alone. The scrim is
// Theme.surfaceSunken.
struct ChromeMaterialPolicy {
  ChromeSurfaceRole role = ChromeSurfaceRole::Persistent;
  bool reduceTransparency = false;
  bool increaseContrast = false;

  bool usesMaterial() const { return !reduceTransparency && !increaseContrast; }
  double scrimOpacity() const {
    if (!usesMaterial()) return 1.0;
    return role == ChromeSurfaceRole::Hud ? 0.45 : 0.22;
  }
  double borderOpacity() const { return increaseContrast ? 0.45 : 0.16; }

  bool operator==(const ChromeMaterialPolicy &) const = default;
};

}  // namespace vornel::kit
