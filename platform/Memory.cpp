/*
 * Wraps glibc's malloc_trim, doing nothing with other C libraries, and private anonymous mmap,
 * whose failure value is turned into nullptr.
 */
#include "platform/Memory.h"

#include <cstdlib>  // defines __GLIBC__ on glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/mman.h>

namespace memory {

void ReleaseFreed() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

void* AllocatePages(std::size_t bytes) {
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

}  // namespace memory
