#include "gpu/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace vornel::gpu {

namespace {
constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
}

void prefer_huge_pages(void *data, std::size_t bytes) {
  // Only whole huge pages inside the block can be advised.
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
  if (last <= first) return;
  // Advice only: a kernel without huge pages leaves the memory as it was.
  ::madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace vornel::gpu
