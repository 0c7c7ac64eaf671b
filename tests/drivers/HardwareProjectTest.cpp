// Hardware blocks in projects, and every registered device run through the same paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <unistd.h>

#include "app/ClassRegistration.h"
#include "app/HeadlessProject.h"
#include "core/CircuitStreamTestSupport.h"
#include "drivers/DriverHarness.h"
#include "drivers/port/Io_lpt.h"
#include "hardware/BT_Hardware.h"
#include "hardware/DeviceClass.h"
#include "services/IniFile.h"
#include "support/TempDir.h"
#include "app/LibraryPages.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> ReadAll(const std::string& file) {
  std::ifstream f(file, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

void WriteAll(const std::string& file, const std::vector<uint8_t>& bytes) {
  std::ofstream f(file, std::ios::binary);
  f.write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

// Replaces the first occurrence of a text of the same length in the bytes.
bool Patch(std::vector<uint8_t>& bytes, const std::string& from, const std::string& to) {
  auto it = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
  if (it == bytes.end() || from.size() != to.size()) return false;
  std::copy(to.begin(), to.end(), it);
  return true;
}

TBTHardware* AddLpt(TPlatine& board, Word base, const std::string& name) {
  auto* block = new TBTHardware(std::make_unique<TLPTInterface>());
  block->Device->BaseAddress = base;
  block->Device->PropagateBaseAddress();
  Place(board, block, 2000, 400);
  board.RenumberClass(*block);
  if (!name.empty()) block->SetLabel(name);
  return block;
}

// The device classes of the hardware blocks on the shipped library pages (data/EXP_BIBO), by
// upper-case name: a record kept beside the code, made again only when a page changes. A class a
// page holds that is not registered stops that page's read; it is listed with a "?" before it.
std::set<std::string> ShippedPageDevices() {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(std::string(QD_SOURCE_DIR) + "/data/EXP_BIBO")) {
    if (e.path().extension() != ".bib") continue;
    std::vector<std::unique_ptr<TBauteil>> items;
    try {
      ReadLibraryPage(ReadAll(e.path().string()), items);
    } catch (const EClassNotFound& missing) {
      out.insert("?" + TDeviceClassRegistry::Key(missing.ClassName()));
    }
    for (const auto& item : items)
      if (auto* hw = dynamic_cast<TBTHardware*>(item.get()); hw && hw->Device)
        out.insert(TDeviceClassRegistry::Key(hw->Device->ClassName()));
  }
  return out;
}

TBTHardware* OnlyHardwareBlock(TPlatine& board) {
  TBTHardware* found = nullptr;
  for (TBauteil* item : board.Items)
    if (auto* hw = dynamic_cast<TBTHardware*>(item)) found = hw;
  return found;
}

}  // namespace

TEST(HardwareProject, SavesLoadsAndResavesByteForByte) {
  TempDir t;
  std::vector<uint8_t> first;
  {
    HeadlessProject p;
    AddLpt(p.Board, 0x278, "Drucker");
    ASSERT_TRUE(p.Save(t.File("a.prj"))) << p.Error;
    first = ReadAll(t.File("a.prj"));
  }
  HeadlessProject q;
  ASSERT_TRUE(q.Open(t.File("a.prj"))) << q.Error;
  TBTHardware* hw = OnlyHardwareBlock(q.Board);
  ASSERT_NE(hw, nullptr);
  ASSERT_NE(hw->Device, nullptr);
  EXPECT_EQ(hw->Device->ClassName(), "TLPTInterface");
  EXPECT_EQ(hw->Device->BaseAddress, 0x278);
  EXPECT_EQ(hw->Device->Ports[1]->BaseAddress, 0x278);
  EXPECT_EQ(hw->Device->Name, "Drucker");  // the user's name comes back
  EXPECT_EQ(hw->InputCount, 11);
  EXPECT_EQ(hw->OutputCount, 5);
  EXPECT_EQ(hw->DesignatorPrefix, "LPT");
  EXPECT_EQ(hw->Number, 1);
  EXPECT_EQ(hw->GetHint().substr(hw->GetHint().rfind('\r') + 1), "Port 0278h ( 632 )");
  ASSERT_TRUE(q.Save(t.File("b.prj"))) << q.Error;
  EXPECT_EQ(ReadAll(t.File("b.prj")), first);
}

TEST(HardwareProject, UnknownDeviceClassFailsTheWholeLoadNamingTheClass) {
  TempDir t;
  {
    HeadlessProject p;
    AddLpt(p.Board, 0x378, "");
    ASSERT_TRUE(p.Save(t.File("a.prj")));
  }
  std::vector<uint8_t> bytes = ReadAll(t.File("a.prj"));
  ASSERT_TRUE(Patch(bytes, "TLPTInterface", "TXPTInterface"));
  WriteAll(t.File("bad.prj"), bytes);
  HeadlessProject q;
  EXPECT_FALSE(q.Open(t.File("bad.prj")));
  EXPECT_NE(q.Error.find("TXPTInterface"), std::string::npos) << q.Error;
  EXPECT_EQ(OnlyHardwareBlock(q.Board), nullptr);
  EXPECT_TRUE(q.Session.ProjectFile.empty());
}

namespace {
struct LegacyStreams : ::testing::Test {
  void SetUp() override { RegisterAllClasses(); }
  // A circuit stream with one item stored under an old block name: the block record, then the
  // device record directly.
  std::vector<uint8_t> OldStream(const std::string& blockName, TIOInterface& device) {
    TMemoryStream s;
    {
      TWriter w(s);
      w.WriteInteger(1);  // item count
      w.WriteString(blockName);
      TGrundBT plain;
      plain.SetInputCount(device.OutputCount);
      plain.SetOutputCount(device.InputPinCount());
      plain.SaveToStream(s, w);
      device.writeToStream(s, w);
      w.WriteBoolean(false);  // no element
    }
    return s.Bytes();
  }
};
}  // namespace

TEST_F(LegacyStreams, OldLptBlockNameInAnyCaseReadsAsHardwareBlock) {
  for (const char* name : {"TBTLPT", "tbtlpt"}) {
    TLPTInterface device;
    device.BaseAddress = 0x3BC;
    std::vector<uint8_t> bytes = OldStream(name, device);
    TPlatine board;
    LoadBytes(board, bytes);
    TBTHardware* hw = OnlyHardwareBlock(board);
    ASSERT_NE(hw, nullptr) << name;
    EXPECT_EQ(hw->Device->ClassName(), "TLPTInterface");
    EXPECT_EQ(hw->Device->BaseAddress, 0x3BC);
    EXPECT_EQ(hw->InputCount, 11);
    EXPECT_EQ(hw->ClassName(), "TBTHardware");  // saved under the current name from now on
  }
}

TEST_F(LegacyStreams, OldMeterBlockNamesLoadTheirMeterDevices) {
  struct {
    const char* block;
    const char* cls;
    const char* name;
  } rows[] = {
      {"TBTDMM", "TDMMInterface", "VC 820"},
      {"TBTSartorius", "TSartoriusInterface", "Sartorius-Waage"},
      {"TBTHygroTec", "THygrotecInterface", "Anemometer 8903"},
  };
  for (auto row : rows) {
    SCOPED_TRACE(row.block);
    std::unique_ptr<TIOInterface> device = DeviceClasses().FindRow(row.cls)->Create();
    device->Name = row.name;
    std::vector<uint8_t> bytes = OldStream(row.block, *device);
    TPlatine board;
    LoadBytes(board, bytes);
    TBTHardware* hw = OnlyHardwareBlock(board);
    ASSERT_NE(hw, nullptr);
    EXPECT_EQ(hw->Device->ClassName(), row.cls);
    EXPECT_EQ(hw->Device->Name, row.name);
  }
}

TEST_F(LegacyStreams, OldSerialInstrumentAndModuleBlocksLoadTheirDevices) {
  struct {
    const char* block;
    const char* cls;
  } rows[] = {
      {"TBTVoltcraft_DIGI_35_CPU", "TVoltcraft_Digi35CPU"},
      {"TBTMotech300", "TMotech_LPS305"},
      {"TBTVoltcraft_MXG9810A", "TVoltcraft_MXG9810A"},
      {"TBTP500", "TP500"},
      {"TBTM232", "TM232"},
      {"TBTCSI7002", "TCSI7002"},
      {"TBTELVInterface", "TELVInterface"},
      {"TBTSIOS", "TSios"},
      {"TBTCompuLab", "TCompuLab"},
      {"TBTMemPIO", "TBMCMEMPIO"},
  };
  for (auto row : rows) {
    SCOPED_TRACE(row.block);
    std::unique_ptr<TIOInterface> device = DeviceClasses().FindRow(row.cls)->Create();
    std::vector<uint8_t> bytes = OldStream(row.block, *device);
    TPlatine board;
    LoadBytes(board, bytes);
    TBTHardware* hw = OnlyHardwareBlock(board);
    ASSERT_NE(hw, nullptr);
    EXPECT_EQ(hw->Device->ClassName(), row.cls);
    EXPECT_EQ(hw->InputCount, device->OutputCount);
  }
}

TEST_F(LegacyStreams, OldNameOfADeviceNotBuiltNamesTheDeviceClass) {
  EXPECT_EQ(LegacyHardwareClass("TBTChip8255"), "T8255Interface");
  EXPECT_EQ(LegacyHardwareClass("tbtchip8255"), "T8255Interface");
  EXPECT_EQ(LegacyHardwareClass("TBTMemPIO"), "TBMCMEMPIO");
  EXPECT_EQ(LegacyHardwareClass("TBTAnd"), "");
  EXPECT_EQ(LegacyHardwareClass("TBTHardware"), "TIOInterface");
  // An old block whose device is not built (yet) names the class it needs.
  for (const auto& row : LegacyHardwareTable()) {
    if (DeviceClasses().FindRow(row.DeviceClass) ||
        std::string_view(row.DeviceClass) == BaseDeviceClass().Name)
      continue;
    SCOPED_TRACE(row.BlockName);
    TLPTInterface device;
    std::vector<uint8_t> bytes = OldStream(row.BlockName, device);
    TPlatine board;
    try {
      LoadBytes(board, bytes);
      ADD_FAILURE() << "read without error";
    } catch (const EClassNotFound& e) {
      EXPECT_EQ(e.ClassName(), row.DeviceClass);
    }
  }
  EXPECT_EQ(LegacyHardwareTable().size(), 75u);
  EXPECT_EQ(LegacyBlockNames("TLPTInterface"), std::vector<std::string>{"TBTLPT"});
  // The names are unique whatever their letter case.
  std::set<std::string> keys;
  for (const auto& row : LegacyHardwareTable()) keys.insert(cp1252::Upper(row.BlockName));
  EXPECT_EQ(keys.size(), 75u);
}

TEST(HardwareBlock, PinsMapInReverseAndOpenInputsDriveHigh) {
  DriverHarness h(std::make_unique<TLPTInterface>(), /*wired=*/false);
  h.Block->Inputs[1].Inverted = 1;  // an open inverted input drives 0
  h.Start();
  h.Step();
  TIOInterface& d = h.Device();
  EXPECT_EQ(d.GetPinValue(0), 5.0L);
  EXPECT_EQ(d.GetPinValue(1), 0.0L);
  // Device input 4 (BSY) on block output 0.
  d.Ports[1]->Pins[4]->SetValue(3.0L);
  d.Ports[1]->Pins[0]->SetValue(1.0L);
  h.Block->Calculate();
  EXPECT_EQ(h.Out(0), 3.0L);
  EXPECT_EQ(h.Out(4), 1.0L);
}

TEST(HardwareBlock, RenamingTheBlockRenamesTheDeviceInTheHardwareIni) {
  TempDir t;
  TPlatine board;
  TBTHardware* hw = AddLpt(board, 0x378, "");
  EXPECT_EQ(hw->GetLabel(), "LPT-Port");
  hw->SetLabel("Ampel");
  EXPECT_EQ(hw->Device->Name, "Ampel");
  TIniFile ini(t.File("HARDWARE.INI"));
  int counter = 1;
  WriteHardwareIni(board, ini, counter);
  EXPECT_EQ(ini.ReadString("1.LPT1", "Name", ""), "Ampel");
  EXPECT_EQ(ini.ReadString("1.LPT1", "Basisadresse", ""), "0378");

  // Reading it back sets the address (not the name).
  ini.WriteString("1.LPT1", "Basisadresse", "278");
  ini.WriteString("1.LPT1", "Name", "Anders");
  counter = 1;
  ReadHardwareIni(board, ini, counter);
  EXPECT_EQ(hw->Device->BaseAddress, 0x278);
  EXPECT_EQ(hw->Device->Ports[0]->BaseAddress, 0x278);
  EXPECT_EQ(hw->Device->Name, "Ampel");
}

TEST(HardwareBlock, IniSectionsCountMacrosDepthFirst) {
  TempDir t;
  TPlatine board;
  AddLpt(board, 0x378, "");
  TTestMacro* m1 = PlaceMacro(board, 1, 1, 200, 2000);
  AddLpt(m1->Inner(), 0x278, "");
  TTestMacro* m2 = PlaceMacro(board, 1, 1, 200, 4000);
  AddLpt(m2->Inner(), 0x3BC, "");
  TIniFile ini(t.File("HARDWARE.INI"));
  int counter = 1;
  WriteHardwareIni(board, ini, counter);
  EXPECT_EQ(counter, 3);
  EXPECT_EQ(ini.ReadString("1.LPT1", "Basisadresse", ""), "0378");
  EXPECT_EQ(ini.ReadString("2.LPT1", "Basisadresse", ""), "0278");
  EXPECT_EQ(ini.ReadString("3.LPT1", "Basisadresse", ""), "03BC");
}

TEST(HardwareBlock, DeviceFaultsShowOnceAndTheStepGoesOn) {
  struct TFaultyPort : TDOutPort {
    int steps = 0;
    void MachEsJetzt() override {
      ++steps;
      throw std::runtime_error(
          "Zeit\xFC"
          "berschreitung");
    }
  };
  DriverHarness h(std::make_unique<TLPTInterface>());
  auto& faulty = h.Device().AddPort<TFaultyPort>();
  h.Device().RebuildPinList();
  h.Start();
  h.Step(4);
  EXPECT_EQ(faulty.steps, 4);
  ASSERT_EQ(h.Status.size(), 1u);
  EXPECT_EQ(h.Status[0],
            "LPT1 (LPT-Port): Zeit\xFC"
            "berschreitung");
  EXPECT_EQ(h.Board.StepCounter, 4);
}

// ---- every registered device ----

TEST(DeviceSweep, EveryDeviceIsOnItsPageCreatedRecordedAndRunWithoutHardware) {
  RegisterAllClasses();
  // The shipped pages and the registry hold the same devices: a device that drops out of the
  // registration, or one registered without its page (or the reason it has none), fails here.
  const std::set<std::string> shipped = ShippedPageDevices();
  EXPECT_GE(shipped.size(), 100u) << "the shipped pages were not read";
  for (const std::string& name : shipped)
    EXPECT_TRUE(name[0] != '?' && DeviceClasses().IsRegistered(name))
        << name << " is on a shipped library page but not registered";
  std::set<std::string> swept;
  for (const TDeviceClass* row : DeviceClasses().Rows()) {
    SCOPED_TRACE(row->Name);
    EXPECT_TRUE(swept.insert(TDeviceClassRegistry::Key(row->Name)).second) << "swept twice";
    EXPECT_TRUE(shipped.count(TDeviceClassRegistry::Key(row->Name)) ||
                LibraryPageAbsence(row->Name))
        << row->Name << " is registered but on no shipped library page";
    EXPECT_EQ(row->Kind, TClassKind::Device);
    for (int lang = 0; lang < 3; ++lang) EXPECT_STRNE(row->TypeName.Get(lang), "");
    std::unique_ptr<TIOInterface> device = row->Create();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->ClassName(), row->Name);
    EXPECT_EQ(&device->Class(), row);

    // Round trip inside a block on a board, byte for byte.
    TPlatine board;
    auto* block = new TBTHardware(std::move(device));
    Place(board, block, 2000, 400);
    board.RenumberClass(*block);
    std::vector<uint8_t> bytes = SaveBytes(board);
    TPlatine again;
    LoadBytes(again, bytes);
    EXPECT_EQ(SaveBytes(again), bytes);

    // No hardware: every port missing, the device configured at an address.
    DriverHarness h(row->Create());
    h.Io.MarkMissing(0, 0xFFFF);
    h.Device().BaseAddress = 0x378;
    h.Device().PropagateBaseAddress();
    h.Start();
    h.Step(3);
    h.Stop();
    EXPECT_LE(h.Status.size(), 2u);
  }
  // Every registered device went through the sweep.
  EXPECT_EQ(swept.size(), DeviceClasses().Count());
}

// A device that waits keeps the circuit stepping: the board's step runs inside the wait, the
// waiting device is not stepped again, and the wait ends with the simulation.
TEST(HardwareBlock, BusyWaitRunsNestedStepsWithoutReenteringTheDevice) {
  struct TWaitingPort : TDOutPort {
    int steps = 0;
    void MachEsJetzt() override {
      ++steps;
      Delay(5);
    }
  };
  DriverHarness h(std::make_unique<TLPTInterface>(), /*wired=*/false);
  auto& waiting = h.Device().AddPort<TWaitingPort>();
  h.Device().RebuildPinList();
  // Another block on the board: every step of the board advances the clock by 1 ms.
  auto* ticker = new TScriptBlock(1);
  int tickerSteps = 0;
  ticker->Script = [&](TScriptBlock&, int) {
    ++tickerSteps;
    h.Clock.AdvanceMs(1);
  };
  Place(h.Board, ticker, 400, 2000);
  h.Start();
  h.Step();
  EXPECT_EQ(waiting.steps, 1);
  EXPECT_GE(tickerSteps, 5);  // the outer step and the nested ones
  EXPECT_EQ(h.Board.StepDepth(), 0);
  EXPECT_EQ(waiting.Busy, 0);
}
