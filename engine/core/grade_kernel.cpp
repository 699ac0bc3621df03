// The grade kernel's entry points: each SIMD target's rows are compiled in a
// translation unit of their own (grade_kernel_target.cpp) and chosen here at
// run time.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "core/grade_kernel_decl-inl.h"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include "core/grade_kernel.h"
#include "core/grade_kernel_decl-inl.h"

#if HWY_ONCE
#include <tbb/enumerable_thread_specific.h>

#include "gpu/parallel.h"

namespace vornel::grade {

HWY_EXPORT(GradeRowsImpl);
HWY_EXPORT(BuildGlowRowsImpl);

void grade_rows(const GradeSetup &setup, const gpu::Texture &source, std::span<const float> glow, gpu::Texture &target,
                std::uint32_t begin, std::uint32_t end, GradeScratch &scratch, const ReachedBlocks *reached) {
  grade_rows(setup, source, glow, GradedRows{target.row<HalfBits>(0), 0, target.width()}, begin, end, scratch, reached);
}

void grade_rows(const GradeSetup &setup, const gpu::Texture &source, std::span<const float> glow, GradedRows target,
                std::uint32_t begin, std::uint32_t end, GradeScratch &scratch, const ReachedBlocks *reached) {
  HWY_DYNAMIC_DISPATCH(GradeRowsImpl)(setup, source, glow, target, begin, end, scratch, reached);
}

void build_glow_plane(const GradeSetup &setup, const gpu::Texture &source, gpu::ImageVector<float> &glow) {
  glow.clear();
  glow.resize(std::size_t{source.width()} * source.height());
  tbb::enumerable_thread_specific<SourceRowCache> rows;
  gpu::for_each_row_band(source.height(), [&](std::uint32_t begin, std::uint32_t end) {
    HWY_DYNAMIC_DISPATCH(BuildGlowRowsImpl)(setup, source, glow.data(), begin, end, rows.local());
  });
}

}  // namespace vornel::grade
#endif  // HWY_ONCE
