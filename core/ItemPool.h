#pragma once
// Storage for the board's most numerous small objects (wire segments and pin stubs): a free list
// per size in 8-byte steps, carved from 1 MiB slabs of system pages. A large board holds hundreds
// of thousands of them; the general allocator's chunk header and 16-byte rounding would add 8 to
// 16 bytes to each. Freed objects go back to their list and are reused by the next of the same
// size; slabs stay with the process.
//
// Any thread may allocate and free (a lock guards the lists). Under AddressSanitizer every
// request goes to the general allocator, so the sanitizer still sees use after free and
// overruns.
#include <cstddef>

namespace itempool {

// Largest size served from the lists; bigger requests go to the general allocator.
inline constexpr std::size_t kMaxSize = 128;

// Memory for an object of `size` bytes (aligned like any new'ed object up to 8 bytes of
// alignment); throws std::bad_alloc like operator new.
void* Allocate(std::size_t size);
// Gives back what Allocate(size) returned; `size` must be the same.
void Free(void* p, std::size_t size) noexcept;

// False when every request goes to the general allocator (sanitizer builds).
bool Pooled();

}  // namespace itempool
