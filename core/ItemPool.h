#pragma once
// Storage for the board's most numerous small objects: wire segments, pin stubs and blocks' pin
// lists. A large board holds hundreds of thousands of them, mostly of a few sizes; the general
// allocator's chunk header and rounding would add 8 to 16 bytes to each. Each size class keeps
// a free list and carves its cells from slabs of system pages (outside the heap between the
// blocks, where they measurably slowed the step of large boards), the first slab of a class
// holding 64 cells and each further one twice as many, up to 1 MiB. Freed cells are reused by
// the next object of their class; when the last cell of a class goes (a board was closed), the
// class gives back every slab but its first, so a lone object made and destroyed again and
// again costs no slab each time.
//
// Any thread may allocate and free (a lock guards the classes). Under AddressSanitizer every
// request goes to the general allocator, so the sanitizer still sees use after free and
// overruns.
#include <cstddef>

namespace itempool {

// Largest size served from the classes (16 pins of 64 bytes); bigger requests go to the general
// allocator. Classes are 8 bytes apart up to 128 bytes and 16 apart beyond.
inline constexpr std::size_t kMaxSize = 1024;

// Memory for an object of `size` bytes, aligned like any new'ed object (16 for a size that is a
// multiple of 16, else 8); throws std::bad_alloc like operator new.
void* Allocate(std::size_t size);
// Gives back what Allocate(size) returned; `size` must be the same.
void Free(void* p, std::size_t size) noexcept;

// False when every request goes to the general allocator (sanitizer builds).
bool Pooled();
// Bytes of cells handed out now (requests rounded up to their class), and bytes of slabs the
// classes hold (for tests).
std::size_t CellBytesInUse();
std::size_t BytesHeld();

}  // namespace itempool
