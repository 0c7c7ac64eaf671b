// The pool behind segments and pin stubs, and the sizes of the board's most numerous items.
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
