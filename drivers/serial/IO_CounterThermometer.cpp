#include "drivers/serial/IO_CounterThermometer.h"

#include <cmath>

#include "hardware/HardwareClock.h"
#include "services/Formats.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

// ---- Voltcraft MXG-9810A ------------------------------------------------------------------

const TDeviceClass TVoltcraft_MXG9810A::Row{
    .Name = "TVoltcraft_MXG9810A",
    .TypeName = {"Voltcraft\rMXG-9810A"},
    .LibraryPage = "Conrad.bib",
    .Prefix = "MXG",
    .Label = {"MXG-9810A"},
    .DeviceName = {"Voltcraft MXG-9810A"},
    .Create = &ConstructDevice<TVoltcraft_MXG9810A>,
};

TVoltcraft_MXG9810AStatusPort::TVoltcraft_MXG9810AStatusPort() {
  Name = "Status";
  AddPin(ByLanguage("Frequenz", "Frequency", "Fr\xE9quence"), "FRQ", 0, 0, false);
  AddPin(ByLanguage("Torzeit", "Gate time", "Gate time"), "GT", 0, 10, false);
  AddPin(ByLanguage("Kanal A/B", "Channel A/B", "Canal A/B"), "A/B", 0, 5, false);
  AddPin(ByLanguage("Halten", "Hold", "Hold"), "HLD", 0, 5, false);
  AddPin(ByLanguage("Abschw\xE4" "cher", "Attenuator", "Att\xE9nuateur"), "ATT", 0, 5, false);
  SetIsInput(true);
}

void TVoltcraft_MXG9810AStatusPort::SimStart() {
  TSerialPort::SimStart();
  RequestPending = false;
  LastRead = 0;
}

void TVoltcraft_MXG9810AStatusPort::MachEsJetzt() {
  if (!HasCom(*this)) return;
  TCate& c = *Comm;
  if (!RequestPending) {
    SendText(c, "D");
    RequestPending = true;
  }
  uint64_t now = hwclock::TickCount();
  if (now - LastRead < 200) return;
  LastRead = now;
  Received += ReadWaiting(c);
  std::string line;
  while (TakeLine(Received, line)) HandleLine(line.substr(0, 50));
  if (Received.size() > 1000) Received.erase(0, Received.size() - 1000);
}

bool TVoltcraft_MXG9810AStatusPort::HandleLine(const std::string& line) {
  if (!RequestPending || line.size() != 23) return false;
  RequestPending = false;
  if (line.substr(17, 3) != "FRQ") return false;
  long double value = 0, gate = 0;
  // A value or gate time that is no number is garbage, never a reading.
  if (!ParseDecimal(line.substr(0, 10), value) || !ParseDecimal(line.substr(15, 2), gate)) return false;
  int e = 0;
  switch (line[10]) {
    case 'G': e = 9; break;
    case 'K': e = 3; break;
    case 'M': e = 6; break;
    default: e = 0;
  }
  int64_t stamp = hwclock::Counter();
  Pins[0]->SetValue(value * std::pow(10.0L, (long double)e));
  Pins[1]->SetValue(gate);
  Pins[2]->SetBool(line[13] == 'A');
  Pins[3]->SetBool(line[20] == 'H');
  Pins[4]->SetBool(line[21] == 'A' || line[22] == 'B');
  for (auto& p : Pins) p->Stamp = stamp;
  return true;
}

TVoltcraft_MXG9810A::TVoltcraft_MXG9810A() : TSerialInterface(Row) {
  BaseAddress = 0;
  AddPort<TVoltcraft_MXG9810AStatusPort>();
  RebuildPinList();
  PropagateBaseAddress();
}

void TVoltcraft_MXG9810A::InitComm() {
  ApplyLine(CommOf(), {.Baud = TBaudRate::b9600, .Multimeter = true});
}

void TVoltcraft_MXG9810A::RecordFields(TRecordFields& f) {
  TSerialInterface::RecordFields(f);
  ComByteField(*this, f);
}

// ---- Dostmann P500 ------------------------------------------------------------------------

const TDeviceClass TP500::Row{
    .Name = "TP500",
    .TypeName = {"Dostmann\rThermometer", "Dostmann\rthermometer", "Thermom\xE8tre\rDostmann"},
    .LibraryPage = "HW_Andere.bib",
    .Prefix = "TMP-",
    .Label = {"TMP"},
    .DeviceName = {"Dostmann Thermometer", "Dostmann thermometer", "Thermom\xE8tre Dostmann"},
    .Create = &ConstructDevice<TP500>,
};

TP500InPort::TP500InPort() {
  Name = ByLanguage("Temperaturf\xFChler", "Temperature sensors", "Capteurs de temp\xE9rature");
  AddPin(ByLanguage("Temperatur 1", "Temperature 1", "Temp\xE9rature 1"), "T1", 0, 5, false);
  SetIsInput(true);
}

void TP500InPort::MachEsJetzt() {
  if (!HasCom(*this)) return;
  TCate& c = *Comm;
  // The request, once a second on the time source (the timer of the step).
  uint64_t now = hwclock::TickCount();
  if (RequestTimerEnabled && now - LastRequest >= 1000) {
    LastRequest = now;
    SendText(c, "A");
  }
  if (c.PendingInput() < 1) return;
  uint8_t b = 0;
  if (c.ReceiveBytes(&b, 1) != 1) return;
  if (b != 0x0A) {
    if (b != 0x0D && Received.size() < 100) Received += (char)b;
    return;
  }
  long double t = 0;
  // A line that is no temperature changes nothing.
  if (ParseDecimal(Received, t)) Pins[0]->SetValue(t);
  Received.clear();
}

TP500::TP500() : TSerialInterface(Row) {
  AddPort<TP500InPort>();
  RebuildPinList();
  PropagateBaseAddress();
}

void TP500::InitComm() {
  ApplyLine(CommOf(), {.Baud = TBaudRate::b2400, .Stop = TStopBits::_2});
}

void TP500::SimStart() {
  TSerialInterface::SimStart();
  TP500InPort& in = InPort();
  if (!HasCom(in)) return;
  CommOf().SetRTS(true);
  CommOf().SetDTR(false);
  in.RequestTimerEnabled = true;
  in.LastRequest = hwclock::TickCount();
  in.Received.clear();
}

void TP500::SimStop() {
  InPort().RequestTimerEnabled = false;
  TSerialInterface::SimStop();
}

void TP500::RecordFields(TRecordFields& f) {
  TSerialInterface::RecordFields(f);
  ComByteField(*this, f);
}
