#include "core/PinPool.h"

#include <mutex>
#include <new>

namespace pinpool {
namespace {

// Slots of 16 .. kLargest bytes, by 16: every pin list of up to 16 pins of 64 bytes.
constexpr size_t kGrain = 16;
constexpr size_t kLargest = 1024;
constexpr size_t kSlotsPerChunk = 64;

struct Chunk {
  Chunk* next;
  alignas(16) unsigned char slots[1];  // kSlotsPerChunk of the pool's size
};
constexpr size_t kChunkHeader = offsetof(Chunk, slots);

struct Pool {
  Chunk* chunks = nullptr;   // the newest first
  void* freeList = nullptr;  // given-back slots, each holding the next
  unsigned char* bump = nullptr;
  unsigned char* bumpEnd = nullptr;
  size_t live = 0;
};

struct Pools {
  std::mutex lock;
  Pool bySize[kLargest / kGrain];
  size_t inUse = 0, held = 0;
};
// Never destroyed: blocks destroyed at exit still give their lists back.
Pools& All() {
  static Pools* pools = new Pools;
  return *pools;
}

size_t ChunkBytes(size_t slot) { return kChunkHeader + slot * kSlotsPerChunk; }

}  // namespace

static size_t SlotOf(size_t bytes) { return (bytes + kGrain - 1) / kGrain * kGrain; }

void* Allocate(size_t bytes) {
  bytes = SlotOf(bytes);
  if (bytes > kLargest) return ::operator new(bytes);
  Pools& all = All();
  std::lock_guard<std::mutex> guard(all.lock);
  Pool& pool = all.bySize[bytes / kGrain - 1];
  void* p;
  if (pool.freeList) {
    p = pool.freeList;
    pool.freeList = *static_cast<void**>(p);
  } else {
    if (pool.bump == pool.bumpEnd) {
      auto* c = static_cast<Chunk*>(::operator new(ChunkBytes(bytes)));
      c->next = pool.chunks;
      pool.chunks = c;
      pool.bump = c->slots;
      pool.bumpEnd = c->slots + bytes * kSlotsPerChunk;
      all.held += ChunkBytes(bytes);
    }
    p = pool.bump;
    pool.bump += bytes;
  }
  ++pool.live;
  all.inUse += bytes;
  return p;
}

void Free(void* p, size_t bytes) {
  bytes = SlotOf(bytes);
  if (bytes > kLargest) {
    ::operator delete(p);
    return;
  }
  Pools& all = All();
  std::lock_guard<std::mutex> guard(all.lock);
  Pool& pool = all.bySize[bytes / kGrain - 1];
  all.inUse -= bytes;
  if (--pool.live > 0) {
    *static_cast<void**>(p) = pool.freeList;
    pool.freeList = p;
    return;
  }
  // The last list of this size is gone (a board was closed): the chunks go back to the heap,
  // but one, so that a lone block made and destroyed again and again costs no chunk each time.
  Chunk* keep = pool.chunks;
  for (Chunk* c = keep->next; c;) {
    Chunk* next = c->next;
    ::operator delete(c);
    all.held -= ChunkBytes(bytes);
    c = next;
  }
  keep->next = nullptr;
  pool.freeList = nullptr;
  pool.bump = keep->slots;
  pool.bumpEnd = keep->slots + bytes * kSlotsPerChunk;
}

size_t SlotBytesInUse() {
  Pools& all = All();
  std::lock_guard<std::mutex> guard(all.lock);
  return all.inUse;
}

size_t BytesHeld() {
  Pools& all = All();
  std::lock_guard<std::mutex> guard(all.lock);
  return all.held;
}

}  // namespace pinpool
