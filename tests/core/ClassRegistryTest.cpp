/*
 * Checks the registry that turns a class name into a new object: which spellings find an entry,
 * what a second registration does and how an unknown name fails. Each test fills a registry of its
 * own, so none depends on entries another one made. The hardware hooks are shared by the whole
 * process instead; CreateObjectByName uses them beside the registry it is given, and the fixture
 * clears them after its test.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/Bt_pin.h"
#include "core/ClassRegistry.h"
#include "core/GrundBT.h"
#include "core/Segment.h"

namespace {

// Registered names must be the names the objects write: a mismatch makes saved files unreadable.
TEST(ClassRegistry, EveryCoreClassCreatesAnObjectOfItsOwnName) {
  TCircuitClassRegistry reg;
  RegisterCoreClasses(reg);
  // Equal counts also show that no two names in the table collide: registering refuses a name that
  // differs only in letter case, which would leave the registry one short.
  EXPECT_EQ(reg.Count(), CoreClassTable().size());
  for (const std::string& name : reg.Names()) {
    std::unique_ptr<TBauteil> object = reg.Create(name);
    ASSERT_NE(object, nullptr) << name;
    EXPECT_EQ(object->ClassName(), name);
  }
}

TEST(ClassRegistry, LookupIgnoresLetterCase) {
  TCircuitClassRegistry reg;
  RegisterCoreClasses(reg);
  for (const char* spelling : {"tsegment", "TSEGMENT", "TSegment", "tSeGmEnT"}) {
    EXPECT_TRUE(reg.IsRegistered(spelling)) << spelling;
    EXPECT_EQ(reg.RegisteredName(spelling), "TSegment");
    EXPECT_NE(dynamic_cast<TSegment*>(reg.Create(spelling).get()), nullptr);
  }
  // One letter short and one letter long: a lookup needs the whole name, not a matching beginning.
  EXPECT_FALSE(reg.IsRegistered("TSegmen"));
  EXPECT_EQ(reg.Find("TSegmentX"), nullptr);
}

TEST(ClassRegistry, RegisteringANameAgainChangesNothing) {
  TCircuitClassRegistry reg;
  EXPECT_TRUE(reg.Register("TBTPin", &Construct<TBTPin>));
  // The refused calls offer the constructor of another class, so the cast further down can tell
  // that the first one stayed in place.
  EXPECT_FALSE(reg.Register("TBTPin", &Construct<TSegment>));
  EXPECT_FALSE(reg.Register("tbtpin", &Construct<TSegment>));
  EXPECT_EQ(reg.Count(), 1u);
  EXPECT_EQ(reg.RegisteredName("TBTPIN"), "TBTPin");
  EXPECT_NE(dynamic_cast<TBTPin*>(reg.Create("TBTPin").get()), nullptr);
  // A table registered twice leaves one entry per name.
  RegisterCoreClasses(reg);
  RegisterCoreClasses(reg);
  EXPECT_EQ(reg.Count(), CoreClassTable().size());
  EXPECT_FALSE(reg.Register("", &Construct<TSegment>));
  EXPECT_FALSE(reg.Register("TNothing", nullptr));
}

TEST(ClassRegistry, UnknownNamesAreReadErrorsNamingTheClass) {
  TCircuitClassRegistry reg;
  RegisterCoreClasses(reg);
  // Caught by hand because the message and the derived type are checked too, not just that
  // something is thrown.
  try {
    reg.Create("TBTNirgends");
    FAIL() << "no error";
  } catch (const EReadError& e) {  // readers handle it like any read error
    EXPECT_STREQ(e.what(), "Klasse TBTNirgends nicht gefunden");
    auto* notFound = dynamic_cast<const EClassNotFound*>(&e);
    ASSERT_NE(notFound, nullptr);
    EXPECT_EQ(notFound->ClassName(), "TBTNirgends");
  }
}

TEST(ClassRegistry, NamesAreSortedWithoutRegardToCase) {
  TCircuitClassRegistry reg;
  reg.Register("Tb", &Construct<TSegment>);
  reg.Register("TA", &Construct<TSegment>);
  reg.Register("tC", &Construct<TSegment>);
  // Tb went in first and comes out second, so this is not the order of registration; the names
  // keep their registered spelling.
  EXPECT_EQ(reg.Names(), (std::vector<std::string>{"TA", "Tb", "tC"}));
}

// The hardware library's hooks: "TBTHardware" and old single-device block names give hardware
// blocks; without the hooks both are unknown classes.
class HardwareHookTest : public ::testing::Test {
protected:
  void TearDown() override { HardwareHooks() = HardwareClassHooks{}; }
  static std::string Legacy(std::string_view name) {
    return TCircuitClassRegistry::Key(name) == "TBTK8055" ? "TK8055" : "";
  }
  static std::unique_ptr<TBauteil> MakeHardware(std::string_view name) {
    auto block = std::make_unique<TGrundBT>();
    // The label keeps the name the hook was given. For TBTK8055 the test expects that name, not
    // the TK8055 that Legacy returns.
    block->SetLabel(std::string(name));
    return block;
  }
};

TEST_F(HardwareHookTest, HardwareNamesGoToTheHardwareLibrary) {
  TCircuitClassRegistry reg;
  RegisterCoreClasses(reg);
  // Must run before the hooks are set below: the same two names give blocks afterwards.
  EXPECT_THROW(CreateObjectByName("TBTHardware", reg), EClassNotFound);
  EXPECT_THROW(CreateObjectByName("TBTK8055", reg), EClassNotFound);

  HardwareHooks().LegacyHardwareClass = &Legacy;
  HardwareHooks().CreateHardwareBlock = &MakeHardware;
  struct Case {
    const char* name;
    const char* label;  // empty: not a hardware block
  } cases[] = {
      {"TBTHardware", "TBTHardware"},
      {"tbthardware", "tbthardware"},
      {"TBTK8055", "TBTK8055"},
      {"TSegment", ""},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TBauteil> object = CreateObjectByName(c.name, reg);
    auto* block = dynamic_cast<TIOBauteil*>(object.get());
    if (*c.label) {
      ASSERT_NE(block, nullptr) << c.name;
      EXPECT_EQ(block->GetLabel(), c.label);
    } else {
      EXPECT_EQ(block, nullptr) << c.name;
    }
  }
  // With both hooks set, a name that neither Legacy nor the registry knows is still an error.
  EXPECT_THROW(CreateObjectByName("TBTK8056", reg), EClassNotFound);
}

}  // namespace
