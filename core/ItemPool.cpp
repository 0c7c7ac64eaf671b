#include "core/ItemPool.h"

#include <mutex>
#include <new>

#include "platform/Memory.h"

#if defined(__SANITIZE_ADDRESS__)
#define QD_ITEMPOOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QD_ITEMPOOL_OFF 1
#endif
#endif

namespace itempool {
namespace {

constexpr std::size_t kStep = 8;
constexpr std::size_t kClasses = kMaxSize / kStep;
// Slabs come straight from the system: carved from the general heap, they would sit between the
// blocks and pins the step reads, which measurably slowed the step of some boards.
constexpr std::size_t kSlabBytes = 1024 * 1024;

struct FreeCell {
  FreeCell* next;
};

struct Pool {
  std::mutex lock;
  FreeCell* free[kClasses] = {};
  // The unused tail of the newest slab of each size.
  char* tail[kClasses] = {};
  char* tailEnd[kClasses] = {};
};

// Never destroyed: objects may be freed by destructors that run after the statics are gone.
Pool& ThePool() {
  static Pool* pool = new Pool;
  return *pool;
}

std::size_t ClassOf(std::size_t size) { return (size + kStep - 1) / kStep - 1; }

}  // namespace

bool Pooled() {
#if defined(QD_ITEMPOOL_OFF)
  return false;
#else
  return true;
#endif
}

void* Allocate(std::size_t size) {
#if !defined(QD_ITEMPOOL_OFF)
  if (size > 0 && size <= kMaxSize) {
    const std::size_t c = ClassOf(size);
    const std::size_t cell = (c + 1) * kStep;
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> hold(pool.lock);
    if (FreeCell* f = pool.free[c]) {
      pool.free[c] = f->next;
      return f;
    }
    if (pool.tail[c] == nullptr || (std::size_t)(pool.tailEnd[c] - pool.tail[c]) < cell) {
      // Slabs are never given back; the rest of a slab too small for a cell is left unused.
      char* slab = static_cast<char*>(memory::AllocatePages(kSlabBytes));
      if (!slab) throw std::bad_alloc();
      pool.tail[c] = slab;
      pool.tailEnd[c] = slab + kSlabBytes;
    }
    void* p = pool.tail[c];
    pool.tail[c] += cell;
    return p;
  }
#endif
  return ::operator new(size);
}

void Free(void* p, std::size_t size) noexcept {
  if (!p) return;
#if !defined(QD_ITEMPOOL_OFF)
  if (size > 0 && size <= kMaxSize) {
    const std::size_t c = ClassOf(size);
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> hold(pool.lock);
    auto* f = static_cast<FreeCell*>(p);
    f->next = pool.free[c];
    pool.free[c] = f;
    return;
  }
#endif
  ::operator delete(p);
}

}  // namespace itempool
