/*
 * Sends the wanted states of eight relays to an addressed card as one five-byte frame, and only
 * when they differ from the last frame sent. The device keeps the address and copies it into its
 * port, which builds and sends the frame in its step. Nothing is read back, so the last mask sent
 * is all the port knows of the card.
 */
#include "drivers/serial/Io_K8056.h"

#include <algorithm>

#include "drivers/serial/Framing.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

const TDeviceClass TK8056::Row{
    .Name = "TK8056",
    .TypeName = {"Velleman K8056\rRelaiskarte", "Velleman K8056\rRelay card",
                 "Carte relais\rVelleman K8056"},
    .LibraryPage = "Velleman.bib",
    .Prefix = "VREL",
    .Label = {"Velleman K8056", "Velleman K8056", "Velleman K8056"},
    .DeviceName = {"Velleman K8056", "Velleman K8056", "Velleman K8056"},
    .HelpContext = 37000,
    .Create = &ConstructDevice<TK8056>,
    .LibraryOrder = 2,
    .AlsoOnPage = "relais.bib",
    .AlsoOrder = 1,
    .ComField = TComField::Integer,
};

std::array<uint8_t, 5> K8056Frame(uint8_t address, uint8_t mask) {
  std::vector<uint8_t> bytes = BuildFrame(kCrSumFraming, {address, 'B'}, {mask});
  std::array<uint8_t, 5> f{};
  // The copy does not check the length: the framing has to yield at least five bytes.
  std::copy_n(bytes.begin(), f.size(), f.begin());
  return f;
}

TK8056OutPort::TK8056OutPort() {
  Name = ByLanguage("Relais", "Relays", "Relais");
  ClearPins();
  for (int i = 0; i < 8; ++i)
    AddPin(ByLanguage("Relais ", "Relay ", "Relais ") + std::to_string(i + 1),
           "R" + std::to_string(i + 1), 0, 5.0L, false);
  SetIsInput(false);
}

void TK8056OutPort::MachEsJetzt() {
  if (!Comm || Comm->Port() == NoPort) return;
  uint8_t bits = uint8_t(GetPinBits16() & 0xFF);
  uint8_t mask = 0;
  // Mirrors the bit order, as relay 1 is pin bit 0 but frame bit 7: relays 1 and 3 turn 0x05 into
  // 0xA0.
  for (int i = 0; i < 8; ++i)
    if (bits & (1 << i)) mask |= uint8_t(0x80 >> i);
  if (mask == LastMask) return;
  Comm->SetBaudRate(TBaudRate::b2400);
  auto frame = K8056Frame(CardAddress, mask);
  Comm->SendBytes(frame.data(), (int)frame.size());
  // Noted before the wait, because the board keeps stepping during it and a step here must not
  // find the old mask and send again.
  LastMask = mask;
  Delay(400);
}

TK8056::TK8056() : TSerialInterface(Row) {
  // The port has to exist before the address is set, since SetKartenAdresse writes into it.
  AddPort<TK8056OutPort>();
  SetKartenAdresse(1);
  OutputCount = 8;
}

void TK8056::SetKartenAdresse(int address) {
  // 0 becomes 1 and 300 becomes 255, so the cast below loses nothing.
  address_ = std::clamp(address, 1, 255);
  OutPort().CardAddress = uint8_t(address_);
}

void TK8056::InitComm() {
  TCate& c = CommOf();
  if (c.Port() != NoPort) c.SetPort(NoPort);
  c.SetBaudRate(TBaudRate::b2400);
  c.SetDatabits(TDataBits::_8);
  c.Multimeter = false;
  c.DuvorERO = false;
  c.SetParity(TParity::None);
  c.SetStopbits(TStopBits::_1);
}

const TFieldTable<TK8056>& TK8056::Fields() {
  using F = TFieldOf<TK8056>;
  static const TFieldTable<TK8056> table{
      F::DialogOnly("KartenAdresse", &TK8056::KartenAdresse, &TK8056::SetKartenAdresse)
          .SpinRow("", 1, 255, 90)
          .CaptionFrom([] { return Translate("Adresse") + " (" + Translate("Karte") + ")"; }),
  };
  return table;
}

const TDriverFields* TK8056::ClassFields() const { return DriverFields<TK8056>(); }

void TK8056::RecordFields(TRecordFields& f) {
  int32_t address = address_;
  f.Integer("KartenAdresse", address);
  TSerialInterface::RecordFields(f);
  // A loaded address goes through the setter to be clamped and to reach the port.
  if (f.Reading()) SetKartenAdresse(address);
}

void TK8056::SimStart() {
  SetKartenAdresse(address_);
  TSerialInterface::SimStart();
}
