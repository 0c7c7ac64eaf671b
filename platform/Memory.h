#pragma once
// The allocator's free memory, and pages taken from the system directly.
#include <cstddef>

namespace memory {

// Hands the free memory the allocator keeps for later allocations back to the system (after a
// phase that allocated and freed much, such as preparing a large circuit). Allocated memory is
// untouched; later allocations simply take fresh pages again.
void ReleaseFreed();

// `bytes` of fresh zeroed memory straight from the system, outside the allocator's heap (for
// pools that keep their memory for the whole run); nullptr when the system has none left.
void* AllocatePages(std::size_t bytes);

}  // namespace memory
