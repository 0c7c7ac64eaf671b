/*
 * Rounds a small request up to a cell size and serves it from the free list of its class, then
 * from the unused tail of the newest slab, then from a new slab. Cells carry no header, so Free
 * finds the class again from the size the caller passes. Size 0 and sizes above kMaxSize go to
 * operator new and are only counted. One mutex guards the lists, the tails and both totals.
 */
#include "core/ItemPool.h"

#include <sys/mman.h>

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

constexpr std::size_t kSmallStep = 8, kSmallMax = 128, kStep = 16;
constexpr std::size_t kClasses = kSmallMax / kSmallStep + (kMaxSize - kSmallMax) / kStep;
constexpr std::size_t kFirstCells = 64;
constexpr std::size_t kMaxSlab = 1024 * 1024;
constexpr std::size_t kPage = 4096;

// The link lies in the freed cell itself, so the smallest cell must have room for a pointer.
struct FreeCell {
  FreeCell* next;
};

// A slab's header; its cells follow, 16-aligned.
struct alignas(16) Slab {
  Slab* next;  // the next older slab of the class
  std::size_t bytes;
};

struct Class {
  FreeCell* free = nullptr;
  char* tail = nullptr;  // the unused end of the newest slab
  char* tailEnd = nullptr;
  Slab* slabs = nullptr;  // the newest first
  std::size_t live = 0;
};

struct Pool {
  std::mutex lock;
  Class classes[kClasses];
  std::size_t inUse = 0, held = 0;
};

// Never destroyed: objects may be freed by destructors that run after the statics are gone.
Pool& ThePool() {
  static Pool* pool = new Pool;
  return *pool;
}

// Size 20 gives class 2 with cells of 24 bytes; size 130 gives class 16, the first of the wider
// steps, with cells of 144. CellOf must stay the inverse of this, since Free subtracts what
// Allocate added.
std::size_t ClassOf(std::size_t size) {
  if (size <= kSmallMax) return (size + kSmallStep - 1) / kSmallStep - 1;
  return kSmallMax / kSmallStep + (size - kSmallMax + kStep - 1) / kStep - 1;
}
std::size_t CellOf(std::size_t c) {
  constexpr std::size_t small = kSmallMax / kSmallStep;
  return c < small ? (c + 1) * kSmallStep : kSmallMax + (c - small + 1) * kStep;
}

void FreeSlab(Pool& pool, Slab* s) {
  pool.held -= s->bytes;
  munmap(s, s->bytes);
}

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
    const std::size_t c = ClassOf(size), cell = CellOf(c);
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> hold(pool.lock);
    Class& k = pool.classes[c];
    void* p;
    if (FreeCell* f = k.free) {
      k.free = f->next;
      p = f;
    } else {
      // A class without a slab has two null tail pointers, so the difference is 0 and its first
      // request lands here too.
      if ((std::size_t)(k.tailEnd - k.tail) < cell) {
        // The rest of a slab too small for a cell is left unused.
        std::size_t bytes = k.slabs ? k.slabs->bytes * 2 : sizeof(Slab) + kFirstCells * cell;
        // Cells of 24 bytes ask for 16 + 64 * 24 = 1552 bytes, which becomes 4096, so the tail
        // yields 170 cells.
        bytes = (bytes + kPage - 1) / kPage * kPage;
        if (bytes > kMaxSlab) bytes = kMaxSlab;
        auto* s = static_cast<Slab*>(memory::AllocatePages(bytes));
        // Thrown before the class or the totals change, so a failed request leaves the pool as it
        // was.
        if (!s) throw std::bad_alloc();
        s->next = k.slabs;
        s->bytes = bytes;
        k.slabs = s;
        pool.held += bytes;
        k.tail = reinterpret_cast<char*>(s + 1);
        k.tailEnd = reinterpret_cast<char*>(s) + bytes;
      }
      p = k.tail;
      k.tail += cell;
    }
    ++k.live;
    pool.inUse += cell;
    return p;
  }
#endif
  void* p = ::operator new(size);
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> hold(pool.lock);
  pool.inUse += size;
  return p;
}

void Free(void* p, std::size_t size) noexcept {
  if (!p) return;
  Pool& pool = ThePool();
#if !defined(QD_ITEMPOOL_OFF)
  if (size > 0 && size <= kMaxSize) {
    const std::size_t c = ClassOf(size);
    std::lock_guard<std::mutex> hold(pool.lock);
    Class& k = pool.classes[c];
    pool.inUse -= CellOf(c);
    if (--k.live > 0) {
      auto* f = static_cast<FreeCell*>(p);
      f->next = k.free;
      k.free = f;
      return;
    }
    // The class is empty: its slabs go back to the system but the first (oldest, smallest).
    Slab* first = k.slabs;
    while (first->next) {
      // Read before FreeSlab unmaps the header that holds the link.
      Slab* older = first->next;
      FreeSlab(pool, first);
      first = older;
    }
    k.slabs = first;
    // The free list may run through unmapped slabs, so it is dropped; resetting the tail makes
    // every cell of the kept slab available again, including p.
    k.free = nullptr;
    k.tail = reinterpret_cast<char*>(first + 1);
    k.tailEnd = reinterpret_cast<char*>(first) + first->bytes;
    return;
  }
#endif
  {
    std::lock_guard<std::mutex> hold(pool.lock);
    pool.inUse -= size;
  }
  ::operator delete(p);
}

std::size_t CellBytesInUse() {
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> hold(pool.lock);
  return pool.inUse;
}

std::size_t BytesHeld() {
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> hold(pool.lock);
  return pool.held;
}

}  // namespace itempool
