#pragma once
// Storage of blocks' pin lists. A board holds many blocks with the same few pin counts; their
// lists come from pools of equal slots, packed without the allocator's per-block header and
// rounding. Longer lists come from the heap.
#include <cstddef>

namespace pinpool {

// Room for `bytes` (not 0), aligned to 16.
void* Allocate(size_t bytes);
// Gives back what Allocate(bytes) returned.
void Free(void* p, size_t bytes);
// Bytes of slots handed out now and bytes of memory the pools hold (for tests).
size_t SlotBytesInUse();
size_t BytesHeld();

}  // namespace pinpool
