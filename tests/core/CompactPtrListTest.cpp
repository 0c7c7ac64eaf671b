// The board's compact segment list: the same pointers in the same order whether they fit in 32
// bits or not.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/CompactPtrList.h"

namespace {

struct Obj {
  int64_t v = 0;
};

// Pointers that are never dereferenced: the list only keeps them.
Obj* At(uintptr_t a) { return reinterpret_cast<Obj*>(a); }

std::vector<Obj*> Read(const TCompactPtrList<Obj>& l) {
  std::vector<Obj*> out;
  for (Obj* p : l) out.push_back(p);
  EXPECT_EQ(out.size(), l.size());
  for (size_t i = 0; i < l.size(); ++i) EXPECT_EQ(l[i], out[i]);
  return out;
}

TEST(CompactPtrList, KeepsEveryPointerInOrder) {
  const uintptr_t base = uintptr_t(1) << 40;
  const uintptr_t far = (uintptr_t(1) << 34) * 8;  // 128 GiB: beyond 32-bit distances
  struct Case {
    const char* what;
    std::vector<uintptr_t> ptrs;
    bool compact;
  } cases[] = {
      {"heap neighbours, above and below the first",
       {base, base + 64, base - 4096, base + 8},
       true},
      {"the farthest a distance reaches",
       {base, base + uintptr_t(INT32_MAX) * 8, base - uintptr_t(1u << 31) * 8},
       true},
      {"one too far up",
       {base, base + 16, base + (uintptr_t(INT32_MAX) + 1) * 8, base + 24},
       false},
      {"far below", {base + far, base + 8, base}, false},
      {"not a multiple of 8 from the first", {base, base + 12, base + 16}, false},
      {"nil among them", {base, 0, base + 32}, false},
  };
  for (const Case& c : cases) {
    TCompactPtrList<Obj> l;
    EXPECT_TRUE(l.empty());
    l.reserve(2);
    std::vector<Obj*> want;
    for (uintptr_t a : c.ptrs) {
      l.push_back(At(a));
      want.push_back(At(a));
    }
    EXPECT_EQ(Read(l), want) << c.what;
    EXPECT_EQ(l.IsCompact(), c.compact) << c.what;
    // Still a list after turning wide: more pointers go on.
    l.push_back(At(base + 40));
    want.push_back(At(base + 40));
    EXPECT_EQ(Read(l), want) << c.what;
    l.clear();
    EXPECT_TRUE(l.empty());
    EXPECT_TRUE(l.IsCompact()) << c.what;
  }
}

TEST(CompactPtrList, RealObjectsReadBack) {
  std::vector<std::unique_ptr<Obj>> objs;
  TCompactPtrList<Obj> l;
  for (int i = 0; i < 1000; ++i) {
    objs.push_back(std::make_unique<Obj>());
    objs.back()->v = i;
    l.push_back(objs.back().get());
  }
  ASSERT_EQ(l.size(), 1000u);
  int64_t i = 0;
  for (Obj* p : l) EXPECT_EQ(p->v, i++);
}

}  // namespace
