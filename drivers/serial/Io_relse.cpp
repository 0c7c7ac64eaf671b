/*
 * Switches relay cards by sending four-byte frames, one output port for each card. SetKartenAnz
 * builds the ports, numbering them from 1, and that number is the address in the frame. At
 * simulation start the device sends one command to address 1; after that a port sends only when
 * its relay byte differs from the last one it sent.
 */
#include "drivers/serial/Io_relse.h"

#include <algorithm>

#include "drivers/serial/SerialDevice.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

// The fourth byte is the exclusive or of the others: command 3, address 1, data 5 gives 3, 1, 5,
// 7.
std::array<uint8_t, 4> SerRelaisFrame(uint8_t command, uint8_t address, uint8_t data) {
  return {command, address, data, uint8_t(command ^ address ^ data)};
}

TSerRelaisOutPort::TSerRelaisOutPort(int card) : CardAddress(uint8_t(card)) {
  Name = ByLanguage("Relaiskarte ", "Relay card ", "Carte relais ") + std::to_string(card);
  ClearPins();
  for (int n = 1; n <= 8; ++n)
    AddPin(ByLanguage("Relais ", "Relay ", "Relais ") + std::to_string(n),
           std::to_string(card) + "K" + std::to_string(n), 0, 5.0L, false);
  SetIsInput(false);
}

void TSerRelaisOutPort::MachEsJetzt() {
  if (!HasCom(*this)) return;
  uint8_t relays = uint8_t(GetPinBits16() & 0xFF);
  // LastRelays starts at 0, so a new port with all relays off sends nothing.
  if (relays == LastRelays) return;
  Comm->SetBaudRate(TBaudRate::b19200);
  auto frame = SerRelaisFrame(3, CardAddress, relays);
  Comm->SendBytes(frame.data(), (int)frame.size());
  LastRelays = relays;
  Delay(-10);  // the card's time to take the frame; the whole step waits
}

const TDeviceClass TSerRelais::Row{
    .Name = "TSerRelais",
    .TypeName = {"Relaiskarte\rseriell (CONRAD)", "Relay card\r(serial)",
                 "Carte relais\r(s\xE9rie)"},
    .LibraryPage = "Conrad.bib",
    .Prefix = "SREL",
    .Label = {"Relaiskarte an COM", "Relay card (COM)", "Carte relais (COM)"},
    .DeviceName = {"serielle Relaiskarten", "Relay cards (COM)", "Carte relais (COM)"},
    .HelpContext = 37000,
    .Create = &ConstructDevice<TSerRelais>,
    .AlsoOnPage = "relais.bib",
    .ComField = TComField::Integer,
};

TSerRelais::TSerRelais() : TSerialInterface(Row) { SetKartenAnz(1); }

// The number of ports is the card count; no second copy is kept. A request for 0 gives 1 card and
// one for 100 gives 60. New ports start with LastRelays at 0, and the pin list is rebuilt after
// them because the old pins are gone.
void TSerRelais::SetKartenAnz(int cards) {
  cards = std::clamp(cards, 1, kMaxCards);
  ClearSubPorts();
  for (int k = 1; k <= cards; ++k) AddPort<TSerRelaisOutPort>(k);
  OutputCount = 8 * cards;
  RebuildPinList();
  PropagateBaseAddress();
}

const TFieldTable<TSerRelais>& TSerRelais::Fields() {
  using F = TFieldOf<TSerRelais>;
  static const TFieldTable<TSerRelais> table{
      F::Integer("KartenAnz", &TSerRelais::KartenAnz, &TSerRelais::SetKartenAnz)
          .Clamp(1, kMaxCards)
          .SpinRow("Karten", 1, kMaxCards, 90),
  };
  return table;
}

void TSerRelais::InitComm() {
  ApplyLine(CommOf(), {.Baud = TBaudRate::b19200, .ClosePortFirst = true});
}

void TSerRelais::getKonfigData() {
  TSerialInterface::getKonfigData();
  SetPinEditorPorts();
  if (StandaloneMode || RuntimeMode) return;
  // The card count counts at once, so the pin list follows it while the dialog is open.
  AddKonfigRow(Fields(), "KartenAnz").OnChange = [this](TProp& row) {
    SetKartenAnz(static_cast<TSpinProp&>(row).Value());
    // The change above replaced the port objects, so the editor has to be given the new ones.
    SetPinEditorPorts();
  };
}

void TSerRelais::SimStart() {
  TSerialInterface::SimStart();
  TCate& c = CommOf();
  if (!c.IsOpen()) return;
  // Command 1 to the first card starts the chain.
  auto frame = SerRelaisFrame(1, 1, 0);
  c.SendBytes(frame.data(), (int)frame.size());
}

void TSerRelais::RecordFields(TRecordFields& f) {
  // The card count comes first, so the card ports exist before their records are read.
  f.Fields(*this, Fields());
  TSerialInterface::RecordFields(f);
}
