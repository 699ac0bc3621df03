/*
 * Hands out image-sized memory from two sources, the heap and fresh mappings, and releases it. No
 * block records where it came from: the caller must pass the original byte count back to the
 * release function that matches the allocation. Both sources round large sizes up to whole 2 MB
 * pages and advise the kernel before the first write.
 */
#include "gpu/image_allocator.h"

#include <malloc.h>
#include <sys/mman.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "gpu/huge_pages.h"

namespace vornel::gpu {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t whole_huge_pages(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

// From this size on the heap would map a block of its own anyway (its
// threshold for mapping grows no higher).
constexpr std::size_t kMappedBlock = std::size_t{32} << 20;

}  // namespace

void *allocate_image_block(std::size_t bytes) {
  if (bytes < kHugePage) return ::operator new(bytes == 0 ? 1 : bytes);
  // The size is rounded up because aligned_alloc wants a multiple of the alignment.
  void *block = std::aligned_alloc(kHugePage, whole_huge_pages(bytes));
  if (!block) throw std::bad_alloc();
  prefer_huge_pages(block, whole_huge_pages(bytes));
  return block;
}

// The size alone decides which release runs, so it must be the one given to allocate_image_block.
void free_image_block(void *block, std::size_t bytes) noexcept {
  if (bytes < kHugePage)
    ::operator delete(block);
  else
    std::free(block);
}

bool zeroed_block_is_mapped(std::size_t bytes) { return bytes >= kMappedBlock; }

void *map_zeroed_image_block(std::size_t bytes) {
  // A fresh mapping aligned to a huge page: the slack before and after the
  // aligned block is unmapped again.
  bytes = whole_huge_pages(bytes);
  // One extra huge page guarantees an aligned start somewhere inside. For 32 MB mapped at address
  // 5 MB, the area ends at 39 MB, the block takes 6 to 38 MB, and 1 MB is unmapped at each end.
  const std::size_t mapped = bytes + kHugePage;
  void *area = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(area);
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
  if (aligned > start) ::munmap(area, aligned - start);
  const std::uintptr_t tail = aligned + bytes;
  if (start + mapped > tail) ::munmap(reinterpret_cast<void *>(tail), start + mapped - tail);
  prefer_huge_pages(reinterpret_cast<void *>(aligned), bytes);
  return reinterpret_cast<void *>(aligned);
}

// Rounds as the mapping did, so the whole block goes, not just the bytes asked for.
void unmap_image_block(void *block, std::size_t bytes) noexcept { ::munmap(block, whole_huge_pages(bytes)); }

void return_free_memory() noexcept { ::malloc_trim(0); }

void touch_pages_in_parallel(std::span<std::byte> block) {
  const std::size_t chunks = (block.size() + kHugePage - 1) / kHugePage;
  tbb::parallel_for(std::size_t{0}, chunks, [&](std::size_t chunk) {
    const std::size_t from = chunk * kHugePage;
    // Existing contents are lost. The last chunk is cut to the block's end: 5 MB makes three
    // chunks, the third 1 MB.
    std::memset(block.data() + from, 0, std::min(kHugePage, block.size() - from));
  });
}

}  // namespace vornel::gpu
