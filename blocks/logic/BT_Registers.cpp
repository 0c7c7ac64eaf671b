#include "blocks/logic/BT_Registers.h"

#include "blocks/logic/DigitalBus.h"
#include "services/IniFile.h"
#include "services/Translate.h"

namespace {
constexpr int kHelpRegisters = 25000;
constexpr int kHelpShift = 26000;
}  // namespace

const TRegisterRow kRegisterRows[14] = {
    {"TBTREG2_T", "2LAT", TRegisterRow::Latch, 2,
     {"2-bit Latch", "Latch (2-bit)", "Latch (2 bits)"}, {"Latch (2)", "Latch (2)", "Latch (2)"}},
    {"TBTREG4_T", "4LAT", TRegisterRow::Latch, 4,
     {"4-bit Latch", "Latch (4-bit)", "Latch 4 bits"}, {"Latch (4)", "Latch (4)", "Latch (4)"}},
    {"TBTREG8_T", "8LAT", TRegisterRow::Latch, 8,
     {"8-bit Latch", "Latch (8-bit)", "Latch 8 bits"}, {"Latch (8)", "Latch (8)", "Latch (8)"}},
    {"TBTREG16_T", "16LAT", TRegisterRow::Latch, 16,
     {"16-bit Latch", "Latch (16-bit)", "Latch (16 bits)"},
     {"Latch (16)", "Latch (16)", "Latch (16)"}},
    {"TBTREG2", "2REG", TRegisterRow::Edge, 2,
     {"2-bit Register", "Register (2 bit)", "Registre (2 bits)"},
     {"Regist.(2)", "Regist.(2)", "Regist.(2)"}},
    {"TBTREG4", "4REG", TRegisterRow::Edge, 4,
     {"4-bit Register", "Register (4 bit)", "Registre (4 bits)"},
     {"Register (4)", "Register (4)", "Register (4)"}},
    {"TBTREG8", "8REG", TRegisterRow::Edge, 8,
     {"8-bit Register", "Register (8 bit)", "Registre 8 bits"},
     {"Register (8)", "Register (8)", "Registre (8)"}},
    {"TBTREG16", "16REG", TRegisterRow::Edge, 16,
     {"16-bit Register", "Register (16 bit)", "Registre 16 bits"},
     {"Register (16)", "Register (16)", "Registre (16)"}},
    {"TBTSREG", "SR-", TRegisterRow::Shift, 4,
     {"Schieberegister\r(4 bit)", "Shift register\r(4 bit)", "Reg. \xE0 d\xE9""calage\r(4)"},
     {"Shift (4)", "Shift (4)", "Shift (4)"}},
    {"TBTSREG8", "SR8-", TRegisterRow::Shift, 8,
     {"Schieberegister\r(8 bit)", "Shift register\r(8 bit)", "Reg. \xE0 d\xE9""calage\r(8)"},
     {"Shift (8)", "Shift (8)", "Shift (8)"}},
    {"TBTSREG16", "SR16-", TRegisterRow::Shift, 16,
     {"Schieberegister\r(16 bit)", "Shift register\r(16 bit)", "Reg. \xE0 d\xE9""calage\r(16)"},
     {"Shift (16)", "Shift (16)", "Shift (16)"}},
    {"TBTSREGL", "SRL-", TRegisterRow::ShiftLoad, 4,
     {"Schieberegister\r(4 bit, ladbar)", "Shift register\rwith load (4 bit)",
      "Reg. \xE0 d\xE9""calage\ravec charg. (4)"},
     {"Shift (4)", "Shift (4)", "Shift (4)"}},
    {"TBTSREGL8", "SRL8-", TRegisterRow::ShiftLoad, 8,
     {"Schieberegister\r(8 bit, ladbar)", "Shift register\rwith load (8 bit)",
      "Reg. \xE0 d\xE9""calage\ravec charg.(8)"},
     {"Shift (8)", "Shift (8)", "Shift (8)"}},
    {"TBTSREGL16", "SRL16-", TRegisterRow::ShiftLoad, 16,
     {"Schieberegister\r(16 Bit, ladbar)", "Shift register\rwith load (16 bit)",
      "Reg. \xE0 d\xE9""calage\ravec charg. (16)"},
     {"Shift (16)", "Shift (16)", "Shift (16)"}},
};

TRegisterBlock::TRegisterBlock(const TRegisterRow& row) : row_(row) {
  const bool shift = row.kind == TRegisterRow::Shift || row.kind == TRegisterRow::ShiftLoad;
  SetInputCount(shift ? (row.kind == TRegisterRow::ShiftLoad ? 6 + row.Bits : 5) : 2 + row.Bits);
  SetOutputCount(row.Bits);
  ElementClassName.clear();
  DesignatorPrefix = row.Prefix;
  HelpContext = shift ? kHelpShift : kHelpRegisters;
}

std::string TRegisterBlock::GetTypeName() {
  return ByLanguage(row_.TypeName[0], row_.TypeName[1], row_.TypeName[2]);
}

int TRegisterBlock::DataInput() const {
  switch (row_.kind) {
    case TRegisterRow::ShiftLoad: return 6;
    case TRegisterRow::Shift: return (int)Inputs.size();  // no data inputs
    default: return 2;
  }
}

void TRegisterBlock::NameInputs() {
  static const char* const shiftNames[] = {"|CK", "/RST", "L/R", "DL", "DR", "/LD"};
  const int first = DataInput();
  for (int i = 0; i < (int)Inputs.size(); ++i) {
    std::string name;
    if (i >= first)
      name = "D" + std::to_string(i - first);
    else if (row_.kind == TRegisterRow::Shift || row_.kind == TRegisterRow::ShiftLoad)
      name = shiftNames[i];
    else if (i == 0)
      name = "/RST";
    else
      name = row_.kind == TRegisterRow::Latch ? "CK" : "|CK";
    Inputs[(size_t)i].SetName(name);
  }
}

void TRegisterBlock::NameOutputs() {
  const int n = (int)Outputs.size();
  for (int k = 0; k < n; ++k) Outputs[(size_t)k].SetName("Q" + std::to_string(n - 1 - k));
}

void TRegisterBlock::Show(uint32_t v) { logic::DriveWordHighFirst(*this, 0, row_.Bits, v); }

void TRegisterBlock::Calculate() {
  const int n = row_.Bits;
  uint32_t next;
  switch (row_.kind) {
    case TRegisterRow::Latch: {
      const bool rst = GetDigitalInput(0), ck = GetDigitalInput(1);
      if (!rst)
        next = 0;
      else if (ck)
        next = logic::ReadBus(*this, 2, n);
      else
        next = (uint32_t)State;
      break;
    }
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
      PrevClock = ck ? 1 : 0;
      break;
    }
    default: {
      const bool loadable = row_.kind == TRegisterRow::ShiftLoad;
      const bool ck = GetDigitalInput(0), rst = GetDigitalInput(1), left = GetDigitalInput(2),
                 dl = GetDigitalInput(3), dr = GetDigitalInput(4);
      const bool ld = loadable ? GetDigitalInput(5) : true;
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
        next = ((next << 1) & mask) + SerialLeft;
      } else {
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

void TRegisterBlock::SimStart() {
  for (int k = 0; k < OutputCount; ++k) SetDigitalOutput(k, false);
  State = 0;
  StateInternal = 0;
  SerialLeft = SerialRight = 0;
  LoadValue = 0;
}

void TRegisterBlock::SaveState(TIniFile& ini, const std::string& section) {
  const std::string s = StateSection(section);
  ini.WriteInteger(s, "State", State);
  if (row_.kind == TRegisterRow::Edge) ini.WriteInteger(s, "StateInternal", StateInternal);
}

// A stored value is taken as it is: the outputs show its low n bits.
void TRegisterBlock::LoadState(TIniFile& ini, const std::string& section, int) {
  const std::string s = StateSection(section);
  State = ini.ReadInteger(s, "State", 0);
  if (row_.kind == TRegisterRow::Edge) StateInternal = ini.ReadInteger(s, "StateInternal", 0);
  Show((uint32_t)State);
}

void TRegisterBlock::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  if (row_.kind == TRegisterRow::Edge) PaintClockMark(canvas, 1);
  if (row_.kind == TRegisterRow::Shift || row_.kind == TRegisterRow::ShiftLoad)
    PaintClockMark(canvas, 0);
  logic::DrawTitle(*this, canvas, logic::TitleByLanguage(row_.Title[0], row_.Title[1], row_.Title[2]));
}
