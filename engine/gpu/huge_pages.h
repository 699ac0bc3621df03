#pragma once

#include <cstddef>

namespace vornel::gpu {

// Asks the kernel to back the memory with huge pages where it can. Image
// buffers are touched page by page when first written, and on virtual
// machines each of those faults is costly: with 2 MB pages a 24 MP plane
// takes hundreds of faults instead of tens of thousands. Call it before the
// memory is first written; it changes nothing about the contents.
void prefer_huge_pages(void *data, std::size_t bytes);

}  // namespace vornel::gpu
