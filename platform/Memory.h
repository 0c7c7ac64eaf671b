#pragma once
// The allocator's free memory.

namespace memory {

// Hands the free memory the allocator keeps for later allocations back to the system (after a
// phase that allocated and freed much, such as preparing a large circuit). Allocated memory is
// untouched; later allocations simply take fresh pages again.
void ReleaseFreed();

}  // namespace memory
