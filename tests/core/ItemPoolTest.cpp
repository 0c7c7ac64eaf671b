// The pool behind segments, pin stubs and pin lists, and the sizes of the board's most numerous
// items.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "core/ItemPool.h"
#include "TestBlocks.h"

// A large board holds about six segments per gate; these sizes are what its memory is made of.
TEST(ItemPool, ItemSizes) {
  EXPECT_LE(sizeof(TBauteil), 40u);
  EXPECT_LE(sizeof(TSegment), 72u);
  EXPECT_LE(sizeof(TPinStub), 88u);
}

TEST(ItemPool, SegmentsAreDistinctAlignedAndReused) {
  std::mt19937 rng(7);
  TScriptBlock owner(1, 1);
  std::vector<TSegment*> live;
  for (int i = 0; i < 6000; ++i) {
    if (i % 3 == 0) {
      live.push_back(new TSegment(i, i, i + 10, i));
    } else {
      live.push_back(new TPinStub({i, -i}, owner, i % 2 == 0, i));
    }
  }
  std::set<uintptr_t> seen;
  for (TSegment* s : live) {
    EXPECT_EQ((uintptr_t)s % 8, 0u);
    EXPECT_TRUE(seen.insert((uintptr_t)s).second);
  }
  // No object overlaps another: every field still holds what it was made with.
  for (size_t i = 0; i < live.size(); ++i) {
    ASSERT_EQ(live[i]->x1, (int)i);
    if (TPinStub* st = live[i]->AsPinStub()) {
      ASSERT_EQ(st->Index, (int)i);
    }
  }
  std::shuffle(live.begin(), live.end(), rng);
  std::set<uintptr_t> freed;
  for (size_t i = 0; i < live.size() / 2; ++i) {
    freed.insert((uintptr_t)live[i]);
    delete live[i];
  }
  live.erase(live.begin(), live.begin() + (std::ptrdiff_t)(live.size() / 2));
  std::set<uintptr_t> still;
  for (TSegment* s : live) still.insert((uintptr_t)s);
  // New objects take freed cells (when pooled) and never a live one.
  int reused = 0;
  for (int i = 0; i < 500; ++i) {
    auto* s = new TSegment(1, 2, 3, 4);
    EXPECT_EQ(still.count((uintptr_t)s), 0u);
    reused += freed.count((uintptr_t)s) ? 1 : 0;
    live.push_back(s);
  }
  if (itempool::Pooled()) {  // about 1,000 wires were freed
    EXPECT_EQ(reused, 500);
  }
  for (TSegment* s : live) delete s;
}

TEST(ItemPool, ThreadsAllocateAndFreeAtOnce) {
  constexpr int kThreads = 4;
  std::atomic<int> faults{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &faults] {
      std::mt19937 rng((unsigned)t);
      std::vector<std::pair<unsigned char*, size_t>> mine;
      for (int i = 0; i < 20000; ++i) {
        if (!mine.empty() && rng() % 3 == 0) {
          size_t k = rng() % mine.size();
          auto [p, size] = mine[k];
          // Each cell still holds its owner's pattern: no other thread was handed it.
          for (size_t j = 0; j < size; ++j)
            if (p[j] != (unsigned char)(t * 16 + size)) ++faults;
          itempool::Free(p, size);
          mine[k] = mine.back();
          mine.pop_back();
        } else {
          size_t size = (rng() % 2) ? 72 : 88;
          auto* p = static_cast<unsigned char*>(itempool::Allocate(size));
          std::memset(p, t * 16 + (int)size, size);
          mine.emplace_back(p, size);
        }
      }
      for (auto [p, size] : mine) itempool::Free(p, size);
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(faults.load(), 0);
}

// Sizes beyond the pool's lists and odd sizes still give usable memory.
TEST(ItemPool, AnySize) {
  for (size_t size : {1u, 7u, 9u, 127u, 128u, 129u, 4096u}) {
    auto* p = static_cast<unsigned char*>(itempool::Allocate(size));
    std::memset(p, 0xA5, size);
    itempool::Free(p, size);
  }
}

// Pin lists come from the same classes: cells never overlap, multiples of 16 are 16-aligned,
// cells come back for reuse, and a class whose last cell went gives its slabs back but one.
TEST(ItemPool, PinListsAreApartAlignedAndReturned) {
  const size_t inUse = itempool::CellBytesInUse(), held = itempool::BytesHeld();
  struct Cell {
    unsigned char* p;
    size_t bytes;
  };
  std::vector<Cell> cells;
  std::mt19937 rng(7);
  // Pin-list sizes (64-byte pins), odd sizes and lists too long for a class.
  const size_t sizes[] = {64, 128, 192, 384, 1024, 16, 40, 1040, 4096};
  for (int i = 0; i < 3000; ++i) {
    size_t bytes = sizes[rng() % std::size(sizes)];
    auto* p = static_cast<unsigned char*>(itempool::Allocate(bytes));
    ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % (bytes % 16 == 0 ? 16 : 8), 0u);
    std::memset(p, (int)(i & 0xFF), bytes);
    cells.push_back({p, bytes});
    if (rng() % 3 == 0) {  // give one back now and then: its cell is reused
      size_t k = rng() % cells.size();
      std::memset(cells[k].p, 0xEE, cells[k].bytes);
      itempool::Free(cells[k].p, cells[k].bytes);
      cells.erase(cells.begin() + (ptrdiff_t)k);
    }
  }
  std::sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.p < b.p; });
  for (size_t i = 1; i < cells.size(); ++i)
    ASSERT_LE(cells[i - 1].p + cells[i - 1].bytes, cells[i].p);
  EXPECT_GT(itempool::CellBytesInUse(), inUse);
  std::shuffle(cells.begin(), cells.end(), rng);
  for (const Cell& c : cells) itempool::Free(c.p, c.bytes);
  EXPECT_EQ(itempool::CellBytesInUse(), inUse);
  if (!itempool::Pooled()) return;
  // At most the first slab (64 cells, in whole pages) of each class that was used is kept.
  size_t firstSlabs = 0;
  for (size_t bytes : {64, 128, 192, 384, 1024, 16, 40})
    firstSlabs += (16 + 64 * bytes + 4095) / 4096 * 4096;
  EXPECT_LE(itempool::BytesHeld(), held + firstSlabs);

  // Made and destroyed again and again: the kept slab serves, nothing more is held.
  const size_t after = itempool::BytesHeld();
  for (int i = 0; i < 1000; ++i) itempool::Free(itempool::Allocate(192), 192);
  EXPECT_EQ(itempool::BytesHeld(), after);
}
