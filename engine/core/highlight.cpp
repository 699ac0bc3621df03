/*
 * Rolls off RGB pixels whose largest channel exceeds 1, in place and in parallel, compressing that
 * peak and blending the other channels toward white.
 */
#include "core/highlight.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

namespace vornel::highlight {

void Rolloff::scene(std::span<float> rgb) const {
  const float shoulder = std::max(ceiling - 1.0f, 0.0001f);
  const float width = std::max(desaturation, 0.0001f);
  const std::size_t pixels = rgb.size() / 3;
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, pixels, 16384), [&](const tbb::blocked_range<std::size_t> &r) {
    for (std::size_t i = r.begin(); i < r.end(); ++i) {
      float *p = rgb.data() + i * 3;
      // `x > 0` is false for NaN, so not-a-number channels become 0 here and
      // never reach the division by the peak.
      for (int c = 0; c < 3; ++c) p[c] = p[c] > 0.0f ? p[c] : 0.0f;
      const float peak = std::max({p[0], p[1], p[2]});
      if (peak <= 1.0f) continue;
      // Leaves 1 with slope 1, so it joins the uncompressed range smoothly, and approaches 1 +
      // shoulder: with ceiling 2, a peak of 2 becomes about 1.63.
      const float compressed = 1.0f + shoulder * (1.0f - std::exp(-(peak - 1.0f) / shoulder));
      const float x = (peak - 1.0f) / width;
      const float toward_white = 1.0f - std::exp(-x * x);
      for (int c = 0; c < 3; ++c) {
        const float share = p[c] / peak;
        // The peak channel has share 1, so it lands on compressed whatever toward_white is; the
        // others rise toward it.
        p[c] = compressed * (share + toward_white * (1.0f - share));
      }
    }
  });
}

}  // namespace vornel::highlight
