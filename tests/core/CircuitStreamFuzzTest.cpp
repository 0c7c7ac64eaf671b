// Damaged circuit streams: every truncation and thousands of deterministic byte changes of real
// streams must end in a read error or a clean load, never in a crash, a leak of host objects or
// a changed target board.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "CircuitStreamTestSupport.h"
#include "core/BT_Textlabel.h"
#include "core/Bt_pin.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Blocks, wires, labels, an element record and a macro with a connector and a nested macro.
Bytes RichStream(TestPanelHost& host, bool file) {
  TPlatine board;
  board.Host = &host;
  auto* a = Place(board, new TBufferBlock, 100, 100);
  a->SetLabel("Z\xE4hler");
  a->Inputs[0].Inverted = 1;
  auto* s = Place(board, new TScriptBlock(3, 2), 500, 100);
  s->SetMirrored(true);
  host.Elements[s] = "element record";
  Wire(board, OutTip(*a, 0), InTip(*s, 1));
  auto* t = new TText;
  t->Text = "Beschriftung";
  board.AddItem(t);
  TStreamMacro* m = host.AddMacro(board, "M");
  TPlatine& inner = *m->InnerBoard();
  auto* pin = Place(inner, new TBTPin, 100, 100);
  pin->PinName = "E";
  auto* probe = Place(inner, new TProbeBlock(2), 400, 100);
  Wire(inner, InTip(*pin, 0), InTip(*probe, 1));
  TStreamMacro* nested = host.AddMacro(inner, "N");
  Place(*nested->InnerBoard(), new TConstBlock(false, 2), 100, 100);
  board.PrintLines = {"a", "b"};
  return SaveBytes(board, false, file);
}

class CircuitStreamFuzzTest : public ::testing::Test {
protected:
  void SetUp() override { RegisterStreamTestClasses(); }

  // Inserts `bytes` on a board that already holds a block; either it works or it throws a read
  // error and nothing changed.
  void InsertDamaged(const Bytes& bytes, bool file, bool& failed) {
    TPlatine board;
    board.Host = &host;
    auto* keep = Place(board, new TBufferBlock, 1000, 1000);
    keep->SetSelected(true);
    std::vector<TBauteil*> before = board.Items;
    size_t innerBoards = host.InnerBoards.size();
    size_t elements = host.Elements.size();
    std::unique_ptr<TMemoryStream> s =
        file ? std::make_unique<TFileImageStream>(bytes) : std::make_unique<TMemoryStream>(bytes);
    failed = false;
    try {
      InsertCircuit(board, *s, kCircuitFileVersion);
    } catch (const EReadError&) {
      failed = true;
    }
    EXPECT_EQ(s->Position(), 0);
    if (failed) {
      EXPECT_EQ(board.Items, before);
      EXPECT_TRUE(keep->IsSelected());
      EXPECT_EQ(host.InnerBoards.size(), innerBoards);
      EXPECT_EQ(host.Elements.size(), elements);
    }
  }

  TestPanelHost host;
};

TEST_F(CircuitStreamFuzzTest, EveryTruncationIsAReadErrorAndChangesNothing) {
  for (bool file : {false, true}) {
    Bytes full = RichStream(host, file);
    host.Elements.clear();
    for (size_t len = 0; len < full.size(); ++len) {
      Bytes cut(full.begin(), full.begin() + (std::ptrdiff_t)len);
      bool failed = false;
      InsertDamaged(cut, file, failed);
      // Below 3 bytes the clipboard counts as empty.
      EXPECT_EQ(failed, len >= 3) << "length " << len << " file " << file;
      if (HasFailure()) return;
    }
    bool failed = true;
    InsertDamaged(full, file, failed);
    EXPECT_FALSE(failed);
  }
}

TEST_F(CircuitStreamFuzzTest, ChangedBytesGiveReadErrorsOrCleanLoads) {
  int failures = 0, loads = 0;
  for (bool file : {false, true}) {
    Bytes full = RichStream(host, file);
    host.Elements.clear();
    for (uint32_t seed = 1; seed <= 1500; ++seed) {
      std::mt19937 rng(seed);
      Bytes bytes = full;
      int changes = 1 + (int)(rng() % 3);
      for (int k = 0; k < changes; ++k) {
        size_t at = rng() % bytes.size();
        if (rng() % 2) bytes[at] ^= (uint8_t)(1u << (rng() % 8));
        else bytes[at] = (uint8_t)rng();
      }
      bool failed = false;
      InsertDamaged(bytes, file, failed);
      (failed ? failures : loads)++;
      if (HasFailure()) {
        ADD_FAILURE() << "seed " << seed << " file " << file;
        return;
      }
    }
  }
  // Both outcomes occur, so the variants reach past the first values.
  EXPECT_GT(failures, 0);
  EXPECT_GT(loads, 0);
}

TEST_F(CircuitStreamFuzzTest, DamagedStreamsLoadedDirectlyLeaveNoHalfReadObjects) {
  Bytes full = RichStream(host, false);
  host.Elements.clear();
  for (uint32_t seed = 1; seed <= 500; ++seed) {
    std::mt19937 rng(seed);
    Bytes bytes(full.begin(), full.begin() + (std::ptrdiff_t)(rng() % full.size()));
    if (!bytes.empty()) bytes[rng() % bytes.size()] ^= (uint8_t)rng();
    size_t innerBoards = host.InnerBoards.size();
    {
      TPlatine board;
      board.Host = &host;
      try {
        LoadBytes(board, bytes);
      } catch (const EReadError&) {}
      // What was read stays (selected, with stubs); pin stubs point at blocks on the board.
      for (TBauteil* item : board.Items) {
        EXPECT_TRUE(item->IsSelected());
        if (auto* s = dynamic_cast<TSegment*>(item); s && s->IsPinStub()) {
          EXPECT_GE(board.IndexOf(s->OwnerBlock()), 0);
        }
      }
    }
    EXPECT_EQ(host.InnerBoards.size(), innerBoards) << "seed " << seed;
  }
}

}  // namespace

namespace {
// Positions far outside the board are corrupt records, not geometry to compute with.
TEST_F(CircuitStreamFuzzTest, CoordinatesFarOutsideTheBoardAreReadErrors) {
  const int far[] = {INT32_MAX - 10, INT32_MIN + 10, (1 << 24) + 1};
  for (int v : far) {
    TPlatine source;
    source.Host = &host;
    auto* b = Place(source, new TBufferBlock, 100, 100);
    b->X = v;
    Wire(source, TPoint{0, 0}, TPoint{v, 0});
    Bytes bytes = SaveBytes(source, false, false);
    bool failed = false;
    InsertDamaged(bytes, false, failed);
    EXPECT_TRUE(failed) << v;
  }
}
}  // namespace
