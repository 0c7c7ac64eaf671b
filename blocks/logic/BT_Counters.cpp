/*
 * Up/down counters of 4, 8 and 16 bits and decade counters, with or without parallel load, all run
 * by one class and told apart by their rows. A row gives the width, the highest count, the load
 * inputs and whether the count is retained; the constructor copies the first three. In each step
 * Calculate works out the next count from reset, load and clock, and DriveCount puts its bits on
 * the outputs. The pin order in the enum, the name lists and DriveCount has to agree.
 */
#include "blocks/logic/BT_Counters.h"

#include "blocks/logic/LogicCommon.h"
#include "services/StateFields.h"

namespace {
constexpr int kHelpCounters = 24000;
// Input positions in the order of kInputs. Data bit b is read at kD0 + b, so the data inputs must
// follow the load input directly.
enum { kCK, kRST, kUD, kENT, kENP, kLD, kD0 };
}  // namespace

TCounterBlock::TCounterBlock(const TCounterClass& row)
    : TFixedPinBlock(row), bits_(row.Bits), maximum_(row.Maximum), loadable_(row.Loadable) {}

void TCounterBlock::DriveCount(int64_t v) {
  // Output 0 is the carry, the highest bit is output 1 and bit 0 the last output. With 4 bits, a
  // count of 5 sets outputs 2 and 4.
  for (int b = 0; b < Bits(); ++b) DigitalOutput(Bits() - b, ((v >> b) & 1) != 0);
}

void TCounterBlock::SimStart() {
  for (int k = 0; k < OutputCount; ++k) DigitalOutput(k, false);
  CounterValue = 0;
  RcoState = 0;
}

void TCounterBlock::Calculate() {
  bool ck = DigitalInput(kCK), rst = DigitalInput(kRST), up = DigitalInput(kUD),
       ent = DigitalInput(kENT), enp = DigitalInput(kENP);
  // Without load inputs there is no pin at this index, so the load counts as inactive and the pin
  // is not read.
  bool ld = Loadable() ? DigitalInput(kLD) : true;
  // 64 bits: a retained count may lie anywhere in 32 bits and still must step without overflow.
  int64_t next;
  // Reset goes before load, and load before counting. Both act by level, without a clock edge.
  if (!rst) {
    next = 0;
  } else {
    next = CounterValue;
    // Counts on the falling edge of the clock, with both enables true and no load active.
    if (!ck && PrevClock && ent && enp && ld) {
      next = up ? next + 1 : next - 1;
      // A step that ends above the maximum gives 0 in either direction. A decade counter loaded
      // with 12 thus goes to 0 at its next count, up (13) or down (11).
      if (next > Maximum()) next = 0;
      if (next < 0) next = Maximum();
    }
    if (!ld) {
      // The loaded value is not compared with the maximum, so a decade counter can hold 10 to 15
      // after a load.
      next = 0;
      for (int b = 0; b < Bits(); ++b)
        if (DigitalInput(kD0 + b)) next |= int64_t(1) << b;
    }
  }
  if (next != CounterValue) {
    DriveCount(next);
    // The cast loses nothing: a changed count is 0, a step within 0 to the maximum, or a loaded
    // value of at most 16 bits.
    CounterValue = (int32_t)next;
  }
  // The carry goes out before it is worked out anew, so output 0 follows the count one step later.
  // It marks the maximum when counting up and 0 when counting down, while "/ENT" reads true.
  DigitalOutput(0, RcoState != 0);
  RcoState = (ent && (up ? next == Maximum() : next == 0)) ? 1 : 0;
  PrevClock = ck ? 1 : 0;
}

// The stored count is taken without a range check; the outputs show its low bits.
void TCounterBlock::StateFields(TStateFields& s) {
  // Returns before the field is named, so a counter that is not retained neither stores nor loads
  // a count.
  if (!Counter().Retained) return;
  s.Integer("Z", CounterValue, 0);
  if (s.Loading()) DriveCount(CounterValue);
}

void TCounterBlock::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintClockMark(canvas, kCK);
  DrawVerticalTitle(canvas, Counter().Title.Get(), clBlack);
}

// ---- the eight classes ----

namespace {
// 5 control inputs, loadable ones "/LD" and one data input per bit; "/RCO" and one output per bit.
constexpr const char* kInputs[] = {"|CK", "/RST", "U/D", "/ENT", "/ENP", "/LD"};
constexpr const char* kOutputs[] = {"/RCO"};

template <class T>
constexpr TCounterClass CounterRow(const char* name, TText3 type, const char* prefix, int bits,
                                   int32_t maximum, bool loadable, bool retained, TText3 title) {
  // Loadable rows have six control inputs plus one per bit, 10 for 4 bits; the others stop before
  // "/LD" and have 5. The outputs are the carry and one per bit.
  TCounterClass row;
  row.Name = name;
  row.TypeName = type;
  row.Prefix = {prefix};
  row.Inputs = loadable ? 6 + bits : 5;
  row.Outputs = 1 + bits;
  row.InputNames = PinList(kInputs, "D");
  row.OutputNames = PinList(kOutputs, "Q", true);
  row.HelpContext = kHelpCounters;
  row.Create = &Construct<T>;
  row.Bits = bits;
  row.Maximum = maximum;
  row.Loadable = loadable;
  row.Retained = retained;
  row.Title = title;
  return row;
}
}  // namespace

const TCounterClass TBTCNT4::Row =
    OnLibraryPage(CounterRow<TBTCNT4>(
                      "TBTCNT4", {"4-bit Z\xE4hler", "Counter\r(4 bit)", "Compteur\r4 bits"},
                      "ZBIN", 4, 15, false, true, {"Z\xE4hler (4)", "Counter (4)", "Compteur (4)"}),
                  "zaehler.bib", 1);
const TCounterClass TBTCNT8::Row = OnLibraryPage(
    CounterRow<TBTCNT8>("TBTCNT8", {"8-bit Z\xE4hler", "Counter\r(8 bit)", "Compteur\r8 bits"},
                        "Z8BIN", 8, 255, false, true,
                        {"Z\xE4hler (8)", "Counter (8)", "Compteur (8)"}),
    "zaehler.bib", 2);
const TCounterClass TBTCNT16::Row = OnLibraryPage(
    CounterRow<TBTCNT16>("TBTCNT16", {"16-bit Z\xE4hler", "Counter\r(16 bit)", "Compteur\r16 bits"},
                         "Z16BIN", 16, 65535, false, true,
                         {"Z\xE4hler (16)", "Counter (16)", "Compteur (16)"}),
    "zaehler.bib", 3);
// The French text is split after \xE9 because a hex escape takes in all hex digits that follow;
// the "cade" would otherwise become part of the character code.
const TCounterClass TBTCNT4D::Row = OnLibraryPage(
    CounterRow<TBTCNT4D>("TBTCNT4D",
                         {"4-bit Z\xE4hler\r(dekade)", "Decade counter\r(4 bit)",
                          "Compteur d\xE9"
                          "cade\r4 bits"},
                         "ZDEK", 4, 9, false, true, {"Z\xE4hler (Dez)", "D-counter", "Compteur-D"}),
    "zaehler.bib", 4);
// The one row of the eight with Retained false, so its count is left out of the stored state.
const TCounterClass TBTCNTL::Row =
    OnLibraryPage(CounterRow<TBTCNTL>("TBTCNTL",
                                      {"4-bit Z\xE4hler\r(ladbar)", "Counter\rwith load (4 bit)",
                                       "Compteur avec\rchargement 4 bits"},
                                      "ZBINL", 4, 15, true, false,
                                      {"Z\xE4hler, ladbar (4)", "Counter (4)", "Compteur (4)"}),
                  "zaehler.bib", 5);
const TCounterClass TBTCNTL8::Row =
    OnLibraryPage(CounterRow<TBTCNTL8>("TBTCNTL8",
                                       {"8-bit Z\xE4hler\r(ladbar)", "Counter (8 bit)\rwith load",
                                        "Compteur avec\rchargement 8 bits"},
                                       "Z8BINL", 8, 255, true, true,
                                       {"Z\xE4hler, ladbar (8)", "Counter (8)", "Compteur (8)"}),
                  "zaehler.bib", 6);
const TCounterClass TBTCNTL16::Row = OnLibraryPage(
    CounterRow<TBTCNTL16>("TBTCNTL16",
                          {"16-bit Z\xE4hler\r(ladbar)", "Counter (16 bit)\rwith load",
                           "Coumpteur 16 bits\ravec chargement"},
                          "Z16BINL", 16, 65535, true, true,
                          {"Z\xE4hler, ladbar (16)", "Counter (16)", "Compteur (16)"}),
    "zaehler.bib", 7);
// A maximum of 9 on 4 bits: counting up goes from 9 to 0 and counting down from 0 to 9.
const TCounterClass TBTCNTLD::Row = OnLibraryPage(
    CounterRow<TBTCNTLD>("TBTCNTLD",
                         {"4-bit Z\xE4hler\r(dekade, ladbar)", "Decade counter\rwith load",
                          "Compteur d\xE9"
                          "cade\ravec chargement"},
                         "ZDEKL", 4, 9, true, true,
                         {"Z\xE4hler, ladbar (Dez)", "Decade counter",
                          "Compteur d\xE9"
                          "cade"}),
    "zaehler.bib", 8);
