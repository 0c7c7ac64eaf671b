/*
 * Exchanges one number per channel with another circuit, as client or server. SimStart fetches the
 * pooled client or server, and MachEsJetzt leads each step to ClientStep or ServerStep. Both take
 * the input from TransmitValue, compare it with the transmit port's LastSent to decide on sending,
 * and hand the channel's value to ShowReceived. Signal sets the number of data pins, so the pins
 * must be rebuilt when it changes in the dialog. Enable and Connected stay last in their ports and
 * are reached with Pins.back() in both layouts.
 */
#include "drivers/net/IO_TCP.h"

#include <algorithm>
#include <cmath>

#include "drivers/net/NetDevice.h"
#include "hardware/HardwareClock.h"
#include "services/Desktop.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
// True while some value device waits after sending: another one starting meanwhile returns.
bool TcpSendGuard = false;
}  // namespace

const TDeviceClass TTCP::Row{
    .Name = "TTCP",
    .TypeName = {"Quandrel TCP", "Quandrel TCP", "Quandrel TCP"},
    .LibraryPage = "hardware.bib",
    .Prefix = "TCP",
    .Label = {"TCP", "TCP", "TCP"},
    .DeviceName = {"Quandrel TCP", "Quandrel TCP", "Quandrel TCP"},
    .HelpContext = 35990,
    .Create = &ConstructDevice<TTCP>,
    .LibraryOrder = 1,
};

// The added 0.1 stays below one half, so rounding restores the pattern: 5 travels as 5.1 and reads
// as 5 again.
Extended DigitalPatternValue(Word bits) { return (Extended)bits + 0.1L; }

Word DigitalPatternOf(double value) {
  // NaN and infinity have no integer value to convert to, so they leave here.
  if (!std::isfinite(value)) return 0;
  double r = std::nearbyint(value);
  // Values outside 16 bits wrap: 65537 gives 1 and -1 gives 65535. The fmod comes first because a
  // large double would not fit the int64_t conversion.
  if (r < 0 || r > 65535) return (Word)((int64_t)std::fmod(r, 65536.0) & 0xFFFF);
  return (Word)r;
}

TTCPOutPort::TTCPOutPort() {
  Name = "Tranmit";
  Rebuild(false);
}

// Digital gives TX0 to TX15 with bit i on pin i, analog a single TX. Enable must be added last,
// since the steps look for it at the end of the list.
void TTCPOutPort::Rebuild(bool digital) {
  ClearPins();
  if (digital)
    for (int i = 0; i < 16; ++i)
      AddPin("Transmit " + std::to_string(i), "TX" + std::to_string(i), 0, 5.0L, false);
  else AddPin("Transmit", "TX", 0, 5.0L, false);
  AddPin("Transmit Enable", "EN", 0, 5.0L, false);
  SetIsInput(false);
}

TTCPInPort::TTCPInPort() {
  Name = "Receive";
  Rebuild(false);
}

// Mirrors the transmit port: ShowReceived counts on the data pins starting at index 0, and the
// steps on Connected being last.
void TTCPInPort::Rebuild(bool digital) {
  ClearPins();
  if (digital)
    for (int i = 0; i < 16; ++i)
      AddPin("Receive " + std::to_string(i), "RX" + std::to_string(i), 0, 5.0L, false);
  else AddPin("Receive", "RX", 0, 5.0L, false);
  AddPin("Connected", "CN", 0, 5.0L, false);
  SetIsInput(true);
}

TTCP::TTCP() : TIOInterface(Row) {
  AddPort<TTCPOutPort>();
  AddPort<TTCPInPort>();
  BaseAddress = 3389;
}

void TTCP::SetSignal(int kind) {
  // Anything but 1 counts as analog, including the -1 of a combo box with no selection.
  kind = kind == 1 ? 1 : 0;
  // An unchanged kind keeps the existing pins instead of replacing them.
  if (kind == Signal) return;
  Signal = (uint8_t)kind;
  TransmitPort().Rebuild(Signal == 1);
  ReceivePort().Rebuild(Signal == 1);
  RebuildPinList();  // the dialog's pin list and counts follow at once
}

const TFieldTable<TTCP>& TTCP::Fields() {
  using F = TFieldOf<TTCP>;
  using T = TTCP;
  static const TFieldTable<T> table{
      {net::LinkTypeField<T>(), net::HostField<T>(), net::PortField<T>(),
       F::Integer("Channel", &T::Channel, [](T& d, int v) { d.Channel = (uint8_t)v; })
           .SpinRow("Kanal", 0, 255, 60)
           .RowSets<int>([](T& d, int v) { d.Channel = (uint8_t)std::clamp(v, 0, 255); }),
       // The channels came with the port records; the dialog moves them.
       F::Integer("Signal", &T::Signal, [](T& d, int v) { d.Signal = v == 1 ? 1 : 0; })
           .ComboRow("Signal", {"Analog", "Digital"}, 120)
           .RowSets<int>(&T::SetSignal),
       net::PortTextField<T>()}};
  return table;
}

void TTCP::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinEditorPorts();
  TPropSheet& sheet = KonfigSheet();
  // In these two modes the link type and the signal get no row, so the pin layout cannot change
  // from the dialog.
  bool fixed = RuntimeMode || StandaloneMode;
  // Type and signal move the pin list at once (Cancel restores the snapshot).
  if (!fixed)
    AddKonfigRow(Fields(), "LinkType").OnChange = [this](TProp& r) {
      LinkType = static_cast<TComboProp&>(r).ItemIndex() == 1 ? 1 : 0;
      UpdateDialog();
    };
  AddKonfigRow(Fields(), "PortText");
  hostRow_ = &AddKonfigRow(Fields(), "Host");
  sheet.AddCaptionProp(
      Translate("\xDC"
                "bertragung"));
  AddKonfigRow(Fields(), "Channel");
  if (!fixed)
    AddKonfigRow(Fields(), "Signal").OnChange = [this](TProp& r) {
      SetSignal(static_cast<TComboProp&>(r).ItemIndex());
      UpdateDialog();
    };
  UpdateDialog();
}

void TTCP::UpdateDialog() {
  // A server listens on a port and uses no host, so the row is active for a client alone.
  if (hostRow_) hostRow_->SetEnabled(LinkType == 0);
  SetPinEditorPorts();
}

void TTCP::setKonfigData() {
  TIOInterface::setKonfigData();
  // The row pointer serves the open dialog; cleared, it makes UpdateDialog skip the row.
  hostRow_ = nullptr;
}

const TDriverFields* TTCP::ClassFields() const { return DriverFields<TTCP>(); }

void TTCP::MoveLastSent() {
  Extended& last = TransmitPort().LastSent;
  // Shifts the remembered value by 5 so that an unchanged input counts as new: 0 becomes 5, and 3
  // becomes -2.
  last += last >= 2.5L ? -5.0L : 5.0L;
}

void TTCP::ConnectClient() {
  Client = &net::ValueClients().ClientFor(Port, Host);
  // Connecting runs on the I/O thread; "CN" rises once it is up.
  if (!Client->Connected()) Client->Connect(20000);
}

void TTCP::SimStart() {
  Server = nullptr;
  Client = nullptr;
  if (LinkType == 0) {
    MoveLastSent();
    // Makes the first enabled step on a connection send the value and also ask for the partner's.
    SendNow = true;
    ConnectClient();
  } else {
    Server = &net::ValueServers().ServerForPort(Port);
  }
  TIOInterface::SimStart();
}

void TTCP::SimStop() {
  TIOInterface::SimStop();
  if (LinkType == 0 && Client) {
    net::ValueClients().StopClient(*Client);
    if (Client->Connected()) Client->Disconnect();
  }
  // The device only points to pooled objects, so it forgets them and deletes nothing.
  Client = nullptr;
  Server = nullptr;
}

Extended TTCP::TransmitValue() {
  TTCPOutPort& out = TransmitPort();
  if (Signal == 0) return out.Pins[0]->GetValue();
  return DigitalPatternValue(out.GetPinBits16());
}

void TTCP::ShowReceived(double value) {
  TTCPInPort& in = ReceivePort();
  if (Signal == 0) {
    in.Pins[0]->SetValue((Extended)value);
    return;
  }
  Word bits = DigitalPatternOf(value);
  // A received 5.1 becomes pattern 5, which sets outputs 0 and 2 and clears the other fourteen.
  for (int i = 0; i < 16; ++i) in.Pins[(size_t)i]->SetBool(bits & (1 << i));
}

void TTCP::MachEsJetzt() {
  // The guard spans all value devices, so a step called while another device is in its Delay ends
  // here.
  if (!Running || TcpSendGuard || net::AnyBusy(*this)) return;
  if (LinkType == 0) ClientStep();
  else ServerStep();
}

void TTCP::ClientStep() {
  if (!Client || !Client->HasReader()) return;
  TTCPOutPort& out = TransmitPort();
  TTCPInPort& in = ReceivePort();
  bool connected = Client->Connected();
  if (connected) {
    // LastSent is updated only inside this branch. A value changed while Enable is low therefore
    // still differs when Enable rises, and is sent then.
    if (out.Pins.back()->GetValue() > 2.5L) {
      Extended value = TransmitValue();
      if (value != out.LastSent || SendNow) {
        // The middle field is 0 for a value and 1 for a request, as in the second Send below.
        Client->Send({value, 0, Channel});
        TcpSendGuard = true;
        out.Delay(0.1);
        TcpSendGuard = false;
      }
      if (SendNow) {
        // The answer comes in a later step; the program does not stand still waiting for it.
        Client->Send({0, 1, Channel});
        SendNow = false;
      }
      out.LastSent = value;
    }
    ShowReceived(Client->Value(Channel));
  } else {
    int minute = net::ClockMinute();
    // At most one attempt per clock minute, and none while an earlier one is still running.
    if (minute != AttemptMinute && !Client->Connecting()) {
      MoveLastSent();
      AttemptMinute = minute;
      SendNow = true;
      ConnectClient();
    }
  }
  in.Pins.back()->SetBool(connected);
}

void TTCP::ServerStep() {
  if (!Server) return;
  TTCPOutPort& out = TransmitPort();
  TTCPInPort& in = ReceivePort();
  std::string error = Server->ListenError();
  if (!error.empty()) ReportFault(error);
  ShowReceived(Server->Value(Channel));
  in.Pins.back()->SetBool(Server->ConnectionCount() > 0);
  if (out.Pins.back()->GetValue() > 2.5L) {
    Extended value = TransmitValue();
    int selected = Server->Selected();
    // TakeSelected is reached only when the pending request names this channel, so requests for
    // other channels are left for their own devices.
    bool requested = selected == Channel && Server->TakeSelected(Channel);
    // A request is answered even if the value is unchanged; a mere change is sent only while no
    // request is pending.
    if ((value != out.LastSent && selected < 0) || requested) {
      Server->SendToAll({value, 0, Channel});
      TcpSendGuard = true;
      out.Delay(0.1);
      TcpSendGuard = false;
    }
    out.LastSent = value;
  }
}
