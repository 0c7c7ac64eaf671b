// The analog class table: every class is created by its registered name, paints in every state,
// has its texts in all three languages and survives a circuit stream through a real board.
#include <gtest/gtest.h>

#include <set>

#include "AnalogBoard.h"
#include "blocks/analog/AnalogClasses.h"
#include "blocks/analog/BT_Arithmetic.h"
#include "core/CircuitStream.h"
#include "core/ClassRegistry.h"
#include "core/RecordingCanvas.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"
#include "support/RecordBytes.h"
#include "support/StateScope.h"

namespace {
// Written out rather than taken from the table, so adding or dropping a class fails the test until
// this number is changed too.
constexpr size_t kAnalogClasses = 29;
}

TEST(AnalogClasses, EveryNameCreatesItsOwnClassWithItsTexts) {
  TCircuitClassRegistry registry;
  RegisterAnalogClasses(registry);
  EXPECT_EQ(registry.Count(), kAnalogClasses);
  std::set<std::string> names, prefixes;
  for (const TBlockClass* e : AnalogClassTable()) {
    std::unique_ptr<TBauteil> obj = registry.Create(e->Name);
    // An ASSERT, because the pointer is dereferenced in the next lines.
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->ClassName(), e->Name);
    auto* block = dynamic_cast<TAnalogBlock*>(obj.get());
    ASSERT_NE(block, nullptr) << e->Name;
    EXPECT_EQ(block->HelpContext, e->HelpContext);
    EXPECT_FALSE(block->DesignatorPrefix.empty()) << e->Name;
    for (uint8_t lang = 0; lang < 3; ++lang) {
      LanguageScope language(lang);
      EXPECT_NE(block->GetTypeName(), "") << e->Name;
      EXPECT_EQ(block->GetTypeName().find("???"), std::string::npos) << e->Name;
    }
    // Classes whose rule is Blank are allowed unnamed inputs; with any other rule each input needs
    // a name.
    if (e->InputNames.Rule != TPinNames::Blank) {
      for (const TBauteilPin& p : block->Inputs) EXPECT_FALSE(p.Name.empty()) << e->Name;
    }
    names.insert(e->Name);
  }
  // A set drops duplicates, so its size equals the table's only if no two classes share a name.
  EXPECT_EQ(names.size(), kAnalogClasses);
}

TEST(AnalogClasses, EveryClassPaintsNormalMirroredAndSelected) {
  for (const TBlockClass* e : AnalogClassTable()) {
    std::unique_ptr<TBauteil> obj = e->Create();
    auto* b = static_cast<TIOBauteil*>(obj.get());
    for (int state = 0; state < 3; ++state) {
      // Both properties are set on each pass, so the selected pass is no longer mirrored and the
      // three states do not mix.
      b->SetMirrored(state == 1);
      b->Selected = state == 2;
      RecordingCanvas canvas;
      b->Paint(canvas);
      EXPECT_FALSE(canvas.Calls.empty()) << e->Name;
    }
  }
}

TEST(AnalogClasses, BlocksTravelThroughTheCircuitStream) {
  // This is the registry shared by the program, unlike the local one in the first test.
  TCircuitClassRegistry& registry = CircuitClasses();
  RegisterCoreClasses(registry);
  RegisterAnalogClasses(registry);
  ClockedRig ab;
  std::vector<std::vector<uint8_t>> records;
  for (const TBlockClass* e : AnalogClassTable()) {
    // The unique_ptr gives up the block here, and nothing in this test deletes it after AddItem.
    auto* b = static_cast<TIOBauteil*>(registry.Create(e->Name).release());
    b->MoveBy(100, 40);
    // back() on an empty list is undefined, hence the check for blocks without inputs. Position,
    // inversions and label all leave their defaults, so a field lost in the stream shows up in the
    // comparison.
    if (b->InputCount > 0) b->Inputs.back().Inverted = 1;
    b->Outputs[0].Inverted = 1;
    b->SetLabel(std::string("L ") + e->Name);
    ab.Board.AddItem(b);
    ab.Board.CreatePinStubs(*b);
    // The record is taken last, after the block has been changed, added and given its stubs, so it
    // describes the state that the board writes.
    records.push_back(RecordBytes(*b));
  }
  TPlatine loaded;
  const std::vector<TIOBauteil*> blocks = ReloadedBlocks(ab.Board, loaded);
  // The loop below indexes blocks by table position, so the count must match first. It also relies
  // on the stream keeping the order in which the blocks were added.
  ASSERT_EQ(blocks.size(), AnalogClassTable().size());
  size_t i = 0;
  for (const TBlockClass* e : AnalogClassTable()) {
    TIOBauteil* b = blocks[i];
    EXPECT_EQ(b->ClassName(), e->Name);
    EXPECT_EQ(b->GetLabel(), std::string("L ") + e->Name);
    EXPECT_EQ(b->Outputs[0].Inverted, 1);
    EXPECT_EQ(RecordBytes(*b), records[i]) << e->Name;
    ++i;
  }
}

// A record cut anywhere is a read error, never a crash or a half-read block that steps wrongly.
TEST(AnalogClasses, TruncatedRecordsAreReadErrors) {
  for (const TBlockClass* e : AnalogClassTable()) {
    std::unique_ptr<TBauteil> obj = e->Create();
    const std::vector<uint8_t> rec = RecordBytes(*obj);
    // Every proper prefix is tried, from no bytes to all but the last. Each gets a new copy, so
    // nothing left by an earlier failed read can influence the next one.
    for (size_t n = 0; n < rec.size(); ++n) {
      TMemoryStream ms(std::vector<uint8_t>(rec.begin(), rec.begin() + (long)n));
      TReader r(ms);
      std::unique_ptr<TBauteil> copy = e->Create();
      EXPECT_THROW(copy->LoadFromStream(ms, r, kCircuitFileVersion), EReadError)
          << e->Name << " cut at " << n;
    }
  }
}

// Records of older file versions (before the label and the run-time flag, before the pin
// inversions) read back with the class's own fields in place.
TEST(AnalogClasses, OlderFileVersionsReadTheirOwnFields) {
  // Each is the last version before a change of the format: 2 has neither inversions nor label and
  // flag, 39 lacks only the label and the flag.
  for (uint8_t version : {uint8_t(2), uint8_t(39)}) {
    for (const TBlockClass* e : AnalogClassTable()) {
      std::unique_ptr<TBauteil> obj = e->Create();
      const std::vector<uint8_t> old = WrittenAtVersion(*obj, version);
      TMemoryStream ms(old);
      std::unique_ptr<TBauteil> copy = e->Create();
      {
        TReader r(ms);
        ASSERT_NO_THROW(copy->LoadFromStream(ms, r, version)) << e->Name;
        // No bytes may remain. Reading a field that the old version did not have, or skipping one
        // it had, would shift everything after it.
        EXPECT_EQ(r.BytesLeft(), 0) << e->Name;
      }
      auto* b = static_cast<TIOBauteil*>(copy.get());
      // The old record has no label, so the block falls back to the title made from its type name.
      EXPECT_EQ(b->GetLabel(), PropDialogTitle(b->GetTypeName())) << e->Name;
      EXPECT_EQ(WrittenAtVersion(*copy, version), old) << e->Name << " version " << (int)version;
    }
  }
}
