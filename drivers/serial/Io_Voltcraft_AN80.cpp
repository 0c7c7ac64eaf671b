#include "drivers/serial/Io_Voltcraft_AN80.h"

#include <algorithm>
#include <cstring>

#include "services/RecordFields.h"

std::optional<TAn80Reading> DecodeAn80Frame(const std::string& f) {
  if (f.size() != 16) return std::nullopt;
  long digits = 0;
  for (int i = 7; i < 15; ++i) {
    if (f[(size_t)i] < '0' || f[(size_t)i] > '9') return std::nullopt;
    digits = digits * 10 + (f[(size_t)i] - '0');
  }
  Extended v = digits;
  switch (f[6]) {
    case '1': v /= 10; break;
    case '2': v /= 100; break;
    case '3': v /= 1000; break;
    case '4': v /= 10000; break;
    default: break;
  }
  if (f[5] == '1') v = -v;
  std::string code = f.substr(3, 2);
  static constexpr struct {
    const char* Code;
    bool Speed;
    Extended Unit;
  } kCodes[] = {{"01", false, 5.0L}, {"02", false, 0}, {"08", true, 0}, {"09", true, 3},
                {"10", true, 4},     {"11", true, 2},  {"12", true, 1}};
  for (const auto& c : kCodes)
    if (code == c.Code) return TAn80Reading{c.Speed, v, c.Unit};
  return std::nullopt;
}

TAN80Port::TAN80Port() {
  Name = "Data";
  AddPin("Speed", "V", 0, 10000, false);
  AddPin("Temp.", "T", 0, 10000, false);
  AddPin("Unit", "U", 0, 10000, false);
  AddPin("\xB0" "C/F", "\xB0" "C/F", 0, 10000, false);
  SetIsInput(true);
}

void TAN80Port::SimStart() {
  TSerialPort::SimStart();
  Frame.clear();
  if (HasCom(*this)) Comm->PurgeInput();
}

void TAN80Port::MachEsJetzt() {
  if (!HasCom(*this)) return;
  // The receive buffer holds about a hundred bytes; more waits for the next step.
  uint8_t buf[100];
  int n = std::min(Comm->PendingInput(), (int)sizeof buf);
  if (n > 0) {
    int got = Comm->ReceiveBytes(buf, n);
    if (got > 0) Frame.append((const char*)buf, (size_t)got);
  }
  if (Frame.size() <= 15) return;
  if (auto r = DecodeAn80Frame(Frame)) {
    if (r->IsSpeed) {
      Pins[0]->SetValue(r->Value);
      Pins[2]->SetValue(r->Unit);
    } else {
      Pins[1]->SetValue(r->Value);
      Pins[3]->SetValue(r->Unit);
    }
  }
  Frame.clear();
}

const TDeviceClass TAN80::Row{
    .Name = "TAN80",
    .TypeName = {"Voltcraft AN-80\rAnemometer"},
    .LibraryPage = "Conrad.bib",
    .Prefix = "AN80-",
    .Label = {"Voltcraft AN-80"},
    .DeviceName = {"Voltcraft AN-80"},
    .Create = &ConstructDevice<TAN80>,
};

TAN80::TAN80() : TSerialInterface(Row) {
  AddPort<TAN80Port>();
  OutputCount = 0;
  RebuildPinList();
  PropagateBaseAddress();
}

void TAN80::InitComm() { ApplyLine(CommOf(), {.Baud = TBaudRate::b9600}); }

void TAN80::RecordFields(TRecordFields& f) {
  TSerialInterface::RecordFields(f);
  ComByteField(*this, f);
}
