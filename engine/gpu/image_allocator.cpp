#include "gpu/image_allocator.h"

#include <malloc.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "gpu/huge_pages.h"

namespace vornel::gpu {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t whole_huge_pages(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

void *allocate_image_block(std::size_t bytes) {
  if (bytes < kHugePage) return ::operator new(bytes == 0 ? 1 : bytes);
  void *block = std::aligned_alloc(kHugePage, whole_huge_pages(bytes));
  if (!block) throw std::bad_alloc();
  prefer_huge_pages(block, whole_huge_pages(bytes));
  return block;
}

void free_image_block(void *block, std::size_t bytes) noexcept {
  if (bytes < kHugePage)
    ::operator delete(block);
  else
    std::free(block);
}

void return_free_memory() noexcept { ::malloc_trim(0); }

void touch_pages_in_parallel(std::span<std::byte> block) {
  const std::size_t chunks = (block.size() + kHugePage - 1) / kHugePage;
  tbb::parallel_for(std::size_t{0}, chunks, [&](std::size_t chunk) {
    const std::size_t from = chunk * kHugePage;
    std::memset(block.data() + from, 0, std::min(kHugePage, block.size() - from));
  });
}

}  // namespace vornel::gpu
