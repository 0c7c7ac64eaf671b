#include "blocks/logic/BT_Counters.h"

#include "blocks/logic/LogicCommon.h"
#include "services/IniFile.h"

namespace {
constexpr int kHelpCounters = 24000;
enum { kCK, kRST, kUD, kENT, kENP, kLD, kD0 };
}  // namespace

TCounterBlock::TCounterBlock(int bits, int32_t maximum, bool loadable, bool retained,
                             const char* prefix)
    : bits_(bits), maximum_(maximum), loadable_(loadable), retained_(retained) {
  ElementClassName.clear();
  DesignatorPrefix = prefix;
  HelpContext = kHelpCounters;
}

void TCounterBlock::NameInputs() {
  static const char* const fixed[] = {"|CK", "/RST", "U/D", "/ENT", "/ENP", "/LD"};
  for (size_t i = 0; i < Inputs.size(); ++i) {
    if (i < (loadable_ ? 6u : 5u))
      Inputs[i].SetName(fixed[i]);
    else
      Inputs[i].SetName("D" + std::to_string(i - kD0));
  }
}

void TCounterBlock::NameOutputs() {
  for (size_t k = 0; k < Outputs.size(); ++k) {
    if (k == 0)
      Outputs[k].SetName("/RCO");
    else
      Outputs[k].SetName("Q" + std::to_string((int)Outputs.size() - 1 - (int)k));
  }
}

void TCounterBlock::DriveCount(int64_t v) {
  for (int b = 0; b < bits_; ++b) SetDigitalOutput(bits_ - b, ((v >> b) & 1) != 0);
}

void TCounterBlock::SimStart() {
  for (int k = 0; k < OutputCount; ++k) SetDigitalOutput(k, false);
  CounterValue = 0;
  RcoState = 0;
}

void TCounterBlock::Calculate() {
  bool ck = GetDigitalInput(kCK), rst = GetDigitalInput(kRST), up = GetDigitalInput(kUD),
       ent = GetDigitalInput(kENT), enp = GetDigitalInput(kENP);
  bool ld = loadable_ ? GetDigitalInput(kLD) : true;
  // 64 bits: a retained count may lie anywhere in 32 bits and still must step without overflow.
  int64_t next;
  if (!rst) {
    next = 0;
  } else {
    next = CounterValue;
    if (!ck && PrevClock && ent && enp && ld) {
      next = up ? next + 1 : next - 1;
      if (next > maximum_) next = 0;
      if (next < 0) next = maximum_;
    }
    if (!ld) {
      next = 0;
      for (int b = 0; b < bits_; ++b)
        if (GetDigitalInput(kD0 + b)) next |= int64_t(1) << b;
    }
  }
  if (next != CounterValue) {
    DriveCount(next);
    CounterValue = (int32_t)next;
  }
  SetDigitalOutput(0, RcoState != 0);
  RcoState = (ent && (up ? next == maximum_ : next == 0)) ? 1 : 0;
  PrevClock = ck ? 1 : 0;
}

void TCounterBlock::SaveState(TIniFile& ini, const std::string& section) {
  if (retained_) ini.WriteInteger(StateSection(section), "Z", CounterValue);
}

// The stored count is taken without a range check; the outputs show its low bits.
void TCounterBlock::LoadState(TIniFile& ini, const std::string& section, int) {
  if (!retained_) return;
  CounterValue = ini.ReadInteger(StateSection(section), "Z", 0);
  DriveCount(CounterValue);
}

void TCounterBlock::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintClockMark(canvas, kCK);
  DrawVerticalTitle(canvas, Title(), clBlack);
}

// ---- the eight classes ----

namespace {
// Pin counts: 5 control inputs, loadable ones "/LD" and one data input per bit; "/RCO" and one
// output per bit.
template <class T>
void SetPins(T& c) {
  c.SetInputCount(c.Loadable() ? 6 + c.Bits() : 5);
  c.SetOutputCount(1 + c.Bits());
}
}  // namespace

TBTCNT4::TBTCNT4() : TCounterBlock(4, 15, false, true, "ZBIN") { SetPins(*this); }
TBTCNT8::TBTCNT8() : TCounterBlock(8, 255, false, true, "Z8BIN") { SetPins(*this); }
TBTCNT16::TBTCNT16() : TCounterBlock(16, 65535, false, true, "Z16BIN") { SetPins(*this); }
TBTCNT4D::TBTCNT4D() : TCounterBlock(4, 9, false, true, "ZDEK") { SetPins(*this); }
TBTCNTL::TBTCNTL() : TCounterBlock(4, 15, true, false, "ZBINL") { SetPins(*this); }
TBTCNTL8::TBTCNTL8() : TCounterBlock(8, 255, true, true, "Z8BINL") { SetPins(*this); }
TBTCNTL16::TBTCNTL16() : TCounterBlock(16, 65535, true, true, "Z16BINL") { SetPins(*this); }
TBTCNTLD::TBTCNTLD() : TCounterBlock(4, 9, true, true, "ZDEKL") { SetPins(*this); }

std::string TBTCNT4::GetTypeName() {
  return ByLanguage("4-bit Z\xE4hler", "Counter\r(4 bit)", "Compteur\r4 bits");
}
std::string TBTCNT4::Title() {
  return ByLanguage("Z\xE4hler (4)", "Counter (4)", "Compteur (4)");
}

std::string TBTCNT8::GetTypeName() {
  return ByLanguage("8-bit Z\xE4hler", "Counter\r(8 bit)", "Compteur\r8 bits");
}
std::string TBTCNT8::Title() {
  return ByLanguage("Z\xE4hler (8)", "Counter (8)", "Compteur (8)");
}

std::string TBTCNT16::GetTypeName() {
  return ByLanguage("16-bit Z\xE4hler", "Counter\r(16 bit)", "Compteur\r16 bits");
}
std::string TBTCNT16::Title() {
  return ByLanguage("Z\xE4hler (16)", "Counter (16)", "Compteur (16)");
}

std::string TBTCNT4D::GetTypeName() {
  return ByLanguage("4-bit Z\xE4hler\r(dekade)", "Decade counter\r(4 bit)",
                    "Compteur d\xE9""cade\r4 bits");
}
std::string TBTCNT4D::Title() {
  return ByLanguage("Z\xE4hler (Dez)", "D-counter", "Compteur-D");
}

std::string TBTCNTL::GetTypeName() {
  return ByLanguage("4-bit Z\xE4hler\r(ladbar)", "Counter\rwith load (4 bit)",
                    "Compteur avec\rchargement 4 bits");
}
std::string TBTCNTL::Title() {
  return ByLanguage("Z\xE4hler, ladbar (4)", "Counter (4)", "Compteur (4)");
}

std::string TBTCNTL8::GetTypeName() {
  return ByLanguage("8-bit Z\xE4hler\r(ladbar)", "Counter (8 bit)\rwith load",
                    "Compteur avec\rchargement 8 bits");
}
std::string TBTCNTL8::Title() {
  return ByLanguage("Z\xE4hler, ladbar (8)", "Counter (8)", "Compteur (8)");
}

std::string TBTCNTL16::GetTypeName() {
  return ByLanguage("16-bit Z\xE4hler\r(ladbar)", "Counter (16 bit)\rwith load",
                    "Coumpteur 16 bits\ravec chargement");
}
std::string TBTCNTL16::Title() {
  return ByLanguage("Z\xE4hler, ladbar (16)", "Counter (16)", "Compteur (16)");
}

std::string TBTCNTLD::GetTypeName() {
  return ByLanguage("4-bit Z\xE4hler\r(dekade, ladbar)", "Decade counter\rwith load",
                    "Compteur d\xE9""cade\ravec chargement");
}
std::string TBTCNTLD::Title() {
  return ByLanguage("Z\xE4hler, ladbar (Dez)", "Decade counter", "Compteur d\xE9""cade");
}
