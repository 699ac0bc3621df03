/*
 * Converts rows of half floats to floats and back, and adds weighted rows into a running sum. The
 * weighted sum picks an eight-wide or a portable loop at run time, and both give the same bits.
 * The only state kept between calls is the cached processor check.
 */
#include "gpu/half_rows.h"

#include "gpu/cpu_dispatch.h"
#include "gpu/half_kernel.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace vornel::gpu {

VORNEL_KERNEL_CLONES
void rgba16f_to_rgb_f32(const HalfBits *rgba, float *rgb, std::size_t pixels) {
  for (std::size_t i = 0; i < pixels; ++i) {
    for (std::size_t c = 0; c < 3; ++c) rgb[i * 3 + c] = widen_half(rgba[i * 4 + c]);
  }
}

namespace {

// `count` is the end index, not a length from `begin`: with begin 16 and count 19 it handles
// elements 16, 17 and 18.
void weighted_halves_portable(const HalfBits *halves, float weight, float *out, std::size_t begin, std::size_t count,
                              bool first) {
  for (std::size_t i = begin; i < count; ++i) {
    const float value = weight * widen_half(halves[i]);
    // The first tap never reads `out`, so the row may start uninitialised; later taps need the
    // earlier sums in it.
    out[i] = first ? value : out[i] + value;
  }
}

#if defined(VORNEL_CPU_DISPATCH)
// Eight at a time with the conversion instruction; the compiler does not
// vectorise half-float conversions by itself. No FMA, so that the sums are
// rounded exactly as the portable loop rounds them.
__attribute__((target("avx,f16c"))) void weighted_halves_f16c(const HalfBits *halves, float weight, float *out,
                                                              std::size_t count, bool first) {
  const __m256 w = _mm256_set1_ps(weight);
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256 value =
        _mm256_mul_ps(w, _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i *>(halves + i))));
    _mm256_storeu_ps(out + i, first ? value : _mm256_add_ps(_mm256_loadu_ps(out + i), value));
  }
  // The last count % 8 elements, starting where the wide loop stopped.
  weighted_halves_portable(halves, weight, out, i, count, first);
}

// Both tests are needed: the AVX one also covers the operating system's saving of the wide
// registers, which the F16C bit says nothing about. The static runs the check once, even with
// several threads calling.
bool has_f16c() {
  static const bool supported = [] {
    __builtin_cpu_init();
    // Not every compiler's __builtin_cpu_supports knows "f16c": CPUID leaf 1 says.
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __builtin_cpu_supports("avx") && __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_F16C) != 0;
  }();
  return supported;
}
#endif

}  // namespace

void weighted_halves_to_f32(const HalfBits *halves, float weight, float *out, std::size_t count, bool first) {
#if defined(VORNEL_CPU_DISPATCH)
  if (has_f16c()) return weighted_halves_f16c(halves, weight, out, count, first);
#endif
  weighted_halves_portable(halves, weight, out, 0, count, first);
}

VORNEL_KERNEL_CLONES
void rgb_f32_to_opaque_rgba16f(const float *rgb, HalfBits *rgba, std::size_t pixels) {
  constexpr HalfBits kOne = 0x3C00;
  for (std::size_t i = 0; i < pixels; ++i) {
    for (std::size_t c = 0; c < 3; ++c) {
      const float value = rgb[i * 3 + c];
      // NaN fails the comparison too, so it becomes 0 along with the negatives.
      rgba[i * 4 + c] = narrow_to_half(value > 0.0f ? value : 0.0f);
    }
    rgba[i * 4 + 3] = kOne;
  }
}

}  // namespace vornel::gpu
