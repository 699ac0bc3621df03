#pragma once

#include <cstdint>

#include "core/grade_scratch.h"
#include "core/grade_setup.h"
#include "core/grade_uniforms.h"
#include "core/reached_blocks.h"
#include "gpu/image_allocator.h"
#include "gpu/texture.h"

namespace vornel::grade {

// The source as the grade kernel samples it: one float plane per channel,
// rows top to bottom, with the white-balance matrix already applied when it
// is on. The matrix is linear, so sampling these planes gives the matrix
// applied to the sampled source, as the grade defines it; the floor and the
// roll-off, which are not linear, still run on every tap. The planes are
// written whole by their builders, so their storage is never zero-filled.
struct SamplingPlanes {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  gpu::ImageVector<float> r, g, b;
  // The halation's glow per texel (see build_glow_plane); empty until a
  // grade with halation needs it.
  gpu::ImageVector<float> glow;
};

// Fills `planes` from an Rgba16Float source with the matrix of `uniforms`.
void build_sampling_planes(const gpu::Texture& source, const GradeUniforms& uniforms, SamplingPlanes& planes);

// Fills `planes.glow` for the halation taps and roll-off of `setup`: the
// glow reads only the source, so it is made once per source, not per grade.
void build_glow_plane(const GradeSetup& setup, SamplingPlanes& planes);

// Grades rows [begin, end) of `target` (Rgba16Float, the source's size): every
// stage of the grade in order, sRGB-encoded output with the source's alpha.
// With halation on, `planes.glow` must have been built for `setup`. The
// caller's `scratch` is this call's alone while it runs. With `reached`,
// only its blocks are graded (each pixel as a whole-row grade makes it).
void grade_rows(const GradeSetup& setup, const SamplingPlanes& planes, const gpu::Texture& source,
                gpu::Texture& target, std::uint32_t begin, std::uint32_t end, GradeScratch& scratch,
                const ReachedBlocks* reached = nullptr);

}  // namespace vornel::grade
