// The library's page table, paging, page files as shipped and as built, pick streams and quick find.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "app/ClassRegistration.h"
#include "app/LibraryPages.h"
#include "app/ProjectFile.h"
#include "blocks/logic/BT_Gates.h"
#include "core/Bauteil.h"
#include "core/CircuitStream.h"
#include "core/ClassRegistry.h"
#include "core/BoardEditor.h"
#include "core/Iobt.h"
#include "core/Schaltung.h"
#include "hardware/BT_Hardware.h"
#include "hardware/DeviceClass.h"
#include "support/ScriptedPropDialog.h"
#include "platform/Cp1252.h"
#include "services/Translate.h"

namespace {
std::vector<std::string> PageFiles(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().extension() == ".bib") out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}
std::vector<std::string> ClassesOf(const std::string& file) {
  std::vector<uint8_t> bytes;
  std::string err;
  EXPECT_TRUE(ReadFileBytes(file, bytes, err)) << err;
  std::vector<std::unique_ptr<TBauteil>> items;
  ReadLibraryPage(bytes, items);
  std::vector<std::string> out;
  for (auto& i : items) out.push_back(std::string(i->ClassName()));
  return out;
}
}  // namespace

TEST(LibraryPages, TableGroupsAndLanguages) {
  ProgramSettings().CurrentLanguage = 0;
  auto pages = InitLibraryPages();
  ASSERT_EQ(pages.size(), 57u);
  EXPECT_EQ(pages[16].Name, "Anzeigen");
  EXPECT_EQ(pages[16].FileName, "anzeigen.bib");
  EXPECT_EQ(pages[4].Name, "Z\xE4hler");
  EXPECT_EQ(pages[39].Name, Translate("Hotkeys"));
  EXPECT_EQ(pages[17].FileName, pages[27].FileName);
  ProgramSettings().CurrentLanguage = 1;
  pages = InitLibraryPages();
  EXPECT_EQ(pages[2].Name, "Gates");
  EXPECT_EQ(pages[18].Name, "Kolter");
  ProgramSettings().CurrentLanguage = 2;
  EXPECT_EQ(InitLibraryPages()[13].Name, "Calcul");
  ProgramSettings().CurrentLanguage = 0;
  auto menu = LibraryPageMenu();
  ASSERT_EQ(menu.size(), 5u);
  EXPECT_EQ(menu[0].front(), 16);
  EXPECT_EQ(menu[4].back(), 49);
  // Rows 17 and 27 are in no menu.
  for (auto& g : menu)
    for (int n : g) EXPECT_TRUE(n != 17 && n != 27);
  for (size_t g = 0; g < menu.size(); ++g)
    for (int n : menu[g])
      if (n >= 0) {
        EXPECT_EQ(pages[(size_t)n].Group, (int)g) << n;
      }
}

TEST(LibraryPages, PagingWrapsAcrossGroupsAndSkipsSeparators) {
  auto menu = LibraryPageMenu();
  EXPECT_EQ(NextLibraryPage(49), menu[0].front());  // last of group 4 -> first of group 0
  EXPECT_EQ(PreviousLibraryPage(16), 49);           // first of group 0 -> last of group 4
  EXPECT_EQ(NextLibraryPage(35), 11);               // over the separator of group 3
  EXPECT_EQ(PreviousLibraryPage(11), 35);
  EXPECT_EQ(NextLibraryPage(16), 1);
  EXPECT_EQ(NextLibraryPage(menu[0].back()), menu[1].front());
  EXPECT_EQ(NextLibraryPage(-1), 16);  // from the macro page: the first page of group 0
  EXPECT_EQ(PreviousLibraryPage(-1), 49);
}

TEST(LibraryPages, ShippedPagesListOnlyRegisteredClassesAndTheBuildKeepsThem) {
  RegisterAllClasses();
  std::string shipped = std::string(QD_SOURCE_DIR) + "/data/EXP_BIBO";
  std::string built = std::string(QD_BUILD_DIR) + "/app/EXP_BIBO";
  auto files = PageFiles(shipped);
  EXPECT_EQ(files.size(), 56u);  // 57 rows, two of them the same page
  // The build makes every page again; a class may move to the page its description names.
  std::set<std::string> inBuild;
  for (const std::string& f : PageFiles(built))
    for (auto& c : ClassesOf(f)) inBuild.insert(c);
  EXPECT_EQ(PageFiles(built).size(), files.size());
  int classes = 0;
  for (const std::string& f : files) {
    std::vector<std::string> mine = ClassesOf(f);
    std::string name = std::filesystem::path(f).filename().string();
    for (const std::string& c : mine) {
      EXPECT_NO_THROW(CreateObjectByName(c)) << name << ": " << c;
      EXPECT_TRUE(inBuild.count(c)) << "the built pages lost " << c;
    }
    classes += (int)mine.size();
  }
  EXPECT_GE(classes, 40);
  for (const char* c : {"TBTAnd", "TBTInverter"}) {
    auto gates = ClassesOf(shipped + "/gatter.bib");
    EXPECT_NE(std::find(gates.begin(), gates.end(), c), gates.end());
  }
}

// Pages come from the description rows: numbered classes in their order, the unnumbered ones
// after them, and a class may stand on a second page.
TEST(LibraryPages, RowsPlaceTheirClassesOnThePagesInOrder) {
  RegisterAllClasses();
  EXPECT_EQ(
      LibraryPageClasses("GATTER.BIB"),
      (std::vector<std::string>{"TBTAnd", "TBTNand", "TBTOr", "TBTNor", "TBTExor", "TBTInverter"}));
  std::vector<std::string> velleman = LibraryPageClasses("Velleman.bib");
  ASSERT_GE(velleman.size(), 2u);
  EXPECT_EQ(velleman[1], "TK8056");
  std::vector<std::string> relays = LibraryPageClasses("relais.bib");
  ASSERT_FALSE(relays.empty());
  EXPECT_EQ(relays[0], "TK8056");
  std::vector<std::string> misc = LibraryPageClasses("diverses.bib");
  ASSERT_GE(misc.size(), 3u);
  EXPECT_EQ(misc[0], "TBTPin");
  EXPECT_EQ(misc[1], "TBT_I2C_Master");
  EXPECT_TRUE(LibraryPageClasses("nosuchpage.bib").empty());
}

// Every block and device class a user can place stands on a page of the table, a class on no page
// says why, and every page of the table offers classes unless its row says why.
TEST(LibraryPages, EveryPlaceableClassIsOnAPageAndEveryListedPageOffersSome) {
  RegisterAllClasses();
  std::set<std::string> files;
  for (const TBiboPage& p : InitLibraryPages()) files.insert(cp1252::Upper(p.FileName));
  auto listed = [&](const char* page) { return page && files.count(cp1252::Upper(page)) > 0; };
  int placed = 0;
  for (const TBlockClass* row : CircuitClasses().Rows()) {
    if (row->Kind != TClassKind::Block) continue;
    EXPECT_EQ(LibraryPageAbsence(row->Name), nullptr) << row->Name;
    EXPECT_TRUE(listed(row->LibraryPage) || listed(row->AlsoOnPage))
        << row->Name << " is on no page";
    ++placed;
  }
  int absent = 0;
  for (const TDeviceClass* row : DeviceClasses().Rows()) {
    if (LibraryPageAbsence(row->Name)) {
      EXPECT_FALSE(row->LibraryPage || row->AlsoOnPage)
          << row->Name << " is on a page and says it is not";
      ++absent;
      continue;
    }
    EXPECT_TRUE(listed(row->LibraryPage) || listed(row->AlsoOnPage))
        << row->Name << " is on no page";
    ++placed;
  }
  EXPECT_EQ(absent, 2);  // the two Modbus masters
  EXPECT_GE(placed, 390);
  for (const TBiboPage& p : InitLibraryPages()) {
    bool empty = LibraryPageClasses(p.FileName).empty();
    EXPECT_EQ(empty, !p.EmptyBecause.empty()) << p.FileName;
  }
  // Makers' pages carry their makers' devices.
  auto has = [](const char* page, const char* name) {
    auto c = LibraryPageClasses(page);
    return std::find(c.begin(), c.end(), name) != c.end();
  };
  EXPECT_TRUE(has("meilhaus.bib", "TME4600"));
  EXPECT_TRUE(has("kolter.bib", "TMini_IO"));
  EXPECT_TRUE(has("kolter.bib", "TVModul"));
  EXPECT_TRUE(has("elv.bib", "TUIO88"));
  EXPECT_TRUE(has("Hygrosens.bib", "THT_USB_REL"));
  EXPECT_TRUE(has("dmm.bib", "THID_DMM"));
  EXPECT_TRUE(has("relais.bib", "TSerRelais"));
  EXPECT_TRUE(has("Conrad.bib", "TSerRelais"));
}

// The copies shipped in data/ are the pages the build makes (make them again after a page changes).
TEST(LibraryPages, ShippedCopiesAreThePagesTheBuildMakes) {
  std::string shipped = std::string(QD_SOURCE_DIR) + "/data/EXP_BIBO/";
  for (const std::string& f : PageFiles(std::string(QD_BUILD_DIR) + "/app/EXP_BIBO")) {
    std::string name = std::filesystem::path(f).filename().string();
    std::ifstream a(f, std::ios::binary), b(shipped + name, std::ios::binary);
    std::string built((std::istreambuf_iterator<char>(a)), {}),
        copy((std::istreambuf_iterator<char>(b)), {});
    EXPECT_TRUE(built == copy) << name << " differs from its shipped copy";
  }
}

TEST(LibraryPages, PageBytesPickStreamAndDamage) {
  RegisterAllClasses();
  TBTAnd gate;
  gate.MoveBy(500, 700);
  std::vector<uint8_t> page = WriteLibraryPage({&gate});
  ASSERT_GE(page.size(), 5u);
  EXPECT_EQ(std::vector<uint8_t>(page.begin(), page.begin() + 5),
            (std::vector<uint8_t>{2, 0, 0, 44, 0}));
  std::vector<std::unique_ptr<TBauteil>> items;
  ReadLibraryPage(page, items);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]->ClassName(), "TBTAnd");
  // 0 or 1 byte: an empty page.
  ReadLibraryPage({}, items);
  EXPECT_TRUE(items.empty());
  ReadLibraryPage({2}, items);
  EXPECT_TRUE(items.empty());
  // A cut page is a read error; an unknown class stops the read after the items before it.
  std::vector<uint8_t> cut(page.begin(), page.end() - 3);
  EXPECT_THROW(ReadLibraryPage(cut, items), EReadError);
  TBTInverter inv;
  std::vector<uint8_t> two = WriteLibraryPage({&gate, &inv});
  std::string key = "TBTInverter";
  auto at = std::search(two.begin(), two.end(), key.begin(), key.end());
  ASSERT_NE(at, two.end());
  *(at + 3) = 'X';
  EXPECT_THROW(ReadLibraryPage(two, items), EClassNotFound);
  EXPECT_EQ(items.size(), 1u);

  // The pick stream: integer 1, the class name, the record at (0, 0), no element part.
  TMemoryStream pick;
  WritePickStream(gate, pick);
  TMemoryStream expected;
  {
    TWriter w(expected);
    w.WriteInteger(1);
    w.WriteString("TBTAnd");
    int x = gate.X, y = gate.Y;
    gate.X = gate.Y = 0;
    gate.SaveToStream(expected, w);
    gate.X = x;
    gate.Y = y;
    w.WriteBoolean(false);
  }
  EXPECT_EQ(pick.Bytes(), expected.Bytes());
  EXPECT_EQ(gate.X, 800);  // the sample keeps its place
}

TEST(LibraryPages, QuickFindMatchesEveryWordIgnoringCase) {
  RegisterAllClasses();
  TQuickFindIndex index;
  for (const char* c : {"TBTAnd", "TBTNand", "TBTOr", "TBTADD2", "TBTADD4", "TBTAnd"})
    if (CircuitClasses().IsRegistered(c)) {
      auto obj = CircuitClasses().Create(c);
      index.Add(*obj);
    }
  int ands = 0;
  for (const auto& t : index.Titles) ands += cp1252::SameText(t, "AND");
  EXPECT_EQ(ands, 1);  // one title per type name
  for (const std::string& t : index.Search("and 2")) {
    std::string up = cp1252::Upper(t);
    EXPECT_NE(up.find("AND"), std::string::npos);
    EXPECT_NE(up.find('2'), std::string::npos);
  }
  EXPECT_TRUE(index.Search("and  2").empty());
  EXPECT_TRUE(index.Search(" and").empty());
  EXPECT_FALSE(index.Search("nand").empty());
  EXPECT_EQ(index.KeyOf(index.Search("nand").front()), "TBTNand");
}

TEST(LibraryPages, DevicesAreOfferedAsHardwareBlocksAndFoundByTheirDeviceKey) {
  RegisterAllClasses();
  // A device class listed for a page, as the page samples and as the shipped page hold it.
  auto devicesOf = [](std::vector<std::unique_ptr<TBauteil>>& items) {
    std::vector<std::string> out;
    for (auto& i : items)
      if (auto* hw = dynamic_cast<TBTHardware*>(i.get())) {
        EXPECT_TRUE(hw->Device);
        if (hw->Device) out.push_back(std::string(hw->Device->ClassName()));
      }
    return out;
  };
  auto samples = MakeLibraryPageSamples("Velleman.bib");
  std::vector<std::string> made = devicesOf(samples);
  EXPECT_NE(std::find(made.begin(), made.end(), "TK8055"), made.end());
  std::vector<uint8_t> bytes;
  std::string err;
  ASSERT_TRUE(ReadFileBytes(std::string(QD_SOURCE_DIR) + "/data/EXP_BIBO/Velleman.bib", bytes, err))
      << err;
  std::vector<std::unique_ptr<TBauteil>> shipped;
  ReadLibraryPage(bytes, shipped);
  EXPECT_EQ(devicesOf(shipped), made);

  // Quick find keys a hardware block by "Hardware" + its device class and makes it again.
  TQuickFindIndex index;
  for (auto& i : samples) index.Add(*i);
  ASSERT_FALSE(index.Titles.empty());
  std::string key = index.KeyOf(index.Titles.front());
  EXPECT_EQ(key, "Hardware" + made.front());
  std::unique_ptr<TBauteil> again = CreateQuickFindObject(key);
  auto* hw = dynamic_cast<TBTHardware*>(again.get());
  ASSERT_TRUE(hw && hw->Device);
  EXPECT_EQ(hw->Device->ClassName(), made.front());
  EXPECT_EQ(CreateQuickFindObject("TBTAnd")->ClassName(), "TBTAnd");
  EXPECT_THROW(CreateQuickFindObject("HardwareTNoSuchDevice"), EClassNotFound);
  EXPECT_THROW(CreateQuickFindObject("TNoSuchBlock"), EClassNotFound);
}

TEST(LibraryPages, AHardwareBlockDroppedFromTheLibraryOpensItsProperties) {
  RegisterAllClasses();
  TPlatine board;
  BoardEditor ed(board);
  std::vector<bool> confined;
  ed.OnConfineMouse = [&](bool on) { confined.push_back(on); };
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  auto pick = [&](TBauteil& sample) {
    TMemoryStream stream;
    WritePickStream(sample, stream);
    stream.Seek(0);
    ed.OpenHwPropsAfterInsert = true;
    ed.InsertFromStream(stream, kCircuitFileVersion);
  };
  TBTHardware sample(DeviceClasses().Create("TK8055"));
  pick(sample);
  ASSERT_EQ(ed.Mode, TPlatineMode::pmInsert);
  EXPECT_FALSE(ed.AutoScrollEnabled);  // a library pick does not scroll the board
  EXPECT_TRUE(ed.MouseConfined);
  // Dropped with the left button: the mouse is free again and the device dialog opens.
  dlg.Cancel();
  ed.MouseUp(TBoardButton::mbLeft, 0, {100, 100});
  EXPECT_EQ(dlg.ShowCount(), 1u);
  EXPECT_FALSE(ed.MouseConfined);
  EXPECT_FALSE(ed.OpenHwPropsAfterInsert);
  EXPECT_EQ(confined, (std::vector<bool>{true, false}));
  // Discarded with the right button, or a block of another kind: no dialog (the dialog has no
  // script and would throw).
  pick(sample);
  EXPECT_NO_THROW(ed.MouseDown(TBoardButton::mbRight, 0, {100, 100}));
  TBTAnd gate;
  pick(gate);
  EXPECT_NO_THROW(ed.MouseUp(TBoardButton::mbLeft, 0, {100, 100}));
  EXPECT_EQ(dlg.ShowCount(), 1u);
  EXPECT_EQ(ed.Mode, TPlatineMode::pmSelect);
}
