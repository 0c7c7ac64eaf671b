/*
 * Sends every replaced form of new through one counter to malloc or posix_memalign, and every
 * delete to free, which accepts memory from both. A test reads the counter before and after the
 * code in question; the difference is the number of allocations. Releases and direct calls of
 * malloc are not counted.
 */
#pragma once
// Replaces the global allocation functions with ones that count every allocation, so a test can
// show that a piece of code allocates nothing. Include it in exactly one file of a test program.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {
// Atomic because several threads may allocate at once. It needs no run-time initialisation, so
// allocations made while other globals are constructed count correctly.
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t n) {
  ++g_allocations;
  // malloc(0) may return null, which would look like a failure, while new must return a valid
  // pointer even for size 0.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  ++g_allocations;
  // This form reports failure to the caller as null instead of throwing.
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  ++g_allocations;
  return std::malloc(n ? n : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// Over-aligned objects (pins are cache-line aligned) come through the aligned forms.
namespace {
void* AlignedAlloc(std::size_t n, std::align_val_t a) noexcept {
  // posix_memalign refuses alignments below the size of a pointer: with 8-byte pointers a request
  // for 4 becomes 8, while 64 stays. Counting is left to the callers.
  std::size_t al = std::max<std::size_t>((std::size_t)a, sizeof(void*));
  void* p = nullptr;
  return posix_memalign(&p, al, n ? n : 1) == 0 ? p : nullptr;
}
}  // namespace
void* operator new(std::size_t n, std::align_val_t a) {
  ++g_allocations;
  if (void* p = AlignedAlloc(n, a)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) {
  ++g_allocations;
  if (void* p = AlignedAlloc(n, a)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  ++g_allocations;
  return AlignedAlloc(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  ++g_allocations;
  return AlignedAlloc(n, a);
}
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
