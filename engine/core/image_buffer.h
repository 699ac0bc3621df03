#pragma once

#include <cstddef>
#include <vector>

#include "gpu/huge_pages.h"

namespace vornel {

// Resizes an image-sized vector whose contents are about to be overwritten:
// storage that is large enough is kept; otherwise new storage is taken,
// with huge pages asked for before it is touched (see gpu::prefer_huge_pages),
// and the old contents are not carried over.
template <class T>
void grow_for_images(std::vector<T> &buffer, std::size_t size) {
  if (size > buffer.capacity()) {
    std::vector<T> fresh;
    fresh.reserve(size);
    gpu::prefer_huge_pages(fresh.data(), size * sizeof(T));
    buffer.swap(fresh);
  }
  buffer.resize(size);
}

}  // namespace vornel
