/*
 * Counts the items of a board against sample blocks read from the library pages and writes the
 * result as text lines. The constructor loads the samples once; Build then goes through pages and
 * samples in library order, so an item that matches no sample gets no line there. Macros follow in
 * a second pass, grouped by name, and with DetailedMacros Build calls itself for their inner
 * boards. Build only appends to the caller's lines, which lets the nested calls share one list.
 */
#include "app/PartsList.h"

#include <algorithm>
#include <map>
#include <set>

#include "app/ProjectFile.h"
#include "core/Bauteil.h"
#include "core/BT_Makro.h"
#include "core/Iobt.h"
#include "core/Schaltung.h"
#include "hardware/BT_Hardware.h"
#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"
#include "platform/Paths.h"
#include "services/Globals.h"
#include "services/Translate.h"

namespace {

std::string OneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\r', ' ');
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

// The device class of a hardware block, empty for every other item.
std::string DeviceClassOf(TBauteil& item) {
  // A hardware block without a device also gives the empty text, so it matches a sample of its
  // class that has no device either.
  if (auto* hw = dynamic_cast<TBTHardware*>(&item); hw && hw->Device)
    return std::string(hw->Device->Class().Name);
  return "";
}

// The class name alone does not tell hardware blocks apart; the device class does. For other items
// both device classes are empty and compare equal.
bool SameKind(TBauteil& sample, TBauteil& item) {
  return sample.ClassName() == item.ClassName() && DeviceClassOf(sample) == DeviceClassOf(item);
}

// Gates and the D/A converter are counted by their inputs, the A/D converter by its outputs:
// their rows say so.
TBlockClass::TPartsCount PartsCountOf(TBauteil& sample) {
  // An item that is no TIOBauteil counts per block, so any other result proves that the sample is
  // one.
  auto* block = dynamic_cast<TIOBauteil*>(&sample);
  return block ? block->Class().PartsCount : TBlockClass::PerBlock;
}

}  // namespace

PartsListBuilder::PartsListBuilder(const std::vector<TBiboPage>& pages,
                                   const std::string& libraryFolder) {
  for (const TBiboPage& row : pages) {
    std::string file = paths::FindInFolder(libraryFolder, paths::ToNative(row.FileName));
    if (!paths::FileExists(paths::FromNative(file))) continue;
    Page page;
    page.Name = row.Name;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadFileBytes(file, bytes, error)) continue;
    // The flag is set only while the samples are read and then gets its former value back, not
    // simply false, in case the caller had already set it. The catch lets the restoring line run
    // after a read error too.
    bool loading = RunState().LoadingLibrary;
    RunState().LoadingLibrary = true;
    try {
      ReadLibraryPage(bytes, page.Samples);
    } catch (const std::exception&) {
      // A damaged page counts with what could be read.
    }
    RunState().LoadingLibrary = loading;
    pages_.push_back(std::move(page));
  }
}

// Defined here because destroying the samples needs the complete TBauteil, which the header only
// declares.
PartsListBuilder::~PartsListBuilder() = default;

void PartsListBuilder::Build(TPlatine& board, int indent, std::vector<std::string>& lines) const {
  const std::string pad((size_t)indent, ' ');
  for (const Page& page : pages_) {
    bool headed = false;
    for (const auto& sample : page.Samples) {
      std::vector<TBauteil*> same;
      for (TBauteil* item : board.Items)
        if (SameKind(*sample, *item)) same.push_back(item);
      if (same.empty()) continue;
      // The headline waits for the first sample with a match, so a page without matches leaves
      // none.
      if (GroupHeadlines && !headed) {
        lines.push_back("");
        lines.push_back(pad + "--- " + page.Name + " ---");
        headed = true;
      }
      auto* block = dynamic_cast<TIOBauteil*>(sample.get());
      std::string type = OneLine(block ? block->GetTypeName() : std::string(sample->ClassName()));
      const TBlockClass::TPartsCount split = PartsCountOf(*sample);
      if (split == TBlockClass::PerBlock) {
        lines.push_back(pad + std::to_string(same.size()) + "x " + type);
        continue;
      }
      // Per pin count 2..16, in that order; the words stay German in every language.
      std::map<int, int> byCount;
      // The cast needs no check: a split count means the sample is a TIOBauteil, and the items
      // share its class name. Three gates with 2, 2 and 4 inputs give the counts 2 for key 2 and 1
      // for key 4, hence two lines.
      for (TBauteil* item : same) {
        auto* b = static_cast<TIOBauteil*>(item);
        int n =
            split == TBlockClass::PerInputCount ? (int)b->Inputs.size() : (int)b->Outputs.size();
        ++byCount[n];
      }
      for (int j = 2; j <= 16; ++j) {
        auto it = byCount.find(j);
        if (it == byCount.end()) continue;
        lines.push_back(pad + std::to_string(it->second) + "x " + type + ", " + std::to_string(j) +
                        (split == TBlockClass::PerInputCount ? " Eing\xE4nge" : " Ausg\xE4nge"));
      }
    }
  }

  // Macros by name, in item order of their first appearance.
  size_t headingAt = lines.size();
  if (GroupHeadlines) {
    lines.push_back("");
    lines.push_back(pad + ByLanguage("--- Makros ---", "--- Macros ---", "--- Macros ---"));
  }
  // Holds the macros already counted under a name, so later ones of that name start no second
  // line.
  std::set<const TMakro*> counted;
  for (size_t i = 0; i < board.Items.size(); ++i) {
    auto* macro = dynamic_cast<TMakro*>(board.Items[i]);
    if (!macro || counted.count(macro)) continue;
    int count = 0;
    // Starting at i is enough, as an earlier macro of this name would have counted this one
    // already.
    for (size_t k = i; k < board.Items.size(); ++k) {
      auto* other = dynamic_cast<TMakro*>(board.Items[k]);
      if (!other || counted.count(other) || other->MacroName != macro->MacroName) continue;
      counted.insert(other);
      ++count;
    }
    lines.push_back(pad + std::to_string(count) + "x " + macro->MacroName);
    if (DetailedMacros) {
      // The contents come from the first macro of the name and are listed once, whatever the
      // count. Each level moves in by 3 blanks: 0, 3, 6.
      if (TPlatine* inner = macro->InnerBoard()) Build(*inner, indent + 3, lines);
      lines.push_back("");
    }
  }
  // A macro headline with nothing under it goes again.
  if (GroupHeadlines && lines.size() == headingAt + 2) lines.resize(headingAt);
}
