/*
 * Implements latches, edge registers and shift registers as one block class whose behaviour
 * follows its table row. RegisterRow builds the pin lists of a row from mode and width, and the
 * factory in that row creates a block bound to it. In each step Calculate works out the next word
 * from the inputs, the previous clock level and the stored word, then drives the outputs only if
 * the word changed. SimStart and StateFields therefore set State and the outputs together;
 * otherwise the outputs would stay stale until the next change.
 */
#include "blocks/logic/BT_Registers.h"

#include <memory>
#include <span>

#include "blocks/logic/DigitalBus.h"
#include "services/StateFields.h"
#include "services/Translate.h"

namespace {
constexpr int kHelpRegisters = 25000;
constexpr int kHelpShift = 26000;
}  // namespace

namespace {
constexpr const char* kLatchInputs[] = {"/RST", "CK"};
constexpr const char* kEdgeInputs[] = {"/RST", "|CK"};
constexpr const char* kShiftInputs[] = {"|CK", "/RST", "L/R", "DL", "DR", "/LD"};
// Blocks without load take the first five names, so both shift kinds share pins 0 to 4 and "/LD"
// has to stay last in the list.
constexpr std::span<const char* const> kShiftFixed(kShiftInputs, 5);

template <int I>
std::unique_ptr<TBauteil> MakeRegister() {
  return MakeBlock<TRegisterBlock>(kRegisterRows[I]);
}

constexpr TRegisterRow RegisterRow(const char* name, const char* prefix, TRegisterRow::TMode mode,
                                   int bits, TText3 type, TText3 title, TBlockClass::Factory make) {
  TRegisterRow row;
  row.Name = name;
  row.TypeName = type;
  row.Prefix = {prefix};
  row.Mode = mode;
  row.Bits = bits;
  row.Title = title;
  switch (mode) {
    case TRegisterRow::Latch:
      // Two control pins come before the data, so a 16-bit latch has 18 inputs and "D0" is input
      // 2, where Calculate starts reading the bus.
      row.Inputs = 2 + bits;
      row.InputNames = PinList(kLatchInputs, "D");
      break;
    case TRegisterRow::Edge:
      row.Inputs = 2 + bits;
      row.InputNames = PinList(kEdgeInputs, "D");
      break;
    case TRegisterRow::Shift:
      row.Inputs = 5;
      row.InputNames = PinList(kShiftFixed);
      break;
    case TRegisterRow::ShiftLoad:
      // Six control pins precede the data: the 16-bit loadable kind has 22 inputs, with "D0" at
      // input 6.
      row.Inputs = 6 + bits;
      row.InputNames = PinList(kShiftInputs, "D");
      break;
  }
  row.Outputs = bits;
  // The names run down from the highest bit, the order in which Show drives the outputs; changing
  // one without the other would mislabel the bits.
  row.OutputNames = PinList({}, "Q", true);
  row.HelpContext =
      mode == TRegisterRow::Latch || mode == TRegisterRow::Edge ? kHelpRegisters : kHelpShift;
  row.LibraryPage =
      mode == TRegisterRow::Latch || mode == TRegisterRow::Edge ? "register.bib" : "schieber.bib";
  row.Create = make;
  return row;
}
}  // namespace

// The French names are split after \xE9 because a hexadecimal escape takes in every hex digit that
// follows, and the "ca" of the next piece would become part of it. The factory index counts up
// with the rows, so inserting or moving a row means renumbering the MakeRegister arguments.
const TRegisterRow kRegisterRows[14] = {
    OnLibraryPage(RegisterRow("TBTREG2_T", "2LAT", TRegisterRow::Latch, 2,
                              {"2-bit Latch", "Latch (2-bit)", "Latch (2 bits)"}, {"Latch (2)"},
                              &MakeRegister<0>),
                  "register.bib", 5),
    OnLibraryPage(RegisterRow("TBTREG4_T", "4LAT", TRegisterRow::Latch, 4,
                              {"4-bit Latch", "Latch (4-bit)", "Latch 4 bits"}, {"Latch (4)"},
                              &MakeRegister<1>),
                  "register.bib", 6),
    OnLibraryPage(RegisterRow("TBTREG8_T", "8LAT", TRegisterRow::Latch, 8,
                              {"8-bit Latch", "Latch (8-bit)", "Latch 8 bits"}, {"Latch (8)"},
                              &MakeRegister<2>),
                  "register.bib", 7),
    OnLibraryPage(RegisterRow("TBTREG16_T", "16LAT", TRegisterRow::Latch, 16,
                              {"16-bit Latch", "Latch (16-bit)", "Latch (16 bits)"}, {"Latch (16)"},
                              &MakeRegister<3>),
                  "register.bib", 8),
    OnLibraryPage(RegisterRow("TBTREG2", "2REG", TRegisterRow::Edge, 2,
                              {"2-bit Register", "Register (2 bit)", "Registre (2 bits)"},
                              {"Regist.(2)"}, &MakeRegister<4>),
                  "register.bib", 1),
    OnLibraryPage(RegisterRow("TBTREG4", "4REG", TRegisterRow::Edge, 4,
                              {"4-bit Register", "Register (4 bit)", "Registre (4 bits)"},
                              {"Register (4)"}, &MakeRegister<5>),
                  "register.bib", 2),
    OnLibraryPage(RegisterRow("TBTREG8", "8REG", TRegisterRow::Edge, 8,
                              {"8-bit Register", "Register (8 bit)", "Registre 8 bits"},
                              {"Register (8)", "Register (8)", "Registre (8)"}, &MakeRegister<6>),
                  "register.bib", 3),
    OnLibraryPage(
        RegisterRow("TBTREG16", "16REG", TRegisterRow::Edge, 16,
                    {"16-bit Register", "Register (16 bit)", "Registre 16 bits"},
                    {"Register (16)", "Register (16)", "Registre (16)"}, &MakeRegister<7>),
        "register.bib", 4),
    OnLibraryPage(RegisterRow("TBTSREG", "SR-", TRegisterRow::Shift, 4,
                              {"Schieberegister\r(4 bit)", "Shift register\r(4 bit)",
                               "Reg. \xE0 d\xE9"
                               "calage\r(4)"},
                              {"Shift (4)"}, &MakeRegister<8>),
                  "schieber.bib", 1),
    OnLibraryPage(RegisterRow("TBTSREG8", "SR8-", TRegisterRow::Shift, 8,
                              {"Schieberegister\r(8 bit)", "Shift register\r(8 bit)",
                               "Reg. \xE0 d\xE9"
                               "calage\r(8)"},
                              {"Shift (8)"}, &MakeRegister<9>),
                  "schieber.bib", 2),
    OnLibraryPage(RegisterRow("TBTSREG16", "SR16-", TRegisterRow::Shift, 16,
                              {"Schieberegister\r(16 bit)", "Shift register\r(16 bit)",
                               "Reg. \xE0 d\xE9"
                               "calage\r(16)"},
                              {"Shift (16)"}, &MakeRegister<10>),
                  "schieber.bib", 3),
    OnLibraryPage(
        RegisterRow("TBTSREGL", "SRL-", TRegisterRow::ShiftLoad, 4,
                    {"Schieberegister\r(4 bit, ladbar)", "Shift register\rwith load (4 bit)",
                     "Reg. \xE0 d\xE9"
                     "calage\ravec charg. (4)"},
                    {"Shift (4)"}, &MakeRegister<11>),
        "schieber.bib", 4),
    OnLibraryPage(
        RegisterRow("TBTSREGL8", "SRL8-", TRegisterRow::ShiftLoad, 8,
                    {"Schieberegister\r(8 bit, ladbar)", "Shift register\rwith load (8 bit)",
                     "Reg. \xE0 d\xE9"
                     "calage\ravec charg.(8)"},
                    {"Shift (8)"}, &MakeRegister<12>),
        "schieber.bib", 5),
    OnLibraryPage(
        RegisterRow("TBTSREGL16", "SRL16-", TRegisterRow::ShiftLoad, 16,
                    {"Schieberegister\r(16 Bit, ladbar)", "Shift register\rwith load (16 bit)",
                     "Reg. \xE0 d\xE9"
                     "calage\ravec charg. (16)"},
                    {"Shift (16)"}, &MakeRegister<13>),
        "schieber.bib", 6),
};

TRegisterBlock::TRegisterBlock(const TRegisterRow& row)
    : TFixedPinBlock(row), mode_(row.Mode), bits_(row.Bits) {}

// With four bits, v = 8 raises only output 0, "Q3". Bits of v from bits_ upwards are not shown.
void TRegisterBlock::Show(uint32_t v) { logic::DriveWordHighFirst(*this, 0, bits_, v); }

void TRegisterBlock::Calculate() {
  const int n = bits_;
  uint32_t next;
  switch (mode_) {
    // While CK is high the word follows the data inputs in each step; with CK low the stored word
    // stays. A low /RST wins over both.
    case TRegisterRow::Latch: {
      const bool rst = GetDigitalInput(0), ck = GetDigitalInput(1);
      if (!rst) next = 0;
      else if (ck) next = logic::ReadBus(*this, 2, n);
      else next = (uint32_t)State;
      break;
    }
    // Works in two stages: the rising edge captures the data in StateInternal, the falling edge
    // passes it on to the outputs. With 5 on the inputs at the rise and 9 at the fall, the outputs
    // show 5.
    case TRegisterRow::Edge: {
      const bool rst = GetDigitalInput(0), ck = GetDigitalInput(1);
      next = (uint32_t)State;
      if (!rst) {
        next = 0;
      } else if (ck && !PrevClock) {
        StateInternal = (int32_t)logic::ReadBus(*this, 2, n);
      } else if (!ck && PrevClock) {
        next = (uint32_t)StateInternal;
      }
      // Recorded during reset too, so a clock edge that came while /RST was low is not taken for a
      // new one afterwards.
      PrevClock = ck ? 1 : 0;
      break;
    }
    // Both shift kinds land here and shift on the falling edge, when CK is low and PrevClock is
    // still set. A high "L/R" moves the word towards the higher bits, a low one towards bit 0.
    default: {
      const bool loadable = mode_ == TRegisterRow::ShiftLoad;
      const bool ck = GetDigitalInput(0), rst = GetDigitalInput(1), left = GetDigitalInput(2),
                 dl = GetDigitalInput(3), dr = GetDigitalInput(4);
      // The plain shift kind has no input 5, so its load is held inactive instead of being read.
      const bool ld = loadable ? GetDigitalInput(5) : true;
      // Sixteen bits give 0xFFFF; when shifting left, the mask drops the bit pushed out at the
      // top.
      const uint32_t mask = (uint32_t(1) << n) - 1;
      next = (uint32_t)State;
      if (!rst) {
        next = 0;
      } else if (ck || !PrevClock) {
        // The serial levels and the parallel value of the step before a falling edge count.
        SerialLeft = dl ? 1 : 0;
        SerialRight = dr ? 1 : 0;
        if (loadable) LoadValue = (int32_t)logic::ReadBus(*this, 6, n);
      } else if (left) {
        // Four bits, 9 stored, SerialLeft 1: 18 is masked to 2, and the added bit makes 3.
        next = ((next << 1) & mask) + SerialLeft;
      } else {
        // The same 9 shifted right with SerialRight 1 becomes 4, plus 8 for the top bit, which
        // makes 12.
        next = ((next >> 1) & mask) + (SerialRight ? uint32_t(1) << (n - 1) : 0);
      }
      // Loading needs no edge and wins over the reset.
      if (!ld) next = (uint32_t)LoadValue;
      PrevClock = ck ? 1 : 0;
      break;
    }
  }
  if ((int32_t)next != State) {
    Show(next);
    State = (int32_t)next;
  }
}

// The outputs are driven low here because Calculate would not do it: a next word of 0 equals the
// cleared State and skips the drive.
void TRegisterBlock::SimStart() {
  for (int k = 0; k < OutputCount; ++k) SetDigitalOutput(k, false);
  State = 0;
  StateInternal = 0;
  SerialLeft = SerialRight = 0;
  LoadValue = 0;
}

// A stored value is taken as it is: the outputs show its low n bits.
void TRegisterBlock::StateFields(TStateFields& s) {
  // Has to run before Show below, which puts out the value just restored into State.
  s.Integer("State", State, 0);
  if (mode_ == TRegisterRow::Edge) s.Integer("StateInternal", StateInternal, 0);
  if (s.Loading()) Show((uint32_t)State);
}

void TRegisterBlock::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  // The mark goes to the index of "|CK" in the input list, 1 for registers and 0 for shift
  // registers; latches react to a level and get none.
  if (mode_ == TRegisterRow::Edge) PaintClockMark(canvas, 1);
  if (mode_ == TRegisterRow::Shift || mode_ == TRegisterRow::ShiftLoad) PaintClockMark(canvas, 0);
  logic::DrawTitle(*this, canvas, logic::TitleOf(Register().Title));
}
