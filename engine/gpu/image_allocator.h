#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <utility>
#include <vector>

namespace vornel::gpu {

// Raw storage for image-sized arrays: blocks of a huge page or more are
// aligned to huge pages and advised for them before anything touches them,
// smaller ones come from the ordinary heap.
void *allocate_image_block(std::size_t bytes);
void free_image_block(void *block, std::size_t bytes) noexcept;
// A block that must read zero is better mapped afresh from this size on:
// the system hands it over zero-filled with none of its pages resident
// until touched, where clearing a block from the heap faults every page in
// (a target that is graded whole before anyone reads it, or never, costs
// nothing until then). Mapped blocks are given back with unmap_image_block.
bool zeroed_block_is_mapped(std::size_t bytes);
void *map_zeroed_image_block(std::size_t bytes);
void unmap_image_block(void *block, std::size_t bytes) noexcept;

// Hands the heap's free pages back to the system. The allocator keeps what
// image-sized work freed for its next request, so without this a process
// that has opened and closed many photos stays at its peak.
void return_free_memory() noexcept;

// Writes every page of the block once, the pages shared among the workers.
// A block that one thread then fills front to back (a codec's rows) would
// otherwise take each page fault on that thread; on virtual machines those
// faults cost more than the fill.
void touch_pages_in_parallel(std::span<std::byte> block);

// An allocator for image-sized vectors. A fresh image buffer costs twice on
// the machines this runs on: zero-filling memory that its writer overwrites
// anyway, and the first touch of every page. So a vector that grows leaves
// its new elements uninitialised (every writer of an image fills each
// element), and its storage comes from allocate_image_block.
template <class T>
struct ImageAllocator {
  using value_type = T;

  ImageAllocator() = default;
  template <class U>
  ImageAllocator(const ImageAllocator<U> &) noexcept {}

  T *allocate(std::size_t count) {
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T *>(allocate_image_block(count * sizeof(T)));
  }
  void deallocate(T *block, std::size_t count) noexcept { free_image_block(block, count * sizeof(T)); }

  // Growing without a value leaves the element as it was (uninitialised).
  template <class U, class... Args>
  void construct(U *at, Args &&...args) {
    if constexpr (sizeof...(Args) == 0)
      ::new (static_cast<void *>(at)) U;
    else
      ::new (static_cast<void *>(at)) U(std::forward<Args>(args)...);
  }

  friend bool operator==(const ImageAllocator &, const ImageAllocator &) { return true; }
};

template <class T>
using ImageVector = std::vector<T, ImageAllocator<T>>;

// `count` zero elements, written in parallel: for a buffer that one thread
// fills afterwards (see touch_pages_in_parallel), or that a codec may fill
// only in part.
template <class T>
ImageVector<T> zeroed_in_parallel(std::size_t count) {
  ImageVector<T> values(count);
  touch_pages_in_parallel(std::as_writable_bytes(std::span<T>(values)));
  return values;
}

}  // namespace vornel::gpu

namespace vornel {
// 8-bit samples of a whole image.
using ImageBytes = gpu::ImageVector<std::uint8_t>;
}  // namespace vornel
