// Declares the grade kernel's rows for each SIMD target the build ships
// (grade_kernel_target.cpp defines them, one translation unit per target);
// included once per target after hwy/foreach_target.h.

#if defined(VORNEL_CORE_GRADE_KERNEL_DECL_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef VORNEL_CORE_GRADE_KERNEL_DECL_INL_H_
#undef VORNEL_CORE_GRADE_KERNEL_DECL_INL_H_
#else
#define VORNEL_CORE_GRADE_KERNEL_DECL_INL_H_
#endif

#include <hwy/highway.h>

#include <cstdint>
#include <span>

#include "core/grade_output.h"
#include "core/grade_scratch.h"
#include "core/grade_setup.h"
#include "core/reached_blocks.h"
#include "core/source_row_cache.h"
#include "gpu/texture.h"

HWY_BEFORE_NAMESPACE();
namespace vornel::grade::HWY_NAMESPACE {

void GradeRowsImpl(const GradeSetup &s, const gpu::Texture &source, std::span<const float> glow, GradedRows target,
                   std::uint32_t begin, std::uint32_t end, GradeScratch &scratch, const ReachedBlocks *reached);

void BuildGlowRowsImpl(const GradeSetup &s, const gpu::Texture &source, float *glow, std::uint32_t begin,
                       std::uint32_t end, SourceRowCache &rows);

}  // namespace vornel::grade::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // VORNEL_CORE_GRADE_KERNEL_DECL_INL_H_
