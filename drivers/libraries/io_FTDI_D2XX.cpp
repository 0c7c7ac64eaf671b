/*
 * Finds an FTDI bridge by its place among those with a matching description, opens it, and runs
 * the ELV CSI 8 module over it with framed bytes. SimStart of the base leaves the open bridge in
 * Handle, and the module's own SimStart then sets up the line. From there MachEsJetzt alternates
 * between a phase that sends changed outputs and one that asks for the inputs, and ReceiveByte
 * ends the wait of either phase when a frame end arrives.
 */
#include "drivers/libraries/io_FTDI_D2XX.h"

#include "services/Props.h"
#include "services/Translate.h"

namespace {
const TD2xx& Lib() { return FTD2XX(); }
// Start and end mark a frame, so these values must not appear raw inside it; SendStuffed replaces
// them.
constexpr uint8_t kFrameStart = 0x01, kFrameEnd = 0x04, kEscape = 0x10;
}  // namespace

// ---- the base ----

const TDeviceClass TFTDIDevice::Row{
    .Name = "TFTDIDevice",
    .TypeName = {"FTDI"},
    .Prefix = "LPT",
};

// Address 0 means no bridge. FindDeviceIndex counts matches from 1 and so never finds one for it.
TFTDIDevice::TFTDIDevice(const TDeviceClass& row) : TIOInterface(row) { BaseAddress = 0; }

// A class whose row names a library uses the base's loader; the others share the FTD2XX one.
bool TFTDIDevice::LoadLibrary() {
  return Class().Library ? TIOInterface::LoadLibrary() : Lib().Library().Load();
}

// Compares with the description fetched last, so GetFTDeviceDescription has to run first. An empty
// Description accepts every bridge.
bool TFTDIDevice::MatchesDescription() const {
  return Description.empty() || Description == FTDeviceDescription;
}

// Turns the ordinal in BaseAddress into a library position. If positions 0 and 2 match, address 2
// returns 2. The result is -1 without the library, for address 0, or with too few matches.
int TFTDIDevice::FindDeviceIndex() {
  if (!LoadLibraryOrWarn()) return -1;
  GetFTDeviceCount();
  int k = 0;
  for (int i = 0; i < FTDeviceCount; ++i) {
    // A failed description leaves the last one standing, as the listing routine does.
    GetFTDeviceDescription(i);
    if (MatchesDescription() && ++k == BaseAddress) return i;
  }
  return -1;
}

const TFieldTable<TFTDIDevice>& TFTDIDevice::Fields() {
  using F = TFieldOf<TFTDIDevice>;
  static const TFieldTable<TFTDIDevice> table{
      F::DialogOnly(
          "Device", [](const TFTDIDevice& d) { return (int)d.BaseAddress; },
          [](TFTDIDevice& d, int v) { d.SetAddress(Word(v)); })
          .ComboRow(
              "Ger\xE4t", [] { return BridgeDialogChoices(); }, 120),
  };
  return table;
}

void TFTDIDevice::getKonfigData() {
  TIOInterface::getKonfigData();
  if (KonfigDialog) KonfigDialog->SetCaption(Description);
  SetPinEditorPorts();
  // "Kein" takes place 0, so an entry's place in the list equals the ordinal stored in
  // BaseAddress.
  DeviceChoices = {Translate("Kein")};
  if (LoadLibraryOrWarn()) {
    GetFTDeviceCount();
    for (int i = 0; i < FTDeviceCount; ++i) {
      GetFTDeviceDescription(i);
      // The number after "#" is the library position, not the ordinal among the matches.
      if (MatchesDescription())
        DeviceChoices.push_back(FTDeviceDescription + " #" + std::to_string(i + 1));
    }
  }
  // A bridge may have been unplugged since the address was chosen; an address beyond the list
  // falls back to "Kein".
  if (BaseAddress >= DeviceChoices.size()) SetAddress(0);
  // The field table is shared and static and reads its choices from this list, so it is filled
  // before the row is added.
  BridgeDialogChoices() = DeviceChoices;
  AddKonfigRow(Fields(), "Device");
}

// Goes from position to location to handle. Handle can still be null afterwards, which is why
// sending and receiving test it.
void TFTDIDevice::SimStart() {
  Handle = nullptr;
  int i = FindDeviceIndex();
  if (i < 0) return;  // no bridge: the device does not run this time
  uint32_t location = 0;
  Lib().ListLocation(uint32_t(i), location);
  Lib().OpenByLocation(location, Handle);
  TIOInterface::SimStart();
}

void TFTDIDevice::SimStop() {
  TIOInterface::SimStop();
  if (Handle) {
    Lib().ResetDevice(Handle);
    Lib().Close(Handle);
    // Cleared so that a second stop does not close the same handle again.
    Handle = nullptr;
  }
}

// ---- ELV CSI 8 ----

TELV_CSI8_DOUT_Port::TELV_CSI8_DOUT_Port() {
  Name = Translate("Ausg\xE4nge");
  for (int n = 1; n <= 8; ++n)
    AddPin(Translate("Ausgang") + " " + std::to_string(n), "OUT" + std::to_string(n), 0, 5.0L,
           false);
  SetIsInput(false);
}

TELV_CSI8_DIN_Port::TELV_CSI8_DIN_Port() {
  Name = Translate("Eing\xE4nge");
  for (int n = 1; n <= 8; ++n)
    AddPin(Translate("Eingang") + " " + std::to_string(n), "IN" + std::to_string(n), 0, 5.0L,
           false);
  SetIsInput(true);
}

const TDeviceClass TELV_CSI8::Row{
    .Name = "TELV_CSI8",
    .TypeName = {"ELV-CSI 8"},
    .LibraryPage = "elv.bib",
    .Prefix = "CSI8",
    .Create = &ConstructDevice<TELV_CSI8>,
    .DriverFiles = {"FTD2XX.DLL"},
};

TELV_CSI8::TELV_CSI8() : TFTDIDevice(Row) {
  // Limits the search and the dialog's list to bridges that report this description.
  Description = "ELV CSI 8";
  OutPort = &AddPort<TELV_CSI8_DOUT_Port>();
  InPort = &AddPort<TELV_CSI8_DIN_Port>();
}

void TELV_CSI8::SimStart() {
  if (!LoadLibraryOrWarn()) return;
  TFTDIDevice::SimStart();
  if (Handle) {
    Lib().ResetDevice(Handle);
    Lib().SetTimeouts(Handle, 100, 100);
    Lib().SetBaudRate(Handle, 38400);
    Lib().SetDataCharacteristics(Handle, 8, 2, 1);
    Lib().Purge(Handle, d2xx::kPurgeTx);
    Lib().Purge(Handle, d2xx::kPurgeRx);
  }
  // Drops a partial answer and any wait left from an earlier run. Phase 1 makes the run begin by
  // reading the inputs.
  Answer.clear();
  OutPort->AwaitingAck = false;
  InPort->AwaitingAnswer = false;
  Phase = 1;
}

void TELV_CSI8::SendByte(uint8_t b) {
  if (!Handle) return;
  uint32_t written = 0;
  Lib().Write(Handle, &b, 1, written);
}

// Sends a reserved byte as the escape followed by the byte plus 0x10, so 0x04 goes out as 0x10
// 0x14.
void TELV_CSI8::SendStuffed(uint8_t b) {
  switch (b) {
    case 0x01:
      SendByte(kEscape);
      SendByte(0x11);
      break;
    case 0x04:
      SendByte(kEscape);
      SendByte(0x14);
      break;
    case 0x10:
      SendByte(kEscape);
      SendByte(0x20);
      break;
    default: SendByte(b);
  }
}

// The third byte is the exclusive or of the two before it: 0x01 with 0x44 gives 0x45.
void TELV_CSI8::SendReadRequest() {
  for (uint8_t b : {kFrameStart, uint8_t(0x44), uint8_t(0x45), kFrameEnd}) SendByte(b);
}

// Takes the data byte after the first byte and undoes the stuffing: 0x01 0x10 0x14 gives 0x04. An
// answer shorter than two bytes gives 0, and an unknown escaped byte gives the escape itself.
uint8_t DecodeCsi8Answer(const std::string& answer) {
  if (answer.size() < 2) return 0;
  auto b = uint8_t(answer[1]);
  if (b != kEscape || answer.size() < 3) return b;
  switch (uint8_t(answer[2])) {
    case 0x11: return 0x01;
    case 0x14: return 0x04;
    case 0x20: return 0x10;
    default: return kEscape;
  }
}

// Takes at most one byte per call. In phase 0 only the frame end counts, as the acknowledgement;
// in phase 1 bytes collect in Answer until the frame end arrives.
void TELV_CSI8::ReceiveByte() {
  if (!Running || !Handle) return;
  uint8_t b = 0;
  uint32_t got = 0;
  Lib().Read(Handle, &b, 1, got);
  if (got == 0) return;
  if (Phase == 0) {
    if (b == kFrameEnd) OutPort->AwaitingAck = false;
    return;
  }
  Answer += char(b);
  // A device that never ends its answer must not grow it without bound.
  if (Answer.size() > 64) Answer.erase(0, Answer.size() - 64);
  if (b != kFrameEnd) return;
  uint8_t in = DecodeCsi8Answer(Answer);
  // Bit 0 belongs to the first pin, so 0x05 sets IN1 and IN3.
  for (int i = 0; i < 8 && i < (int)InPort->Pins.size(); ++i)
    InPort->Pins[(size_t)i]->SetBool(in >> i & 1);
  InPort->AwaitingAnswer = false;
  Answer.clear();
}

void TELV_CSI8::MachEsJetzt() {
  if (!Running || !IntervalElapsed(10)) return;
  if (Phase == 0) {
    if (!OutPort->AwaitingAck) {
      auto b = uint8_t(OutPort->GetPinBits16() & 0xFF);
      // Outputs are sent only when they differ from the last byte sent.
      if (b != OutPort->LastSent) {
        SendByte(kFrameStart);
        SendByte(0x41);
        SendStuffed(b);
        // The check byte is the exclusive or of 0x01, 0x41 and the data. It can be a reserved
        // value itself: data 0x44 gives 0x04, so it is stuffed too.
        SendStuffed(b ^ 0x40);
        SendByte(kFrameEnd);
        OutPort->LastSent = b;
        OutPort->AwaitingAck = true;
      }
    } else {
      ReceiveByte();
    }
    // With unchanged outputs nothing is awaited, and the phase passes on within the same step.
    if (!OutPort->AwaitingAck) Phase = 1;
  } else {
    if (!InPort->AwaitingAnswer) {
      SendReadRequest();
      InPort->AwaitingAnswer = true;
    } else {
      ReceiveByte();
    }
    // Stays in this phase until ReceiveByte has seen the whole answer, so requests and output
    // frames do not overlap.
    if (!InPort->AwaitingAnswer) Phase = 0;
  }
}
