// The class table: every block is created by its registered name and survives a circuit stream
// through a real board (class name, pin count, inversions, label, retained nothing else).
#include <gtest/gtest.h>

#include <set>

#include "LogicBoard.h"
#include "blocks/logic/BT_Gates.h"
#include "blocks/logic/FixedPinBlock.h"
#include "blocks/logic/LogicClasses.h"
#include "core/CircuitStream.h"
#include "core/ClassRegistry.h"
#include "core/Iobt.h"

TEST(LogicClasses, EveryNameCreatesItsOwnClass) {
  TCircuitClassRegistry registry;
  RegisterLogicClasses(registry);
  EXPECT_EQ(registry.Count(), 59u);
  std::set<std::string> names;
  for (const TBlockClass* e : LogicClassTable()) {
    std::unique_ptr<TBauteil> obj = registry.Create(e->Name);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->ClassName(), e->Name);
    auto* block = dynamic_cast<TGrundBT*>(obj.get());
    ASSERT_NE(block, nullptr) << e->Name;
    EXPECT_EQ(block->X, 300);
    EXPECT_EQ(block->Y, 300);
    names.insert(e->Name);
  }
  // A name listed twice in the table would shrink the set, so this count proves that the names
  // differ from each other.
  EXPECT_EQ(names.size(), 59u);
}

TEST(LogicClasses, BlocksTravelThroughTheCircuitStream) {
  // Readers look names up in the program's registry.
  TCircuitClassRegistry& registry = CircuitClasses();
  RegisterCoreClasses(registry);
  RegisterLogicClasses(registry);
  LogicBoard lb;
  for (const TBlockClass* e : LogicClassTable()) {
    std::unique_ptr<TBauteil> obj = registry.Create(e->Name);
    auto* b = static_cast<TIOBauteil*>(obj.release());
    b->MoveBy(100, 40);
    // One flag goes on the last input and one on the first output, so pins read back in the wrong
    // order or number show up. The guards matter because back() on an empty pin list is undefined.
    if (b->InputCount > 0) b->Inputs.back().Inverted = 1;
    if (b->OutputCount > 0) b->Outputs[0].Inverted = 1;
    b->SetLabel(std::string("L ") + e->Name);
    lb.Board.AddItem(b);
    lb.Board.CreatePinStubs(*b);
  }
  TPlatine loaded;
  const std::vector<TIOBauteil*> blocks = ReloadedBlocks(lb.Board, loaded);
  // The loop below pairs blocks with table rows by position, so it needs equal sizes and a reload
  // that keeps the order of adding.
  ASSERT_EQ(blocks.size(), LogicClassTable().size());
  size_t i = 0;
  for (const TBlockClass* e : LogicClassTable()) {
    TIOBauteil* b = blocks[i++];
    EXPECT_EQ(b->ClassName(), e->Name);
    // Blocks start at X 300, and MoveBy(100, 40) took them to 400 before saving.
    EXPECT_EQ(b->X, 400);
    EXPECT_EQ(b->GetLabel(), std::string("L ") + e->Name);
    if (b->OutputCount > 0) {
      EXPECT_EQ(b->Outputs[0].Inverted, 1) << e->Name;
    }
    if (b->InputCount > 0) {
      EXPECT_EQ(b->Inputs.back().Inverted, 1) << e->Name;
    }
  }
}

namespace {
// Writes one block of class `name` whose pin counts were forced to (inputs, outputs), and reads
// it back; true when reading succeeds.
bool ReadsWithCounts(const char* name, int inputs, int outputs) {
  // This runs again on every call, so the registry has to accept the same classes being registered
  // repeatedly.
  TCircuitClassRegistry& registry = CircuitClasses();
  RegisterCoreClasses(registry);
  RegisterLogicClasses(registry);
  TPlatine board;
  auto* b = static_cast<TIOBauteil*>(registry.Create(name).release());
  board.AddItem(b);
  b->SetInputCount(inputs);
  b->SetOutputCount(outputs);
  TMemoryStream ms;
  {
    // The scope destroys the writer before the stream is rewound, so whatever it still writes on
    // destruction is in ms when reading starts.
    TWriter w(ms);
    board.SaveCircuit(ms, w, false);
  }
  ms.Seek(0);
  TPlatine loaded;
  try {
    TReader r(ms);
    loaded.LoadCircuit(ms, r, kCircuitFileVersion);
  } catch (const EReadError& e) {
    // Only a read error with exactly this message counts as a refusal; another exception type
    // escapes and fails the calling test.
    EXPECT_EQ(std::string(e.what()), kInvalidValueMsg) << name;
    return false;
  }
  return true;
}
}  // namespace

TEST(LogicClasses, RecordsWithPinCountsTheClassCannotHaveAreReadErrors) {
  RegisterCoreClasses(CircuitClasses());
  RegisterLogicClasses(CircuitClasses());
  int fixed = 0, gates = 0;
  for (const TBlockClass* row : LogicClassTable()) {
    const TBlockClass& e = *row;
    SCOPED_TRACE(e.Name);
    std::unique_ptr<TBauteil> obj = CircuitClasses().Create(e.Name);
    auto* b = static_cast<TIOBauteil*>(obj.get());
    const int in = b->InputCount, out = b->OutputCount;
    const bool gate = dynamic_cast<TMultiInputGate*>(b) != nullptr;
    if (!gate && !dynamic_cast<TFixedPinBlock*>(b)) continue;  // sizes of their own
    ++(gate ? gates : fixed);
    EXPECT_TRUE(ReadsWithCounts(e.Name, in, out));
    EXPECT_FALSE(ReadsWithCounts(e.Name, in, out + 1));
    // For a gate, one more input is allowed by itself, so the missing output must cause the
    // refusal. With 2 inputs and 1 output the record becomes 3 and 0: the same total, which a
    // check of the sum alone would accept.
    EXPECT_FALSE(ReadsWithCounts(e.Name, in + 1, 0));
    if (in > 0) {
      // This holds for gates too: the input count they are created with is also their minimum.
      EXPECT_FALSE(ReadsWithCounts(e.Name, in - 1, out));
    }
    if (gate) {
      // Gates accept up to 16 inputs with their single output, and 17 is the first count refused.
      EXPECT_TRUE(ReadsWithCounts(e.Name, 16, 1));
      EXPECT_FALSE(ReadsWithCounts(e.Name, 17, 1));
    } else {
      EXPECT_FALSE(ReadsWithCounts(e.Name, in + 1, out));
    }
  }
  // The loop skips classes that are neither kind, so these totals make sure that the checks above
  // really ran.
  EXPECT_EQ(gates, 5);
  EXPECT_GE(fixed, 17);  // inverter, constants, flip-flops, counters at least
}
