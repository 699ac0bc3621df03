/*
 * Reads the lens warp stored in a DNG opcode list and tells whether a correction would leave the
 * image unchanged. Parsing takes the first well-formed warp and skips malformed ones, so a later
 * opcode can still be used.
 */
#include "core/lens.h"

#include <algorithm>

#include "base/overloaded.h"
#include "core/raw_dng_opcodes.h"

namespace vornel::lens {
namespace {

constexpr std::uint32_t kWarpRectilinearId = 1;
// Six 8-byte doubles: four radial terms, then two tangential.
constexpr std::uint64_t kPlaneSize = 48;

}  // namespace

// Compares exactly, so even a tiny coefficient counts as a correction.
bool WarpPlane::is_identity() const {
  return tangential == std::array<double, 2>{0.0, 0.0} && radial == std::array<double, 4>{1.0, 0.0, 0.0, 0.0};
}

std::optional<WarpRectilinear> parse_warp_rectilinear(std::span<const std::uint8_t> opcode_list3) {
  using raw::read_f64_be;
  for (const raw::DngOpcode &opcode : raw::dng_opcodes(opcode_list3)) {
    if (opcode.id != kWarpRectilinearId) continue;
    const auto p = opcode.params;
    if (p.size() < 4) continue;
    const std::uint32_t n = raw::read_u32_be(p, 0);
    // Besides the planes there are 4 bytes for the count and 16 for the centre: three planes need
    // 164 bytes. This check covers all the reads below.
    if (n < 1 || n > 4 || p.size() < kPlaneSize * n + 20) continue;
    WarpRectilinear warp;
    for (std::uint32_t plane = 0; plane < n; ++plane) {
      const std::size_t at = 4 + kPlaneSize * plane;
      WarpPlane w;
      for (std::size_t k = 0; k < 4; ++k) w.radial[k] = read_f64_be(p, at + 8 * k);
      for (std::size_t k = 0; k < 2; ++k) w.tangential[k] = read_f64_be(p, at + 32 + 8 * k);
      warp.planes.push_back(w);
    }
    warp.cx = read_f64_be(p, 4 + kPlaneSize * n);
    warp.cy = read_f64_be(p, 12 + kPlaneSize * n);
    return warp;
  }
  return std::nullopt;
}

// Looks at the model's terms alone; centre, normalisation and auto_scale play no part.
bool RadialCorrection::is_identity() const {
  return std::visit(Overloaded{
                        [](const DngPlane &m) { return m.plane.is_identity(); },
                        [](const DngPlanes &m) {
                          return std::all_of(m.planes.begin(), m.planes.end(),
                                             [](const WarpPlane &p) { return p.is_identity(); });
                        },
                        [](const PtLens &m) { return m.k1 == 0.0 && m.k2 == 0.0 && m.k3 == 0.0; },
                        [](const Poly3 &m) { return m.k1 == 0.0; },
                        [](const Poly5 &m) { return m.k1 == 0.0 && m.k2 == 0.0; },
                    },
                    model);
}

}  // namespace vornel::lens
