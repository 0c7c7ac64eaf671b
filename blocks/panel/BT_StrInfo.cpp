/*
 * Puts out the name of one selected system, program or processor item as text, together with its
 * current value. Item is an index into a fixed name table, and the same index selects the value.
 * Calculate brings an invalid index back to 0 and then takes one of two ways: processor loads are
 * sampled at a limited rate and formatted there, while all other values come fresh from ItemText
 * in each step. The field table offers the same names for selection, so the table, the switch and
 * the index ranges must change together.
 */
#include "blocks/panel/BT_StrInfo.h"

#include <cstdio>

#include "blocks/system/BT_DateTime.h"
#include "core/BlockDialog.h"
#include "core/Schaltung.h"
#include "panel/framework/FrontplModel.h"
#include "platform/CpuLoad.h"
#include "platform/Locale.h"
#include "platform/SystemInfo.h"
#include "services/Globals.h"
#include "services/RecordFields.h"

namespace {
// The first index is the average over all processors, and the ones after it are single processors.
// The processor count at index 79 lies outside the range because it needs no load sample.
constexpr int kFirstLoadItem = 72, kLastLoadItem = 78;

// The position in this table is the value held in Item and the case number in ItemText, so
// inserting or reordering entries changes what an existing Item means. Too many entries do not
// compile, but too few would leave null pointers at the end, which ItemNames cannot turn into
// strings. The locale entries also depend on their spelling, since part of the name is used as the
// lookup key.
const char* const kItems[TBTStrInfo::ItemCount] = {"SYS - BuildNumber",
                                                   "SYS - CapsLock",
                                                   "SYS - ColorDepth",
                                                   "SYS - ComputerName",
                                                   "SYS - CurrentUser",
                                                   "SYS - DefaultLanguage",
                                                   "SYS - FontSmoothing",
                                                   "SYS - KeyboardDelay",
                                                   "SYS - KeyboardSpeed",
                                                   "SYS - LocaleAfternoonSymbol",
                                                   "SYS - LocaleCalendarType",
                                                   "SYS - LocaleCurrencyDigits",
                                                   "SYS - LocaleCurrencyGrouping",
                                                   "SYS - LocaleCurrencySymbol",
                                                   "SYS - LocaleDateSeparator",
                                                   "SYS - LocaleDecimalSeparator",
                                                   "SYS - LocaleDigits",
                                                   "SYS - LocaleFirstDayOfWeek",
                                                   "SYS - LocaleFirstWeekOfYear",
                                                   "SYS - LocaleCurrency",
                                                   "SYS - LocaleListSeparator",
                                                   "SYS - LocaleLongDateFormat",
                                                   "SYS - LocaleMeasureSystem",
                                                   "SYS - LocaleMonthDecimalSeparator",
                                                   "SYS - LocaleMorningSymbol",
                                                   "SYS - LocaleNegativeCurrencyFormat",
                                                   "SYS - LocaleNegativeNumberFormat",
                                                   "SYS - LocaleNegativeSign",
                                                   "SYS - LocaleNumericGrouping",
                                                   "SYS - LocalePositiveSign",
                                                   "SYS - LocaleShortDateFormat",
                                                   "SYS - LocaleShortTimeFormat",
                                                   "SYS - LocaleThousand",
                                                   "SYS - LocaleThousandSeparator",
                                                   "SYS - LocaleTime",
                                                   "SYS - LocaleTimeSeparator",
                                                   "SYS - LocaleZero",
                                                   "SYS - MemoryLoaded",
                                                   "SYS - MemPageFree",
                                                   "SYS - MemPageTotal",
                                                   "SYS - MemPhysFree",
                                                   "SYS - MemPhysTotal",
                                                   "SYS - MemVirtExtended",
                                                   "SYS - MemVirtFree",
                                                   "SYS - MemVirtTotal",
                                                   "SYS - NumLockState",
                                                   "SYS - Platform",
                                                   "SYS - PlusAvailable",
                                                   "SYS - ProcessorNumber",
                                                   "SYS - ProcessorType",
                                                   "SYS - RegisteredCompany",
                                                   "SYS - RegisteredOwner",
                                                   "SYS - ScreenHeight",
                                                   "SYS - ScreenPPI",
                                                   "SYS - ScreenSaveActive",
                                                   "SYS - ScreenSaverDelay",
                                                   "SYS - ScreenWidth",
                                                   "SYS - ScrollLockState",
                                                   "SYS - SnapToDefaultButton",
                                                   "SYS - TempPath",
                                                   "SYS - TimeZone",
                                                   "SYS - TimeZoneDiff",
                                                   "SYS - VersionWIN",
                                                   "SYS - WarningBeep",
                                                   "SYS - WindowAnimation",
                                                   "SYS - WinPath",
                                                   "SYS - WinSysPath",
                                                   "QD - Caption",
                                                   "QD - SimFreq",
                                                   "QD - ActiveFrontPanel",
                                                   "QD - CompiledApplication",
                                                   "QD - WebServerRunning",
                                                   "CPU - TotalUsage",
                                                   "CPU - CPU0_Usage",
                                                   "CPU - CPU1_Usage",
                                                   "CPU - CPU2_Usage",
                                                   "CPU - CPU3_Usage",
                                                   "CPU - CPU4_Usage",
                                                   "CPU - CPU5_Usage",
                                                   "CPU - Count"};

// The name is output 0 and the value output 1; Calculate writes them by these indexes.
constexpr const char* kOutputs[] = {"$N", "$I"};

// The words are fixed and do not follow the user's language, so a circuit can compare against
// them.
std::string Bool(bool b) { return b ? "True" : "False"; }
// Whole units of 1024 bytes, rounded down: 1536 bytes give "1".
std::string Kb(uint64_t bytes) { return std::to_string(bytes / 1024); }

// "%5.2f%%" with the system's decimal separator.
std::string Percent(double value) {
  // The minimum width of five pads small values with a space: 7.5 gives " 7.50%" and 100 gives
  // "100.00%".
  char buf[32];
  std::snprintf(buf, sizeof buf, "%5.2f%%", value);
  std::string s = buf;
  // Only the point is exchanged, so with a comma as separator 37.5 becomes "37,50%".
  for (char& c : s)
    if (c == '.') c = LocaleInfo().DecimalSeparator;
  return s;
}
}  // namespace

const TBlockClass TBTStrInfo::Row{
    .Name = "TBTStrInfo",
    .TypeName = {"$Info"},
    .LibraryPage = "Strings.bib",
    .Prefix = {"$Inf"},
    .Inputs = 0,
    .Outputs = 2,
    .InputNames = kBlankPins,
    .OutputNames = PinList(kOutputs),
    .HelpContext = 35010,
    .HasProperties = true,
    .Create = &Construct<TBTStrInfo>,
    .LibraryOrder = 19,
};

TBTStrInfo::TBTStrInfo() : TStringBlock(Row, "INFO") {}

// The list is built on the first call and kept for the rest of the program, so the returned
// reference stays valid.
const std::vector<std::string>& TBTStrInfo::ItemNames() {
  static const std::vector<std::string> names(std::begin(kItems), std::end(kItems));
  return names;
}

// Goes by the outputs actually present, so a different count causes no access beyond the end; each
// output after the first is named "$I".
void TBTStrInfo::NameOutputs() {
  for (int i = 0; i < (int)Outputs.size(); ++i) Outputs[(size_t)i].SetName(i == 0 ? "$N" : "$I");
}

// Returns the value for one table index as text. The load items 72 to 78 have no case here and
// would give an empty text, because Calculate handles them itself. An index outside the table also
// gives an empty text and never reaches kItems, since the only table access is limited to 9..36.
std::string TBTStrInfo::ItemText(int item) {
  using namespace systeminfo;
  const TScreenFacts& screen = ScreenFacts();
  switch (item) {
    case 0: return std::to_string(KernelCode());
    case 1: return Bool(KeyboardLed("capslock"));
    // Keeps the low eight bits: a depth of 32 stays 32.
    case 2: return std::to_string(screen.ColorDepth & 0xFF);
    case 3: return ComputerName();
    case 4: return CurrentUser();
    case 5: return DefaultLanguage();
    case 6: return Bool(screen.FontSmoothing);
    case 7: return std::to_string(screen.KeyboardDelay);
    case 8: return std::to_string(screen.KeyboardSpeed);
    // The only memory item given as a percentage, with a space before the sign; the sizes below
    // are in units of 1024 bytes without a unit.
    case 37: return std::to_string(Memory().LoadPercent) + " %";
    case 38: return Kb(Memory().PageFree);
    case 39: return Kb(Memory().PageTotal);
    case 40: return Kb(Memory().PhysFree);
    case 41: return Kb(Memory().PhysTotal);
    case 42: return "0";  // no extended virtual memory beside the address space
    case 43: return Kb(Memory().VirtFree);
    case 44: return Kb(Memory().VirtTotal);
    case 45: return Bool(KeyboardLed("numlock"));
    case 46: return Platform();
    case 47: return Bool(false);
    // Some items have a fixed answer. They keep their case so that the indexes of the items after
    // them do not shift.
    case 48: return std::to_string(ProcessorNumber() & 0xFF);
    case 49: return ProcessorType();
    case 50: return "";
    case 51: return UserFullName();
    case 52: return std::to_string(screen.Height);
    case 53: return std::to_string(screen.PixelsPerInch);
    case 54: return Bool(screen.ScreenSaverActive);
    case 55: return std::to_string(screen.ScreenSaverDelay);
    case 56: return std::to_string(screen.Width);
    case 57: return Bool(KeyboardLed("scrolllock"));
    case 58: return Bool(false);
    case 59: return TempPath();
    case 60: return TimeZoneName();
    case 61: return std::to_string(TimeZoneBias());
    case 62: return Platform() + " " + KernelRelease();
    case 63: return Bool(true);
    case 64: return Bool(screen.WindowAnimation);
    case 65: return "/";
    case 66: return "/usr/lib/";
    case 67:
      // Without a front-panel window the caption is empty.
      return RunState().FrontPanelWindow ? RunState().FrontPanelWindow->Caption : std::string();
    case 68: return std::to_string(RunState().StepRate);
    case 69: {
      // Tabs count from 0, the output from 1: tab index 2 gives "3". A missing window and a
      // negative index, meaning no tab, both give "1".
      int page = RunState().FrontPanelWindow ? RunState().FrontPanelWindow->Tabs.TabIndex : 0;
      return std::to_string((page < 0 ? 0 : page) + 1);
    }
    case 70: return Bool(ProgramSettings().StandaloneMode);
    // The web-server program runs when its link to the front panel is up.
    case 71: return Bool(RunState().FrontPanelWindow && RunState().FrontPanelWindow->WebLinkUp);
    case 79: return std::to_string(cpuload::ProcessorCount());
    default:
      // Skips the six characters of "SYS - ", so "SYS - LocaleDigits" is looked up as
      // "LocaleDigits". A locale entry with a different prefix length would be looked up under a
      // wrong key.
      if (item >= 9 && item <= 36) return LocaleSetting(std::string(kItems[item] + 6));
      return "";
  }
}

// The value goes to output 1 and the name to output 0. For load items, the value output keeps its
// earlier text in the steps between two samples.
void TBTStrInfo::Calculate() {
  // An index outside the table falls back to item 0, which protects the access to kItems at the
  // end. The field itself is not changed.
  const int item = Item >= 0 && Item < ItemCount ? Item : 0;
  if (item >= kFirstLoadItem && item <= kLastLoadItem) {
    // The formatted time serves only as a change marker and is not put out. How often it changes
    // depends on the system's time pattern: one that shows no seconds gives a new sample only once
    // a minute.
    TLocalClock c = LocalClockNow();
    std::string t = FormatDateTimePattern(LocaleInfo().LongTimeFormat, c.Year, c.Month, c.Day,
                                          c.Hour, c.Minute, c.Second);
    // At most one sample a second per block.
    if (t != LastLoadTime) {
      LastLoadTime = t;
      // The sample comes before the loads are read, so that they belong to the current interval.
      cpuload::SampleProcessorTimes();
      const int count = cpuload::ProcessorCount();
      if (item == kFirstLoadItem) {
        double sum = 0;
        // Loads are fractions of 1. Two processors at 0.5 and 0.25 add up to 75, and the average
        // is 37.5.
        for (int i = 0; i < count; ++i) sum += cpuload::ProcessorLoad(i) * 100;
        // The test for a count of zero avoids a division by zero and shows 0 percent.
        SetOutputText(1, Percent(count > 0 ? sum / count : 0));
      } else {
        // Turns the item into a processor index: 75 gives 2, the third processor. On a machine
        // with two processors that one does not exist, and the output is "-1", which cannot be
        // mistaken for a load.
        const int k = item - kFirstLoadItem - 1;
        SetOutputText(1, k < count ? Percent(cpuload::ProcessorLoad(k) * 100) : std::string("-1"));
      }
    }
  } else {
    SetOutputText(1, ItemText(item));
  }
  // Uses the corrected index, so name and value match even when Item is out of range.
  SetOutputText(0, kItems[item]);
}

// Describes the block's single stored setting. The combo box takes its rows from ItemNames, so the
// position of a row is the index stored in Item, and the check limits it to the table.
const TFieldTable<TBTStrInfo>& TBTStrInfo::Fields() {
  using T = TBTStrInfo;
  using F = TFieldOf<T>;
  // Built once and shared by all blocks of this class; the member pointer leads to the Item of the
  // block at hand.
  static const TFieldTable<T> table =
      TFieldTable<T>{
          F::Integer("Item", &T::Item)
              .Check(0, ItemCount - 1)
              .ComboRow(
                  "Info", [] { return ItemNames(); }, 200)
              .Verbatim(),
      }
          .Shown({.TypeNameTitle = true});
  return table;
}

// Hands the table to the base class in its type-independent form.
const TBlockFields* TBTStrInfo::ClassFields() const { return BlockFields<TBTStrInfo>(); }
