#pragma once

#include <cstdint>
#include <span>

#include "core/grade_output.h"
#include "core/grade_scratch.h"
#include "core/grade_setup.h"
#include "core/reached_blocks.h"
#include "gpu/image_allocator.h"
#include "gpu/texture.h"

namespace vornel::grade {

// Fills `glow` (the source's size) with the halation's glow for the taps and
// roll-off of `setup`: the glow reads only the source, so it is made once per
// source, not per grade.
void build_glow_plane(const GradeSetup &setup, const gpu::Texture &source, gpu::ImageVector<float> &glow);

// Grades rows [begin, end) of `target` (Rgba16Float, the source's size): every
// stage of the grade in order, sRGB-encoded output with the source's alpha.
// With halation on, `glow` must have been built for `source` and `setup`. The
// caller's `scratch` is this call's alone while it runs. With `reached`,
// only its blocks are graded (each pixel as a whole-row grade makes it).
void grade_rows(const GradeSetup &setup, const gpu::Texture &source, std::span<const float> glow, gpu::Texture &target,
                std::uint32_t begin, std::uint32_t end, GradeScratch &scratch, const ReachedBlocks *reached = nullptr);
// The same into rows held by the caller (a band of a picture read once).
void grade_rows(const GradeSetup &setup, const gpu::Texture &source, std::span<const float> glow, GradedRows target,
                std::uint32_t begin, std::uint32_t end, GradeScratch &scratch, const ReachedBlocks *reached = nullptr);

}  // namespace vornel::grade
