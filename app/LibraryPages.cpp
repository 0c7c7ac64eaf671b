/*
 * Holds the fixed table of library pages and derives from it the page menu, the paging order and
 * the classes each page offers. A page is identified by its row number in kPages; kMenuOrder lists
 * those numbers, and LibraryPageMenu deals them out to groups. Which classes stand on a page is
 * not stored here but gathered from the circuit and device registries by file name. Sample objects
 * can be made for a page, written to a byte stream and read back in the same layout. The
 * quick-find index pairs titles with keys that CreateQuickFindObject turns into objects.
 */
#include "app/LibraryPages.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <tuple>

#include "app/ProjectFile.h"
#include "core/ClassRegistry.h"
#include "core/Iobt.h"
#include "hardware/BT_Hardware.h"
#include "hardware/DeviceClass.h"
#include "platform/Cp1252.h"
#include "services/Translate.h"

namespace {

// The position of a row is its page number, which kMenuOrder and kHotkeysRow refer to; a row
// inserted in the middle shifts them all. De must be set, as it is the fallback for the other two
// names.
struct PageRow {
  const char* De;
  const char* En;  // nil: the German name in every language
  const char* Fr;
  const char* File;
  // Used directly as an index into the menu's groups, so it must be below kLibraryGroupCount.
  int Group;
  const char* EmptyBecause = nullptr;  // a page that offers nothing says why
};

// Rows 17 and 27 name the same page and stand in no menu, so a user never reaches it: the logic
// blocks are on their own pages of group 1.
constexpr const char kDigitalEmpty[] =
    "in no menu: the logic blocks stand on the pages of their kind";

// Non-ASCII letters as Windows-1252 escapes.
const PageRow kPages[kLibraryPageCount] = {
    {"Bedienung digital", "Digital controls", "Commandes digitales", "bedien_d.bib", 0},
    {"Bedienung analog", "Analogue controls", "Commandes analogiques", "bedien_a.bib", 0},
    {"Gatter", "Gates", "Portes", "gatter.bib", 1},
    {"Flipflops", "Flip-flops", "Flip-flops", "flipflop.bib", 1},
    {"Z\xE4hler", "Counter", "Compteurs", "zaehler.bib", 1},
    {"Register", "Register", "Registres", "register.bib", 1},
    {"Schieberegister", "Shift register",
     "Reg. \xE0 d\xE9"
     "calage",
     "schieber.bib", 1},
    {"Multiplexer", "Multiplexer", "Multiplexeurs", "mux.bib", 1},
    {"Arithmetik", "Arithmetic", "Arithm\xE9tique", "arithm.bib", 1},
    {"Ram && Rom", "RAM && ROM", "RAM && ROM", "ramrom.bib", 1},
    {"Zeitgeber", "Timer", "Timers", "timer.bib", 1},
    {"Diverses", "Miscellaneous", "Divers", "diverses.bib", 3},
    {"Allgemein, PC", "Miscellaneous", "PC g\xE9n\xE9ral", "hardware.bib", 4},
    {"Berechnung", "Calculation", "Calcul", "Math.bib", 2},
    {"AD/DA-Wandler", "AD/DA", "AN/NA", "wandler.bib", 1},
    {"Sonstige", "Miscellaneous", "Divers", "analog.bib", 2},
    {"Anzeigen", "Displays", "Afficheurs", "anzeigen.bib", 0},
    {"Digitales", "Logic", "Logique", "digital.bib", 1, kDigitalEmpty},
    {"Kolter", nullptr, nullptr, "kolter.bib", 4},
    {"ELV", nullptr, nullptr, "elv.bib", 4},
    {"ModulBus", nullptr, nullptr, "modulbus.bib", 4},
    {"RS-232", nullptr, nullptr, "com.bib", 4},
    {"Uhren", "Clocks", "Horloges", "uhren.bib", 0},
    {"Dekoder", "Decoder",
     "D\xE9"
     "codeur",
     "dekoder.bib", 1},
    {"Multimeter", "Multimeter", "Multim\xE8tres", "dmm.bib", 4},
    {"Relaiskarten", "Relay cards", "Cartes Relais", "relais.bib", 4},
    {"Portzugriffe", "Port access",
     "Port d\xB4"
     "acc\xE8s",
     "ports.bib", 4},
    {"Digitales", "Logic", "Logique", "digital.bib", 1, kDigitalEmpty},
    {"BMC", nullptr, nullptr, "bmc.bib", 4},
    {"Meilhaus", nullptr, nullptr, "meilhaus.bib", 4},
    {"Phidgets", nullptr, nullptr, "phidgets.bib", 4},
    {"LabJack", nullptr, nullptr, "labjack.bib", 4},
    {"Hygrosens", nullptr, nullptr, "Hygrosens.bib", 4},
    {"fischertechnik", nullptr, nullptr, "fischertechnik.bib", 4},
    {"Regler", "Controllers", "Controlleurs", "Regler.bib", 2},
    {"Strings", "Strings", "Cha\xEEne", "Strings.bib", 3},
    {"Schreiber", "Plots", "Plots", "Schreiber.bib", 0},
    {"Dateizugriff", "File access", "Fichers", "Files.bib", 3},
    {"DDE", nullptr, nullptr, "DDE.bib", 3},
    {"Hotkeys", nullptr, nullptr, "Hotkeys.bib", 3},  // named by the translation table
    {"Conrad", nullptr, nullptr, "Conrad.bib", 4},
    {"Velleman", nullptr, nullptr, "Velleman.bib", 4},
    {"OPC", nullptr, nullptr, "OPC.bib", 4},
    {"MIDI", nullptr, nullptr, "MIDI.bib", 4},
    {"Vergleicher", "Comparators", "Comparateurs", "Vergleicher.bib", 2},
    {"Verst\xE4rker", "Amplifiers", "Amplificateurs", "Verstaerker.bib", 2},
    {"Multiplexer", "Multiplexer", "Multiplexeurs", "AMUX.bib", 2},
    {"Quellen", "Sources", "Sources", "Quellen.bib", 2},
    {"Plus,Masse,Test", "Vcc,Ground,Test", "Vcc,Ground,Test", "Masse.bib", 3},
    {"Andere Hersteller", "Other manufacturers", "Autres fabricants", "HW_Andere.bib", 4},
    {"Data Translation", nullptr, nullptr, "DataTranslation.bib", 4},
    {"Modbus/TCP", nullptr, nullptr, "ModbusTCP.bib", 4},
    {"Modbus/RTU", nullptr, nullptr, "ModbusRTU.bib", 4},
    {"Brixel", nullptr, nullptr, "Brixel.bib", 4},
    {"Code Mercenaries", nullptr, nullptr, "CodeMercs.bib", 4},
    {"Toradex", nullptr, nullptr, "Toradex.bib", 4},
    {"H-TRONIC", nullptr, nullptr, "Htronic.bib", 4},
};
// Must remain the index of the Hotkeys row in kPages, the one row whose name comes from Translate.
constexpr int kHotkeysRow = 39;

// The page menu as AddLibraryPageMenuItem builds it: a negative number is a separator of group -n.
const int kMenuOrder[] = {16, 1,  0,  36, 22, 14, 8,  23, 3,  2,  7,  9,  5,  6,  10,
                          4,  48, 37, 38, 39, 35, -3, 11, 13, 46, 47, 34, 44, 45, -2,
                          15, 12, 43, 52, 51, 24, 42, 26, 25, 21, -4, 53, 28, 54, 40,
                          50, 19, 33, 56, 32, 18, 31, 29, 20, 30, 55, 41, -4, 49};

// Prefix of the quick-find key of a device. TQuickFindIndex::Add writes it and
// CreateQuickFindObject strips it again.
constexpr const char kHardwareKey[] = "Hardware";

}  // namespace

// Entry i describes row i of kPages, so the numbers in the menu can index the result. Names are
// fixed at the time of the call; after a change of language the list has to be fetched again.
std::vector<TBiboPage> InitLibraryPages() {
  std::vector<TBiboPage> out;
  out.reserve(kLibraryPageCount);
  for (int i = 0; i < kLibraryPageCount; ++i) {
    const PageRow& r = kPages[i];
    const char* name = r.De;
    if (ProgramSettings().CurrentLanguage == 1 && r.En) name = r.En;
    if (ProgramSettings().CurrentLanguage == 2 && r.Fr) name = r.Fr;
    std::string n = i == kHotkeysRow ? Translate("Hotkeys") : std::string(name);
    // The name is cut to 30 bytes, which is 30 characters in Windows-1252.
    out.push_back(
        TBiboPage{n.substr(0, 30), r.File, r.Group, r.EmptyBecause ? r.EmptyBecause : ""});
  }
  return out;
}

std::string LibraryGroupName(int group) {
  switch (group) {
    case 0:
      return ByLanguage("Frontplattenelemente", "Control elements", "El\xE9ments de commande");
    case 1: return ByLanguage("Logikbauteile", "Logic components", "Composants logiques");
    case 2: return ByLanguage("Analoges", "Analogue", "Analogique");
    case 3: return ByLanguage("Diverses", "Miscellaneous", "Divers");
    // Group 4 and any number without a case of its own end up here.
    default: return ByLanguage("Hardware", "Hardware components", "Composants Hardware");
  }
}

// Keeps the order of kMenuOrder within each group. A separator lands behind the pages of its group
// dealt out so far: for group 3 the entries 48, 37, 38, 39, 35, -3, 11 become 48, 37, 38, 39, 35,
// -1, 11. Group 0 cannot have a separator, since -0 is page 0.
std::vector<std::vector<int>> LibraryPageMenu() {
  std::vector<std::vector<int>> groups(kLibraryGroupCount);
  for (int n : kMenuOrder) {
    if (n < 0) groups[(size_t)-n].push_back(-1);
    else groups[(size_t)kPages[n].Group].push_back(n);
  }
  return groups;
}

namespace {
// Group and position of a row in the menu; -1, -1 when it is in none.
void FindPage(const std::vector<std::vector<int>>& menu, int row, int& group, int& item) {
  // Preset for a page that is in no menu. The test for row >= 0 below keeps a negative row from
  // matching a separator, which is stored as -1.
  group = item = -1;
  for (size_t g = 0; g < menu.size(); ++g)
    for (size_t j = 0; j < menu[g].size(); ++j)
      if (row >= 0 && menu[g][j] == row) {
        group = (int)g;
        item = (int)j;
        return;
      }
}
}  // namespace

// Steps forward through the groups and wraps from the last to the first. From page 35 the next
// entry is a separator, so the result is 11; page 11 ends its group, so the result is 12, the
// first of group 4. A page in no menu starts before the first entry of group 0 and leads to that
// entry.
int NextLibraryPage(int current) {
  auto menu = LibraryPageMenu();
  int i, j;
  FindPage(menu, current, i, j);
  if (i < 0) i = 0;
  int n = (int)menu[(size_t)i].size();
  if (j < n - 1) {
    ++j;
    // One step is enough because no two separators stand side by side in kMenuOrder.
    if (menu[(size_t)i][(size_t)j] < 0) ++j;
    if (j < n) return menu[(size_t)i][(size_t)j];
  }
  // Passes over groups without pages. It ends because the menu has at least one filled group, and
  // the first entry can be returned untested because each group begins with a page.
  do {
    i = (i + 1) % kLibraryGroupCount;
  } while (menu[(size_t)i].empty());
  return menu[(size_t)i][0];
}

// The mirror image of NextLibraryPage: from 11 back over the separator to 35, and from the first
// page of a group to the last of the group before. A page in no menu has position -1 and leads to
// the end of the last group.
int PreviousLibraryPage(int current) {
  auto menu = LibraryPageMenu();
  int i, j;
  FindPage(menu, current, i, j);
  if (i < 0) i = 0;
  if (j >= 1) {
    --j;
    if (menu[(size_t)i][(size_t)j] < 0) --j;
    if (j >= 0) return menu[(size_t)i][(size_t)j];
  }
  do {
    // The group count is added first so that the remainder does not turn negative when i is 0.
    i = (i + kLibraryGroupCount - 1) % kLibraryGroupCount;
  } while (menu[(size_t)i].empty());
  return menu[(size_t)i].back();
}

namespace {
// A class's place on a page: its number there (unnumbered ones last), then blocks before
// devices, each in registration order.
struct PagePlace {
  // The place on the page, or INT_MAX for a class without a number, which sorts it behind the
  // numbered ones.
  int Order;
  int Kind;
  size_t Registered;
  std::string Name;
  // Name is left out, because Kind and Registered together already tell any two entries apart.
  bool operator<(const PagePlace& o) const {
    return std::tie(Order, Kind, Registered) < std::tie(o.Order, o.Kind, o.Registered);
  }
};

template <class Row>
void AddPlaces(const std::vector<const Row*>& rows, int kind, const std::string& fileName,
               std::vector<PagePlace>& out) {
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = *rows[i];
    // Stays -1 for a class that does not stand on this page. LibraryPage is tested first, so its
    // number wins if both fields name the file. An order of 0 means unnumbered: classes registered
    // with 2, 0 and 1 appear as third, first, second.
    int order = -1;
    if (r.LibraryPage && cp1252::SameText(r.LibraryPage, fileName)) order = r.LibraryOrder;
    else if (r.AlsoOnPage && cp1252::SameText(r.AlsoOnPage, fileName)) order = r.AlsoOrder;
    if (order < 0) continue;
    out.push_back(PagePlace{order > 0 ? order : INT_MAX, kind, i, r.Name});
  }
}
}  // namespace

// An unknown file name gives an empty list. A class with two pages is found under either file,
// each time with the number meant for that page.
std::vector<std::string> LibraryPageClasses(const std::string& fileName) {
  std::vector<PagePlace> places;
  AddPlaces(CircuitClasses().Rows(), 0, fileName, places);
  AddPlaces(DeviceClasses().Rows(), 1, fileName, places);
  std::stable_sort(places.begin(), places.end());
  std::vector<std::string> out;
  for (const PagePlace& p : places) out.push_back(p.Name);
  return out;
}

// Null means that no special reason is recorded, not that the class has a page. The text is
// static, so the returned pointer stays valid.
const char* LibraryPageAbsence(std::string_view className) {
  static constexpr const char kMaster[] =
      "the master itself: its page offers the function classes, the master is function 5 again";
  if (cp1252::SameText(className, "TModbusRTU") || cp1252::SameText(className, "TModbusTCP"))
    return kMaster;
  return nullptr;
}

std::vector<uint8_t> WriteLibraryPage(const std::vector<TBauteil*>& items) {
  TMemoryStream stream;
  {
    // The writer works through a buffer of its own, so the inner block ends its life before the
    // bytes are taken from the stream.
    TWriter writer(stream, kProjectBufferSize);
    WriteFileHeader(writer, false);
    writer.WriteInteger((int32_t)items.size());
    // The class name precedes each record because ReadLibraryPage must create the object before it
    // can load it.
    for (TBauteil* item : items) {
      writer.WriteString(std::string(item->ClassName()));
      item->SaveToStream(stream, writer);
    }
  }
  return stream.Bytes();
}

std::vector<std::unique_ptr<TBauteil>> MakeLibraryPageSamples(const std::string& fileName) {
  const TCircuitClassRegistry& blocks = CircuitClasses();
  const TDeviceClassRegistry& devices = DeviceClasses();
  std::vector<std::unique_ptr<TBauteil>> out;
  for (const std::string& n : LibraryPageClasses(fileName)) {
    // The names come from the circuit and device registries only, so one that is no block is a
    // device and needs a hardware block around it.
    if (blocks.FindRow(n)) out.push_back(blocks.Create(n));
    else out.push_back(std::make_unique<TBTHardware>(devices.Create(n)));
  }
  return out;
}

std::unique_ptr<TBauteil> CreateQuickFindObject(const std::string& key) {
  const size_t n = sizeof(kHardwareKey) - 1;
  // The key must be longer than the prefix, so "Hardware" alone is treated as an ordinary class
  // name. Everything behind the prefix is taken as a device class, and an unregistered one throws.
  if (key.size() > n && key.compare(0, n, kHardwareKey) == 0) {
    std::string device = key.substr(n);
    if (!DeviceClasses().IsRegistered(device)) throw EClassNotFound(device);
    return std::make_unique<TBTHardware>(DeviceClasses().Create(device));
  }
  return CreateObjectByName(key);
}

size_t ReadLibraryPage(const std::vector<uint8_t>& bytes,
                       std::vector<std::unique_ptr<TBauteil>>& items) {
  // Emptied first, so a stream of at most one byte yields an empty page. If a later item throws,
  // the items loaded before it remain in the list.
  items.clear();
  if (bytes.size() <= 1) return bytes.size();
  TMemoryStream stream(bytes);
  TReader reader(stream, kProjectBufferSize);
  uint8_t version = ReadFileHeader(reader, false);
  // The count is checked before anything is created: with 40 bytes left, 10 items pass and 11 are
  // rejected, as is a negative count.
  int n = reader.ReadInteger();
  // Every item needs its class name and at least its record's first value.
  if (n < 0 || (int64_t)n > reader.BytesLeft() / 4) throw EReadError(kStreamReadMsg);
  // The old values are read by the member initializers before the constructor body sets both
  // flags. The destructor restores them, also when an item throws while loading.
  struct LibraryFlags {
    bool saved = RunState().LoadingLibrary, savedPins = RunState().KeepPortPins;
    LibraryFlags() { RunState().LoadingLibrary = RunState().KeepPortPins = true; }
    ~LibraryFlags() {
      RunState().LoadingLibrary = saved;
      RunState().KeepPortPins = savedPins;
    }
  } flags;
  for (int i = 0; i < n; ++i) {
    std::string name = reader.ReadString();
    std::unique_ptr<TBauteil> item = CreateObjectByName(name);
    item->LoadFromStream(stream, reader, version);
    items.push_back(std::move(item));
  }
  // The reader's position after the last item, so bytes behind it are not counted.
  return (size_t)reader.Position();
}

// Objects that are not a TIOBauteil are ignored, and of several with the same title the first one
// stays. Titles and Keys grow together, so an index found in one is valid in the other.
void TQuickFindIndex::Add(TBauteil& item) {
  auto* block = dynamic_cast<TIOBauteil*>(&item);
  if (!block) return;
  std::string title = block->GetTypeName();
  if (size_t cr = title.find('\r'); cr != std::string::npos) title[cr] = ' ';
  for (const std::string& t : Titles)
    if (cp1252::SameText(t, title)) return;
  Titles.push_back(title);
  // Hardware blocks share one class, so the class name alone would not say which device to create;
  // the key names the device's class instead.
  auto* hw = dynamic_cast<TBTHardware*>(&item);
  if (hw && hw->Device) Keys.push_back(kHardwareKey + std::string(hw->Device->ClassName()));
  else Keys.push_back(std::string(item.ClassName()));
}

std::vector<std::string> TQuickFindIndex::Search(const std::string& text) const {
  // Each blank ends a word: a leading blank or two in a row give an empty word, which matches
  // nothing; a trailing blank adds nothing.
  std::vector<std::string> words;
  // Collects the current word. A match needs every word somewhere in the title, in any order and
  // regardless of case: "gate and" finds "AND gate".
  std::string w;
  for (char c : text) {
    if (c == ' ') {
      words.push_back(w);
      w.clear();
    } else {
      w += c;
    }
  }
  if (!w.empty()) words.push_back(w);
  std::vector<std::string> out;
  // Needed because all_of is true for an empty list, so an empty search would otherwise return
  // every title.
  if (words.empty()) return out;
  for (const std::string& t : Titles) {
    std::string up = cp1252::Upper(t);
    bool all = std::all_of(words.begin(), words.end(), [&](const std::string& word) {
      return !word.empty() && up.find(cp1252::Upper(word)) != std::string::npos;
    });
    if (all) out.push_back(t);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Compares exactly, so the title must be spelled as Search returned it. An unknown title gives an
// empty string.
std::string TQuickFindIndex::KeyOf(const std::string& title) const {
  for (size_t i = 0; i < Titles.size(); ++i)
    if (Titles[i] == title) return Keys[i];
  return std::string();
}
