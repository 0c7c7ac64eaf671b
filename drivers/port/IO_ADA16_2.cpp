/*
 * Drives two converter cards through register reads and writes, with one port object for a card's
 * outputs and one for its inputs. Each call of a port's MachEsJetzt carries the scan on from
 * Channel, which SimStart puts back to 0; without an address or pins it does nothing. The ADA16-2
 * ports keep their state to themselves. Both ADA8 ports build their control writes from the shared
 * ADA8ControlImage and change only their own bits in it.
 */
#include "drivers/port/IO_ADA16_2.h"

#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
// The last value written to an ADA8 control register, by any ADA8 of the program.
uint8_t ADA8ControlImage = 0;
}  // namespace

void TADA8::ResetControlImage() { ADA8ControlImage = 0; }

namespace {
std::string ChannelName(int n) {
  return ByLanguage("Kanal ", "Channel ", "Canal ") + std::to_string(n);
}
}  // namespace

// ---- ADA16-2 ----

TADA162AOutPort::TADA162AOutPort() {
  for (int n = 0; n < 8; ++n) {
    TPin& p = AddPin(ChannelName(n), "DA" + std::to_string(n), -2.0L, 2.0L, false);
    p.RawMax = 4095;
  }
  SetIsInput(false);
}

void TADA162AOutPort::SimStart() {
  Channel = 0;
  TAOutPort::SimStart();
}

// Sends one channel a call, so all eight outputs take eight calls. The 12-bit code is split over
// two registers: channel 3 with code 0xABC writes 0x3A to +2, then 0xBC to +1.
void TADA162AOutPort::MachEsJetzt() {
  if (!HasAddress() || Pins.empty()) return;
  if (Channel >= Pins.size()) Channel = 0;
  Word code = Pins[Channel]->GetRaw();
  Out8(2, uint8_t(Channel * 16 + ((code >> 8) & 0x0F)));
  Out8(1, uint8_t(code & 0xFF));
  Channel = uint8_t(Channel + 1 > 7 ? 0 : Channel + 1);
}

TADA162AInPort::TADA162AInPort() {
  for (int n = 0; n < 8; ++n) AddPin(ChannelName(n), "AD" + std::to_string(n), 0, 2.0L, false);
  SetIsInput(true);
  SetResolution(0);
}

const TFieldTable<TADA162AInPort>& TADA162AInPort::Fields() {
  using F = TFieldOf<TADA162AInPort>;
  static const TFieldTable<TADA162AInPort> table{
      F::Integer("Resolution", &TADA162AInPort::Resolution, &TADA162AInPort::SetResolution)
          .Check(0, 7)
          .ComboRow(
              "Aufl\xF6sung",
              [] {
                // The position in this list is the stored value, 0 for 16 bits up to 7 for 9 bits,
                // so the order must stay.
                return std::vector<std::string>{"16 Bit", "15 Bit", "14 Bit", "13 Bit",
                                                "12 Bit", "11 Bit", "10 Bit", "  9 Bit"};
              },
              90),
  };
  return table;
}

const std::vector<std::string>& TADA162AInPort::ResolutionNames() {
  static const std::vector<std::string> names = Fields().Find("Resolution")->Row.ItemsAt();
  return names;
}

// A value outside 0..7 changes nothing. Each step halves the code range of every pin: 4 gives
// 65535 >> 4 = 4095, 7 gives 511.
void TADA162AInPort::SetResolution(int r) {
  if (r < 0 || r > 7) return;
  Resolution = uint8_t(r);
  for (auto& p : Pins) {
    p->RawMin = 0;
    p->RawMax = Word(65535u >> r);
  }
}

void TADA162AInPort::SimStart() {
  Channel = 0;
  Started = false;
  TAInPort::SimStart();
}

// Spread over several calls: one selects and starts the channel, later ones poll the status, and
// the one that finds bit 0 set takes the result and moves on.
void TADA162AInPort::MachEsJetzt() {
  if (!HasAddress() || Pins.empty()) return;
  if (Channel >= Pins.size()) Channel = 0;
  if (!Started) {
    Out8(0, uint8_t(Resolution * 16 + Channel));
    Delay(2);
    Started = true;
    return;
  }
  Status = In8(2);
  if (!(Status & 0x01)) return;  // not ready: the scan waits at this channel
  TPin& p = *Pins[Channel];
  Word raw;
  if (Status & 0x02) {
    raw = p.RawMax;  // overrange: full scale
  } else {
    uint8_t low = In8(0), high = In8(1);
    raw = Word(high * 256 + low);
    if (raw == 0xFFFF) raw = 0;
  }
  p.SetRaw(raw);
  // The code holds only the magnitude, so the sign is put on Value after the code is stored.
  if (!(Status & 0x04)) p.Value = -p.Value;
  Channel = uint8_t(Channel + 1 > 7 ? 0 : Channel + 1);
  Started = false;
  Out8(0, uint8_t(Resolution * 16 + Channel));
  Delay(1);
}

const TDriverFields* TADA162AInPort::ClassFields() const { return DriverFields<TADA162AInPort>(); }

const TDeviceClass TADA162::Row{
    .Name = "TADA162",
    .TypeName = {"ELV ADA 16-2"},
    .LibraryPage = "elv.bib",
    .Prefix = "ADA16-",
    .Label = {"ELV ADA 16-2"},
    .DeviceName = {"ELV ADA16-2 Karte", "ELV ADA16-2 card", "Carte ELV ADA16-2"},
    .Create = &ConstructDevice<TADA162>,
    .LibraryOrder = 1,
};

TADA162::TADA162() : TIOInterface(Row) {
  // The order counts, because InputPort takes Ports[1] as the input port.
  AddPort<TADA162AOutPort>();
  AddPort<TADA162AInPort>();
  BaseAddress = kDefaultAddress;
}

void TADA162::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinEditorPorts();
  AddAddressRow();
  rows_ = std::make_unique<TFieldRows<TADA162AInPort>>(InputPort(), TADA162AInPort::Fields());
  rows_->AddAll(KonfigSheet());
}

void TADA162::setKonfigData() {
  if (rows_) rows_->Commit();  // the port's SetResolution
  rows_.reset();
  TIOInterface::setKonfigData();
}

int TADA162::SetPortAccess() { return GrantRegisters(6); }

// ---- ADA8 ----

TADA8AOutPort::TADA8AOutPort() {
  for (int n = 0; n < 8; ++n) AddPin(ChannelName(n), "DA" + std::to_string(n), 0, 2.55L, true);
  SetIsInput(false);
}

void TADA8AOutPort::SimStart() {
  Channel = 0;
  WritePending = false;
  TAOutPort::SimStart();
}

// Needs two calls a channel: the first raises the strobe, selects the channel and writes the code,
// the second drops the strobe. With the image at 0x28 (input channel 5) and output channel 3, the
// control register gets 0x68, 0x6B and, on the next call, 0x2B; the input bits survive.
void TADA8AOutPort::MachEsJetzt() {
  if (!HasAddress() || Pins.empty()) return;
  if (WritePending) {
    ADA8ControlImage &= 0xBF;  // the strobe ends: the channel takes the code
    Out8(3, ADA8ControlImage);
    WritePending = false;
    return;
  }
  if (Channel >= Pins.size()) Channel = 0;
  uint8_t code = uint8_t(Pins[Channel]->GetRaw());
  ADA8ControlImage |= 0x40;
  Out8(3, ADA8ControlImage);
  ADA8ControlImage = uint8_t((ADA8ControlImage & 0xF8) | Channel);
  Out8(3, ADA8ControlImage);
  Out8(2, code);
  Channel = uint8_t(Channel + 1 > 7 ? 0 : Channel + 1);
  WritePending = true;
}

TADA8AInPort::TADA8AInPort() {
  for (int n = 0; n < 8; ++n) AddPin(ChannelName(n), "AD" + std::to_string(n), 0, 2.55L, true);
  SetIsInput(true);
}

void TADA8AInPort::SimStart() {
  Channel = 0;
  TAInPort::SimStart();
}

// Converts all eight channels in one call. The mask 0xC7 keeps the output channel and a strobe
// that is still high: image 0x43 with input channel 5 becomes 0x6B.
void TADA8AInPort::MachEsJetzt() {
  if (!HasAddress() || Pins.empty()) return;
  for (int i = 0; i < 8; ++i) {
    if (Channel >= Pins.size()) Channel = 0;
    ADA8ControlImage = uint8_t((ADA8ControlImage & 0xC7) | (Channel * 8));
    Out8(3, ADA8ControlImage);
    // A negative delay only waits and does not step the board, so no other port can change the
    // shared control register between the channel selection and the read.
    Delay(-0.1);
    Out8(0, 0);
    Delay(-0.3);
    Pins[Channel]->SetRaw(In8(0));
    Channel = uint8_t(Channel + 1 > 7 ? 0 : Channel + 1);
  }
}

const TDeviceClass TADA8::Row{
    .Name = "TADA8",
    .TypeName = {"ELV - ADA 8"},
    .LibraryPage = "elv.bib",
    .Prefix = "ADA8-",
    .Label = {"ELV - ADA 8"},
    .DeviceName = {"ELV ADA8 Wandlerkarte", "ELV ADA8 extension card",
                   "Carte d\xB4"
                   "exetension ELV ADA8"},
    .Create = &ConstructDevice<TADA8>,
    .LibraryOrder = 2,
};

TADA8::TADA8() : TIOInterface(Row) {
  AddPort<TADA8AOutPort>();
  AddPort<TADA8AInPort>();
  BaseAddress = kDefaultAddress;
}

const TDriverFields* TADA8::ClassFields() const {
  return DriverFields<TADA8, &TIOInterface::AddressFields>();
}

int TADA8::SetPortAccess() { return GrantRegisters(6); }
