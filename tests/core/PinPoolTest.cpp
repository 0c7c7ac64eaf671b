// Pools of pin-list slots: slots never overlap, are aligned, come back for reuse, and a pool whose
// last list went gives its memory back but one chunk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "core/PinPool.h"

TEST(PinPool, SlotsAreApartAlignedAndReturned) {
  const size_t inUse = pinpool::SlotBytesInUse(), held = pinpool::BytesHeld();
  struct Slot {
    unsigned char* p;
    size_t bytes;
  };
  std::vector<Slot> slots;
  std::mt19937 rng(7);
  // Pin-list sizes (64-byte pins), odd sizes and lists too long for a pool.
  const size_t sizes[] = {64, 128, 192, 384, 1024, 16, 40, 1040, 4096};
  for (int i = 0; i < 3000; ++i) {
    size_t bytes = sizes[rng() % std::size(sizes)];
    auto* p = static_cast<unsigned char*>(pinpool::Allocate(bytes));
    ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    std::memset(p, (int)(i & 0xFF), bytes);
    slots.push_back({p, bytes});
    if (rng() % 3 == 0) {  // give one back now and then: its slot is reused
      size_t k = rng() % slots.size();
      std::memset(slots[k].p, 0xEE, slots[k].bytes);
      pinpool::Free(slots[k].p, slots[k].bytes);
      slots.erase(slots.begin() + (ptrdiff_t)k);
    }
  }
  std::sort(slots.begin(), slots.end(), [](const Slot& a, const Slot& b) { return a.p < b.p; });
  for (size_t i = 1; i < slots.size(); ++i) ASSERT_LE(slots[i - 1].p + slots[i - 1].bytes, slots[i].p);
  EXPECT_GT(pinpool::SlotBytesInUse(), inUse);
  std::shuffle(slots.begin(), slots.end(), rng);
  for (const Slot& s : slots) pinpool::Free(s.p, s.bytes);
  EXPECT_EQ(pinpool::SlotBytesInUse(), inUse);
  // At most one chunk per pool size that was used is kept (16-byte slots: 64 per chunk).
  EXPECT_LE(pinpool::BytesHeld(), held + 7 * (16 + 64 * 1024));

  // Made and destroyed again and again: the kept chunk serves, nothing more is held.
  const size_t after = pinpool::BytesHeld();
  for (int i = 0; i < 1000; ++i) pinpool::Free(pinpool::Allocate(192), 192);
  EXPECT_EQ(pinpool::BytesHeld(), after);
}
