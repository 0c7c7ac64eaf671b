#pragma once
// The library's pages: the table of 57 pages in five groups, the page menu's order, paging that
// wraps across groups, the ".bib" page files (header, count, class names and sample records)
// and the quick-find index over all pages. No widgets: the library column shows what this reads.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "services/ValueStream.h"

class TBauteil;

struct TBiboPage {
  std::string Name;      // caption in the current language (at most 30 characters)
  std::string FileName;  // relative to the library folder (at most 20 characters)
  int Group = 0;         // 0..4
  // Why the page offers no class, for the one page in no menu; empty for every other page.
  std::string EmptyBecause;
};

inline constexpr int kLibraryPageCount = 57;
inline constexpr int kLibraryGroupCount = 5;
// The page shown at start ("Anzeigen").
inline constexpr int kStartPage = 16;

// InitLibraryPages: every row in the current language.
std::vector<TBiboPage> InitLibraryPages();
// Captions of the five groups in the current language.
std::string LibraryGroupName(int group);
// The page menu: per group the row numbers in menu order, -1 for a separator.
std::vector<std::vector<int>> LibraryPageMenu();
// Next and previous page from row `current` (or -1 for none, as on the macro page): separators
// are skipped, the last item of the last group is followed by the first of the first group.
int NextLibraryPage(int current);
int PreviousLibraryPage(int current);

// The registered classes a page offers, in page order: those whose description row names the
// page (as its page or its second page), by their number there, then the unnumbered ones.
std::vector<std::string> LibraryPageClasses(const std::string& fileName);

// Why a registered block or device class stands on no page although files name it, or null for a
// class that belongs on a page. The Modbus masters themselves are such classes: each page of them
// offers their eight function classes, and the master alone is the function 5 class again.
const char* LibraryPageAbsence(std::string_view className);

// One sample of every class the page offers that this build registers, in page order: block
// classes, and device classes as a hardware block holding a new device of the class.
std::vector<std::unique_ptr<TBauteil>> MakeLibraryPageSamples(const std::string& fileName);

// The object a quick-find key stands for: "Hardware" + a device class name gives a hardware
// block with a new device of that class, any other key names a circuit class. EClassNotFound
// for a name that is not registered.
std::unique_ptr<TBauteil> CreateQuickFindObject(const std::string& key);

// A page file: the 5 header bytes, the item count, then per item its class name and record
// (no element parts). `LoadingLibrary` and `KeepPortPins` are set while the records are read, so
// devices keep the pins the page gives them.
std::vector<uint8_t> WriteLibraryPage(const std::vector<TBauteil*>& items);
// Reads a page: items in order. A stream of 0 or 1 byte is an empty page. A damaged page or an
// unknown class throws (EReadError, EClassNotFound) after `items` received what was read before.
// Returns where the items end: what follows (a print trailer, a developer page's front-panel
// sections) is not read.
size_t ReadLibraryPage(const std::vector<uint8_t>& bytes,
                       std::vector<std::unique_ptr<TBauteil>>& items);

// Quick find: one title per distinct type name (letter case ignored), with the class to create
// ("Hardware" + the device's class name for a hardware block).
struct TQuickFindIndex {
  std::vector<std::string> Titles;
  std::vector<std::string> Keys;
  void Add(TBauteil& item);
  // Every title holding all words of `text` (split at each blank), upper case compared, sorted.
  std::vector<std::string> Search(const std::string& text) const;
  // The key of a title (exact match), empty when none.
  std::string KeyOf(const std::string& title) const;
};
