/*
 * Drives a network I/O board over TCP with one-line text commands: four analog inputs, eight
 * digital outputs and four digital inputs, each group a port of one device. Each due step picks
 * the next port, hands it the device's Client and calls its Serve, which sends commands through
 * Exchange and waits for the answers. A Serve that returns false drops the connection; without
 * one, the step tries to connect at fixed seconds of the clock.
 */
#include "drivers/net/IO_AvrNetIo.h"

#include <algorithm>

#include "drivers/net/NetDevice.h"
#include "drivers/serial/SerialDevice.h"
#include "hardware/HardwareClock.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

const TDeviceClass TNetAVRTCP::Row{
    .Name = "TNetAVRTCP",
    .TypeName = {"Pollin\rAVR-NET-IO", "Pollin\rAVR-NET-IO", "Pollin\rAVR-NET-IO"},
    .LibraryPage = "HW_Andere.bib",
    .Prefix = "AVRNETIO-",
    .Label = {"AVR-NET-IO", "AVR-NET-IO", "AVR-NET-IO"},
    .DeviceName = {"AVR-NET-IO", "AVR-NET-IO", "AVR-NET-IO"},
    .HelpContext = 35500,
    .Create = &ConstructDevice<TNetAVRTCP>,
    .LibraryOrder = 4,
};

// False means there is no connection, the write failed or the link dropped during the wait. A read
// time-out is true with an empty answer, so callers have to check the text themselves.
bool TNetAVRPort::Exchange(const std::string& command, std::string& answer) {
  if (!Client || !Client->Connected()) return false;
  if (!Client->Write(command)) return false;
  net::RxSettings line;
  line.Mode = net::RxMode::Terminator;
  line.Terminator = "\n";
  Client->Settings = line;
  Client->Arm(net::kReadTimeoutMs);
  // The reception ends by itself after the read time-out (an empty answer); the wait's own
  // limit only guards a simulation that stops meanwhile.
  net::WaitWhile(*this, 2.0 * net::kReadTimeoutMs, [this] { return Client->Armed(); });
  if (!Client->Connected()) return false;
  answer = Client->Armed() ? std::string() : Client->Received();
  return true;
}

TNetAVRAINPort::TNetAVRAINPort() {
  Name = Translate("Analog") + " IN";
  for (int n = 0; n < 4; ++n)
    AddPin(Translate("Analog") + " In " + std::to_string(n), "AI" + std::to_string(n), 0, 5.0L,
           false);
  SetIsInput(true);
}

bool TNetAVRAINPort::Serve() {
  std::string answer;
  // The first conversion after a pause is stale: it is asked for and dropped.
  if (Client && Client->Connected() && !Exchange("GETADC 1", answer)) return false;
  for (int n = 1; n <= 4; ++n) {
    if (!Client || !Client->Connected()) continue;
    if (!Exchange("GETADC " + std::to_string(n), answer)) return false;
    long code = 0;
    // Vref is in millivolts and 1023 is full scale: with Vref 2500, code 512 gives 512 * 2.5 /
    // 1023, about 1.251 V. An answer that ParseInteger rejects leaves the pin as it was.
    if (ParseInteger(answer, code))
      Pins[(size_t)n - 1]->SetValue((Extended)code * ((Extended)Vref / 1000.0L / 1023.0L));
  }
  return true;
}

const TFieldTable<TNetAVRAINPort>& TNetAVRAINPort::Fields() {
  using F = TFieldOf<TNetAVRAINPort>;
  static const TFieldTable<TNetAVRAINPort> table{
      F::Integer("Vref", &TNetAVRAINPort::Vref).Clamp(0, kMaxVref)};
  return table;
}

const TDriverFields* TNetAVRAINPort::ClassFields() const { return DriverFields<TNetAVRAINPort>(); }

TNetAVRDOUTPort::TNetAVRDOUTPort() {
  Name = "Digital OUT";
  for (int n = 0; n < 8; ++n)
    AddPin("Digital Out " + std::to_string(n), "DO" + std::to_string(n), 0, 5.0L, false);
  SetIsInput(false);
}

// Only outputs whose state differs from LastState cost an exchange; the first pin going high sends
// "SETPORT 1.1". The result is always true, so a failed command does not make the device
// disconnect.
bool TNetAVRDOUTPort::Serve() {
  for (int i = 0; i < 8; ++i) {
    TPin& p = *Pins[(size_t)i];
    // Exactly 2.5 V counts as low.
    uint8_t state = p.GetValue() > 2.5L ? 1 : 0;
    if (state == p.LastState) continue;
    p.LastState = state;
    if (!Client || !Client->Connected()) continue;
    std::string answer;
    // A failed command ends this port's turn; outputs marked as sent are not repeated.
    if (!Exchange("SETPORT " + std::to_string(i + 1) + "." + (state ? "1" : "0"), answer)) break;
  }
  return true;
}

TNetAVRDINPort::TNetAVRDINPort() {
  Name = "Digital IN";
  for (int n = 0; n < 4; ++n)
    AddPin("Digital In " + std::to_string(n), "DI" + std::to_string(n), 0, 5.0L, false);
  SetIsInput(true);
}

bool TNetAVRDINPort::Serve() {
  for (int i = 0; i < 4; ++i) {
    if (!Client || !Client->Connected()) continue;
    std::string answer;
    // An empty answer ends the turn: the remaining inputs keep their values until the next one,
    // and the connection stays.
    if (!Exchange("GETPORT " + std::to_string(i + 1), answer) || answer.empty()) break;
    // Only the first character decides; anything but 0 or 1 leaves the pin unchanged.
    if (answer[0] == '0') Pins[(size_t)i]->SetValue(0);
    else if (answer[0] == '1') Pins[(size_t)i]->SetValue(5.0L);
  }
  return true;
}

TNetAVRTCP::TNetAVRTCP() : TPureTCP(Row) {
  Host = "192.168.0.90";
  Port = 50290;
  Mode = 0;
  ClearSubPorts();
  // The order is relied on elsewhere: Fields casts Ports[0] to the analog port, and MachEsJetzt
  // rotates over exactly three ports.
  AddPort<TNetAVRAINPort>();
  AddPort<TNetAVRDOUTPort>();
  AddPort<TNetAVRDINPort>();
  for (auto& p : Ports) static_cast<TNetAVRPort&>(*p).Device = this;
}

const TFieldTable<TNetAVRTCP>& TNetAVRTCP::Fields() {
  using F = TFieldOf<TNetAVRTCP>;
  using T = TNetAVRTCP;
  static const TFieldTable<T> table{
      F::Integer("RequestDelay", &T::RequestDelay)
          .Clamp(0, 1000)
          .SpinRow("Request Delay [ms]", 0, 1000, 60)
          .Verbatim(),
      // The reference of the analog port, kept in the port's record.
      F::DialogOnly(
          "Vref", [](const T& d) { return static_cast<const TNetAVRAINPort&>(*d.Ports[0]).Vref; },
          [](T& d, int mv) { d.AnalogPort().Vref = mv; })
          .Clamp(0, TNetAVRAINPort::kMaxVref)
          .SpinRow("Vref [mV]", 0, TNetAVRAINPort::kMaxVref, 60)
          .Verbatim(),
  };
  return table;
}

void TNetAVRTCP::getKonfigData() {
  // The rows of the generic device do not apply here.
  TIOInterface::getKonfigData();
  SetPinEditorPorts();
  TPropSheet& sheet = KonfigSheet();
  sheet.AddCaptionProp("TCP");
  AddKonfigRow(TPureTCP::Fields(), "HostIP");
  AddKonfigRow(TPureTCP::Fields(), "PortText");
  sheet.AddCaptionProp(Translate("Optionen"));
  AddKonfigRow(Fields(), "RequestDelay");
  AddKonfigRow(Fields(), "Vref");
}

const TDriverFields* TNetAVRTCP::ClassFields() const { return DriverFields<TNetAVRTCP>(); }

void TNetAVRTCP::SimStart() {
  Mode = 0;
  for (auto& p : Ports) static_cast<TNetAVRPort&>(*p).RequestDelay = RequestDelay;
  TPureTCP::SimStart();
  // The board is read synchronously: no reception runs on its own.
  if (Client) Client->SetThread(false);
  NextPort = 0;
  LastRequestTick = 0;
}

void TNetAVRTCP::MachEsJetzt() {
  if (!Running || net::AnyBusy(*this)) return;
  if (!Client) return;
  if (Client->Connected()) {
    uint64_t now = hwclock::TickCount();
    // If the tick count went back, the unsigned difference would wrap to a huge number and let the
    // step through early; this restarts the interval instead.
    if (now < LastRequestTick) LastRequestTick = now;
    // One port is served per pass, so a third of the delay between passes gives each port a turn
    // about every RequestDelay: 300 ms means passes 100 ms apart. The division drops the
    // remainder, so 0 to 2 ms mean no wait.
    if (now - LastRequestTick < (uint64_t)(RequestDelay / 3)) return;
    LastRequestTick = now;
    auto& port = static_cast<TNetAVRPort&>(*Ports[(size_t)NextPort]);
    // Handed over at every turn, because a reconnect may have replaced Client.
    port.Client = Client;
    // NextPort stays where it is on failure, so the same port is served first after the reconnect.
    if (!port.Serve()) {
      Client->Disconnect();
      return;
    }
    NextPort = (NextPort + 1) % 3;
    return;
  }
  int second = net::ClockSecond();
  // Limits attempts to two seconds of each minute; the Connecting test keeps further steps within
  // that second from starting another while one runs.
  if ((second == 0 || second == 30) && !Client->Connecting()) {
    Reconnecting = true;
    AttemptMinute = net::ClockMinute();
    Client = &net::PureClients().ClientFor(Port, Host);
    // The client found for this address may already be connected and is then used as it is.
    if (!Client->Connected()) Client->Connect(3000);
    Client->SetThread(false);
  }
}
