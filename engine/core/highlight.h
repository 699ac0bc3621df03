#pragma once

#include <span>

namespace vornel::highlight {

// Highlight roll-off of scene-linear RGB: below white a pixel is left as it is;
// above white its brightest channel is compressed along an exponential shoulder
// toward `ceiling` and the other channels are pulled toward it, so channels
// that clipped at different points turn neutral instead of tinted.
struct Rolloff {
  float ceiling = 1.9f;
  float desaturation = 0.85f;  // how far above white the others have mostly joined

  // Rolls off every complete RGB triple in place; a trailing partial triple is
  // left as it was. Negative and not-a-number channels become 0 first.
  void scene(std::span<float> rgb) const;
};

// The one instance the engine uses, on the CPU and in the grade.
inline constexpr Rolloff kSceneRolloff{1.9f, 0.85f};

}  // namespace vornel::highlight
