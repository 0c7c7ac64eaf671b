#include "drivers/serial/Io_Voltcraft_IR365RF.h"

#include <algorithm>

#include "services/RecordFields.h"

std::optional<TIr365Reading> DecodeIr365Frame(const std::string& n) {
  if (n.size() != 14) return std::nullopt;
  auto at = [&](int pos) { return (int)(uint8_t)n[(size_t)pos - 1] & 0x0F; };
  int t = at(5) * 16 + at(6) + at(7) * 4096 + at(8) * 256;
  if (at(10) & 1) t = -t;
  return TIr365Reading{t / 10.0L, (at(10) & 4) != 0, at(2)};
}

TIR365RFPort::TIR365RFPort() {
  Name = "Data";
  AddPin("Temp.", "T", -50, 1050, false);
  AddPin("\xB0" "C/\xB0" "F", "C/F", 0, 5.0L, false);
  AddPin("Mode", "MOD", 0, 15, false);
  SetIsInput(true);
}

void TIR365RFPort::SimStart() {
  TSerialPort::SimStart();
  Frame.clear();
  if (HasCom(*this)) Comm->PurgeInput();
}

void TIR365RFPort::MachEsJetzt() {
  if (!HasCom(*this)) return;
  uint8_t buf[100];
  int n = std::min(Comm->PendingInput(), (int)sizeof buf);
  if (n <= 0) return;
  int got = Comm->ReceiveBytes(buf, n);
  for (int i = 0; i < got; ++i) {
    Frame += (char)(buf[i] & 0x0F);
    if ((buf[i] & 0xE0) == 0xE0 && Frame.size() >= 14) {
      if (auto r = DecodeIr365Frame(Frame)) {
        Pins[0]->SetValue(r->Temperature);
        Pins[1]->SetBool(r->Fahrenheit);
        Pins[2]->SetValue(r->Mode);
      }
      Frame.clear();
    } else if (Frame.size() > kIr365FrameCap) {
      // No end byte for far longer than a frame: a line of something else.
      Frame.clear();
    }
  }
}

const TDeviceClass TIR365RF::Row{
    .Name = "TIR365RF",
    .TypeName = {"Voltcraft IR-365 RF\rThermometer"},
    .LibraryPage = "Conrad.bib",
    .Prefix = "IR365-",
    .Label = {"IR-365 RF"},
    .DeviceName = {"Voltcraft IR-365 RF"},
    .Create = &ConstructDevice<TIR365RF>,
};

TIR365RF::TIR365RF() : TSerialInterface(Row) {
  AddPort<TIR365RFPort>();
  OutputCount = 0;
  RebuildPinList();
  PropagateBaseAddress();
}

void TIR365RF::InitComm() { ApplyLine(CommOf(), {.Baud = TBaudRate::b2400}); }

void TIR365RF::RecordFields(TRecordFields& f) {
  TSerialInterface::RecordFields(f);
  ComByteField(*this, f);
}
