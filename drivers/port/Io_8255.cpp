/*
 * Models an 8255 I/O chip as four ports that turn pin values into register accesses and back. A
 * port's MachEsJetzt either reads its register into the pins or writes the pins out, depending on
 * the direction last set by MakeInput or MakeOutput. The device holds the directions twice, in the
 * ports and in the chip's mode word; the dialog previews the first and rebuilds both on commit.
 * SimStart sends the mode word through ResetPins, so the chip's directions agree with ControlWord
 * when a run begins.
 */
#include "drivers/port/Io_8255.h"

#include "hardware/DRV_NT40.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

// ---- ports ----

void T8255Port::MakeInput() { SetIsInput(true); }
void T8255Port::MakeOutput() { SetIsInput(false); }

T8255BytePort::T8255BytePort(char letter) : letter_(letter) {
  for (int n = 0; n < 8; ++n)
    AddPin(std::string("Port ") + letter + " - Bit " + std::to_string(n),
           std::string(1, letter) + std::to_string(n), 0, 5.0L, false);
}

// Languages 0, 1 and 2 pick the German, English and French name; 3 and above fall back to German.
void T8255BytePort::NameByDirection(bool input) {
  std::string p = std::string("8255 Port ") + letter_;
  // The literal is split after \xE9 because a hex escape takes in all hex digits that follow, and
  // the next letter, e, is one.
  const std::string in[] = {p + " als Eingang", p + " as input",
                            p + " comme entr\xE9"
                                "e"};
  const std::string out[] = {p + " als Ausgang", p + " as output", p + " comme sortie"};
  Name =
      (input ? in
             : out)[ProgramSettings().CurrentLanguage < 3 ? ProgramSettings().CurrentLanguage : 0];
  for (size_t n = 0; n < Pins.size(); ++n) Pins[n]->ShortName = letter_ + std::to_string(n);
}

void T8255BytePort::MakeInput() {
  NameByDirection(true);
  T8255Port::MakeInput();
}

void T8255BytePort::MakeOutput() {
  NameByDirection(false);
  T8255Port::MakeOutput();
}

void T8255BytePort::MachEsJetzt() {
  if (!HasAddress()) return;
  if (IsInput) SetPinsFromBits16(In8(0));
  else Out8(0, uint8_t(GetPinBits16() & 0xFF));
}

T8255PortCHalf::T8255PortCHalf(bool high) : high_(high) {
  for (int n = 0; n < 4; ++n) {
    int bit = n + (high ? 4 : 0);
    AddPin("Port C - Bit " + std::to_string(bit), "C" + std::to_string(bit), 0, 5.0L, false);
  }
}

void T8255PortCHalf::NameByDirection(bool input) {
  const char* bits = high_ ? " (Bit 4..7)" : " (Bit 0..3)";
  const char* in[] = {"8255 Port C als Eingang", "8255 Port C as input",
                      "8255 Port C comme entr\xE9"
                      "e"};
  const char* out[] = {"8255 Port C als Ausgang", "8255 Port C as output",
                       "8255 Port C comme sortie"};
  Name = std::string(
             (input ? in
                    : out)[ProgramSettings().CurrentLanguage < 3 ? ProgramSettings().CurrentLanguage
                                                                 : 0]) +
         bits;
  for (size_t n = 0; n < Pins.size(); ++n)
    Pins[n]->ShortName = "C" + std::to_string(n + (high_ ? 4 : 0));
}

void T8255PortCHalf::MakeInput() {
  NameByDirection(true);
  T8255Port::MakeInput();
}

void T8255PortCHalf::MakeOutput() {
  NameByDirection(false);
  T8255Port::MakeOutput();
}

// The port's address is the control register; port C is one below it.
void T8255PortCHalf::MachEsJetzt() {
  if (!HasAddress()) return;
  const int first = high_ ? 4 : 0;
  if (IsInput) {
    // The whole register is read and the shift picks out this half: pin 0 of the high half is bit
    // 4.
    uint8_t c = ReadIoPort8(Word(BaseAddress - 1));
    for (size_t n = 0; n < Pins.size() && n < 4; ++n)
      Pins[n]->SetValue(c >> (first + (int)n) & 1 ? 5.0L : 0.0L);
  } else {
    for (size_t n = 0; n < Pins.size() && n < 4; ++n) {
      // A set/reset command carries the bit number in bits 1 to 3 and the new level in bit 0; bit
      // 7 stays clear, which tells it from a mode word. Setting bit 6 high gives 12 + 1 = 13. One
      // command changes one bit, so the other half of port C is left alone.
      uint8_t command = uint8_t((first + (int)n) * 2);
      if (Pins[n]->GetValue() > 2.5L) command |= 1;
      Out8(0, command);
    }
  }
}

// ---- the device ----

const TDeviceClass T8255Interface::Row{
    .Name = "T8255Interface",
    .TypeName = {"8255-Port", "8255 port", "Port 8255"},
    .LibraryPage = "ports.bib",
    .Prefix = "8255-",
    .Label = {"8255"},
    .DeviceName = {"8255-Chip"},
    .HelpContext = 18760,
    .Create = &ConstructDevice<T8255Interface>,
    .LibraryOrder = 2,
};

// The order of the ports is fixed: the offsets, Port(i) and the dialog's rows all count A, B, C
// low, C high. The directions match the default mode word: 0x80 + 0x02 (B input) + 0x08 (C high
// input) = 0x8A.
T8255Interface::T8255Interface() : TIOInterface(Row) {
  // Port A, port B, then port C's two halves share the third register.
  AddPort<T8255PortA>().MakeOutput();
  AddPort<T8255PortB>().MakeInput();
  AddPort<T8255PortCL>().MakeOutput();
  AddPort<T8255PortCH>().MakeInput();
  const Word offsets[] = {0, 1, 3, 3};
  for (size_t i = 0; i < Ports.size(); ++i) Ports[i]->AddressOffset = offsets[i];
  // The outputs of the default directions: eight lines of port A and four of C low.
  OutputCount = 12;
  BaseAddress = 0;
  ControlWord = kDefaultControlWord;
}

uint8_t T8255Interface::ControlWordFor(int a, int b, int cl, int ch) {
  // Any value other than 0 counts as output. With only A as input the result is 0x80 + 0x10 =
  // 0x90.
  uint8_t w = 0x80;
  if (a == 0) w |= 0x10;
  if (b == 0) w |= 0x02;
  if (cl == 0) w |= 0x01;
  if (ch == 0) w |= 0x08;
  return w;
}

void T8255Interface::getKonfigData() {
  TIOInterface::getKonfigData();
  if (DirectionItems.empty()) DirectionItems = {Translate("Eingang"), Translate("Ausgang")};
  SetPinEditorPorts();
  AddAddressRow();
  // Dropped before the early return, so that setKonfigData finds no rows in those modes and leaves
  // the mode word alone.
  combos_.clear();
  rows_.reset();
  if (StandaloneMode || RuntimeMode) return;
  TPropSheet& sheet = KonfigSheet();
  sheet.AddCaptionProp(Translate("Richtung"));
  rows_ = std::make_unique<TFieldRows<T8255Interface>>(*this, Fields());
  for (const char* name : {"DirectionA", "DirectionB", "DirectionCL", "DirectionCH"}) {
    auto& c = static_cast<TComboProp&>(rows_->Add(sheet, name));
    c.OnChange = [this](TProp&) { PreviewDirections(); };
    combos_.push_back(&c);
  }
  PreviewDirections();
}

void T8255Interface::PreviewDirections() {
  // A change reported while the rows are still being added finds fewer than four combos and is
  // ignored.
  if (StandaloneMode || RuntimeMode || combos_.size() != 4) return;
  for (int i = 0; i < 4; ++i) {
    if (combos_[(size_t)i]->ItemIndex() != 0) Port(i).MakeOutput();
    else Port(i).MakeInput();
  }
  SetPinEditorPorts();
}

void T8255Interface::setKonfigData() {
  TIOInterface::setKonfigData();
  // Commit fills the Direction fields, so the mode word and the ports can be derived only after
  // it.
  if (rows_ && rows_->Commit()) {
    ControlWord = ControlWordFor(DirectionA, DirectionB, DirectionCL, DirectionCH);
    int dirs[] = {DirectionA, DirectionB, DirectionCL, DirectionCH};
    for (int i = 0; i < 4; ++i) {
      if (dirs[i] != 0) Port(i).MakeOutput();
      else Port(i).MakeInput();
    }
  }
  combos_.clear();
  rows_.reset();
}

int T8255Interface::SetPortAccess() { return GrantRegisters(3); }

void T8255Interface::ResetPins() {
  // The mode word goes first: writing it clears the chip's output latches, so levels written
  // before it would be lost.
  if (HasAddress()) Out8(3, ControlWord);
  TIOInterface::ResetPins();
}

void T8255Interface::SimStart() {
  TIOInterface::SimStart();
  if (Inert()) return;
  ResetPins();
}

// A direction row shows the mode word's bit of its port: 0 input, 1 output.
const TFieldTable<T8255Interface>& T8255Interface::Fields() {
  using F = TFieldOf<T8255Interface>;
  using T = T8255Interface;
  // The row reads its choice from ControlWord but stores it in a Direction field; setKonfigData
  // carries it back into ControlWord. With 0x8A, bit 0x10 is clear, so port A shows 1 (output),
  // and bit 0x02 is set, so port B shows 0 (input).
  auto direction = [](const char* name, const char* caption, int T::*var, uint8_t inputBit) {
    return F::DialogOnly(
               name, [inputBit](const T& d) { return d.ControlWord & inputBit ? 0 : 1; },
               [var](T& d, int v) { d.*var = v; })
        .ComboRow(caption, {"Eingang", "Ausgang"}, 100)
        .Verbatim();
  };
  static const TFieldTable<T> table{
      F::Integer("ControlWord", &T::ControlWord).Check(0, 255),
      direction("DirectionA", "Port A", &T::DirectionA, 0x10),
      direction("DirectionB", "Port B", &T::DirectionB, 0x02),
      direction("DirectionCL", "Port CL", &T::DirectionCL, 0x01),
      direction("DirectionCH", "Port CH", &T::DirectionCH, 0x08),
  };
  return table;
}

const TDriverFields* T8255Interface::ClassFields() const { return DriverFields<T8255Interface>(); }
