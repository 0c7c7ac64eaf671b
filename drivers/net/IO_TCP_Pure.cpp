/*
 * Sends and receives texts over a plain TCP connection, driven by clock inputs. SimStart parses
 * the byte sequences and fetches the pooled client or server, and MachEsJetzt then runs ClientStep
 * or ServerStep. A falling receive clock raises Busy and arms a reception; a later step that finds
 * it no longer armed shows the text and lowers Busy. A falling send clock writes prefix, text and
 * suffix. Server devices sample that clock at intervals set by PureTcpSendStamp, which they share.
 * The dialog methods keep row pointers between getKonfigData and setKonfigData.
 */
#include "drivers/net/IO_TCP_Pure.h"

#include <algorithm>

#include "drivers/net/NetDevice.h"
#include "hardware/HardwareClock.h"
#include "services/Desktop.h"
#include "services/Helpers.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
// Counter reading of the last time a server-role device sampled its send clock (one clock for
// all of them).
int64_t PureTcpSendStamp = 0;
}  // namespace

// With a stamp of 0, the next server step samples as soon as the counter itself stands at 1 ms or
// more.
void TPureTCP::ResetSendClock() { PureTcpSendStamp = 0; }

const TDeviceClass TPureTCP::Row{
    .Name = "TPureTCP",
    .TypeName = {"$TCP", "$TCP", "$TCP"},
    .LibraryPage = "hardware.bib",
    .Prefix = "$TCP",
    .Label = {"$TCP", "$TCP", "$TCP"},
    .DeviceName = {"$TCP", "$TCP", "$TCP"},
    .HelpContext = 35990,
    .Create = &ConstructDevice<TPureTCP>,
    .LibraryOrder = 2,
};

TPureTCPOutPort::TPureTCPOutPort() {
  Name = "Transmit";
  AddPin("Transmit Data", "$TX", 0, 5.0L, false);
  AddPin("Send clock", "|SND", 0, 5.0L, false);
  AddPin("Receive clock", "|REC", 0, 5.0L, false);
  SetIsInput(false);
}

TPureTCPInPort::TPureTCPInPort() {
  Name = "Receive";
  AddPin("Receive Data", "$RX", 0, 5.0L, false);
  AddPin("Connected", "CN", 0, 5.0L, false);
  AddPin("Busy", "BSY", 0, 5.0L, false);
  SetIsInput(true);
}

TPureTCP::TPureTCP() : TPureTCP(Row) {}

// Takes the class row as a parameter so that a derived device gets the same ports under its own
// row.
TPureTCP::TPureTCP(const TDeviceClass& row) : TIOInterface(row) {
  AddPort<TPureTCPOutPort>();
  AddPort<TPureTCPInPort>();
  BaseAddress = 3389;
}

net::RxSettings TPureTCP::RxSettings() const {
  net::RxSettings s;
  // Any Mode other than 1 or 2 receives up to a terminator.
  s.Mode = Mode == 2   ? net::RxMode::ModbusFrame
           : Mode == 1 ? net::RxMode::Fixed
                       : net::RxMode::Terminator;
  // Filled by SimStart; before the first start it is empty.
  s.Terminator = TerminatorBytes;
  // The limit in Fields belongs to the dialog row, so the length is limited here too: 0 becomes 1.
  s.FrameLength = std::clamp(FrameLength, 1, net::kMaxFrameLength);
  return s;
}

int TPureTCP::RxTimeout() const { return Mode == 2 ? TimeoutMs : net::kReadTimeoutMs; }

const TFieldTable<TPureTCP>& TPureTCP::Fields() {
  using F = TFieldOf<TPureTCP>;
  using T = TPureTCP;
  static const TFieldTable<T> table{
      {net::LinkTypeField<T>(), net::HostField<T>(), net::PortField<T>(),
       F::Integer("Mode", &T::Mode).Clamp(0, 2),
       F::Integer("FrameLength", &T::FrameLength)
           .SpinRow("Fest", 1, net::kMaxFrameLength, 60)
           .Suffix(" (n Bytes)")
           .RowSets<int>(
               [](T& d, int n) { d.FrameLength = std::clamp(n, 1, net::kMaxFrameLength); }),
       F::String("TerminatorText", &T::TerminatorText).SyncRow("Trennzeichen"),
       F::String("PrefixText", &T::PrefixText).FrameRow("Rahmen", "SuffixText"),
       F::String("SuffixText", &T::SuffixText), F::Integer("TimeoutMs", &T::TimeoutMs),
       net::PortTextField<T>(),
       // The host row of the devices built on this one.
       F::DialogOnly("HostIP", &T::Host).TextRow("Host [IP]", 255, 120).Verbatim(),
       // The dialog offers the two text modes; a Modbus frame device has a dialog of its own.
       F::DialogOnly(
           "Synchronisation", [](const T& d) { return std::min<int>(d.Mode, 1); },
           [](T& d, int v) { d.Mode = (uint8_t)std::clamp(v, 0, 1); })
           .ComboRow(
               "Synchronisation",
               [] {
                 return std::vector<std::string>{Translate("Trennzeichen"),
                                                 Translate("Fest") + " (n Bytes)"};
               },
               120)
           .Verbatim()}};
  return table;
}

void TPureTCP::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinEditorPorts();
  TPropSheet& sheet = KonfigSheet();
  bool fixed = RuntimeMode || StandaloneMode;
  sheet.AddCaptionProp("TCP");
  if (!fixed)
    AddKonfigRow(Fields(), "LinkType").OnChange = [this](TProp& r) {
      // The pin editor follows the type at once (Cancel restores the snapshot).
      LinkType = static_cast<TComboProp&>(r).ItemIndex() == 1 ? 1 : 0;
      UpdateDialog();
    };
  hostRow_ = &AddKonfigRow(Fields(), "Host");
  AddKonfigRow(Fields(), "PortText");
  sheet.AddCaptionProp("RX");
  // Kept because UpdateDialog follows the selection shown in this row, which can differ from Mode
  // while the dialog is open.
  syncRow_ = &static_cast<TComboProp&>(AddKonfigRow(Fields(), "Synchronisation"));
  syncRow_->OnChange = [this](TProp&) { UpdateDialog(); };
  terminatorRow_ = &AddKonfigRow(Fields(), "TerminatorText");
  lengthRow_ = &AddKonfigRow(Fields(), "FrameLength");
  sheet.AddCaptionProp("TX");
  AddKonfigRow(Fields(), "PrefixText");
  sheet.AddCaptionProp(Translate("Optionen"));
  UpdateDialog();
}

void TPureTCP::UpdateDialog() {
  auto enable = [](TProp* row, bool on) {
    // UpdateDialog may run with no dialog rows, when these pointers are null.
    if (!row) return;
    row->SetEnabled(on);
    row->SetCaptionColor(on ? 0x000000 : 0x808080);
  };
  // No selection (-1) counts as 0, the terminator. Without the row Mode decides, and 2 is taken as
  // 1.
  int mode = syncRow_ ? std::max(0, syncRow_->ItemIndex()) : std::min<int>(Mode, 1);
  enable(hostRow_, LinkType == 0);
  enable(terminatorRow_, mode == 0);
  enable(lengthRow_, mode == 1);
  SetPinEditorPorts();
}

void TPureTCP::setKonfigData() {
  TIOInterface::setKonfigData();
  // From here on UpdateDialog finds no rows and leaves only the pin editor to set.
  hostRow_ = terminatorRow_ = lengthRow_ = nullptr;
  syncRow_ = nullptr;
}

void TPureTCP::RecordFields(TRecordFields& f) {
  TIOInterface::RecordFields(f);
  f.Fields(*this, Fields());
  // The class is named outright, not taken from the object, so a derived device passes TPureTCP
  // here as well.
  RecordClassFields(typeid(TPureTCP), f);
}

void TPureTCP::WriteIni(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteString(section, "ADDRESS", Host);
}

void TPureTCP::ReadIni(TIniFile& ini, const std::string& section) {
  Host = ini.ReadString(section, "ADDRESS", "0");
}

void TPureTCP::ConnectClient(int timeoutMs) {
  Client = &net::PureClients().ClientFor(Port, Host);
  if (!Client->Connected() && !Client->Connecting()) {
    Client->Connect(timeoutMs);
    // A client another device connected already keeps its settings.
    Client->Settings = RxSettings();
  }
}

void TPureTCP::ReconnectCheck(int timeoutMs) {
  int second = net::ClockSecond();
  // Steps repeat during such a second, but ConnectClient leaves a client alone that is already
  // connecting. With a limit of 10000 ms, an attempt begun at second 0 is over before second 30.
  if (second != 0 && second != 30) return;
  Reconnecting = true;
  AttemptMinute = net::ClockMinute();
  ConnectClient(timeoutMs);
}

void TPureTCP::SimStart() {
  // Parsing must come before the connection: RxSettings copies TerminatorBytes and would otherwise
  // pass on those of the previous run.
  PrefixBytes = ParseByteSequence(PrefixText);
  SuffixBytes = ParseByteSequence(SuffixText);
  // A zero byte ends the terminator: 13, 0, 10 leaves just 13, and a leading zero leaves it empty.
  TerminatorBytes = ParseByteSequence(TerminatorText);
  // Used as a zero-terminated text.
  if (size_t z = TerminatorBytes.find('\0'); z != std::string::npos) TerminatorBytes.resize(z);
  Client = nullptr;
  Server = nullptr;
  if (LinkType == 0) {
    Reconnecting = true;
    ConnectClient(20000);
  } else {
    Server = &net::PureServers().ServerForPort(Port);
    Server->Settings = RxSettings();
  }
  TIOInterface::SimStart();
}

void TPureTCP::SimStop() {
  if (Running && LinkType == 0 && Client) {
    Client->SetThread(false);
    // An attempt still under way is ended too, so it cannot complete after the stop.
    if (Client->Connected() || Client->Connecting()) Client->Disconnect();
  }
  TIOInterface::SimStop();
  Client = nullptr;
  Server = nullptr;
}

void TPureTCP::MachEsJetzt() {
  if (!Running || net::AnyBusy(*this)) return;
  if (LinkType == 0) ClientStep();
  else ServerStep();
}

namespace {
// Samples a clock channel against its last level; true on a falling edge.
bool FallingEdge(TPin& pin, uint8_t& last) {
  uint8_t level = pin.GetValue() > 2.5L ? 1 : 0;
  if (level == last) return false;
  // Both edges are remembered, but only the fall reports true: levels 0, 5, 5, 0 give true at the
  // last sample. A pulse that rises and falls between two samples goes unseen.
  last = level;
  return level == 0;
}
}  // namespace

void TPureTCP::ClientStep() {
  TPureTCPPort& out = TransmitPort();
  TPureTCPPort& in = ReceivePort();
  if (!Client) return;
  bool connected = Client->Connected();
  if (connected) {
    // Tested before the receive clock below, so a reception armed in this step keeps Busy high at
    // least until the next one.
    if (!Client->Armed()) {
      in.Pins[0]->Text = Client->Received();
      in.Pins[2]->SetBool(false);
    }
    // Sampled only while connected. A clock that was high when the connection broke and has fallen
    // since counts as an edge in the first connected step, and the text is sent then.
    if (FallingEdge(*out.Pins[1], out.LastSend))
      if (!Client->Write(PrefixBytes + out.Pins[0]->Text + SuffixBytes))
        ReportFault(Name + ": " +
                    ByLanguage("Verbindung verloren", "connection lost", "connexion perdue"));
    if (FallingEdge(*out.Pins[2], out.LastReceive)) {
      in.Pins[2]->SetBool(true);
      Client->Arm(RxTimeout());
    }
  } else {
    // The clock inputs are not sampled on this path, and the received text stays on the output.
    ReconnectCheck(10000);
  }
  in.Pins[1]->SetBool(connected);
}

void TPureTCP::ServerStep() {
  TPureTCPPort& out = TransmitPort();
  TPureTCPPort& in = ReceivePort();
  if (!Server) return;
  std::string error = Server->ListenError();
  // The step carries on after the report, so the outputs still follow the server's state.
  if (!error.empty()) ReportFault(error);
  if (!Server->Armed()) {
    in.Pins[0]->Text = Server->LastText();
    in.Pins[2]->SetBool(false);
  }
  in.Pins[1]->SetBool(Server->ConnectionCount() > 0);
  if (FallingEdge(*out.Pins[2], out.LastReceive)) {
    in.Pins[2]->SetBool(true);
    // Devices on the same port share the server, so each puts in its own settings just before
    // arming.
    Server->Settings = RxSettings();
    Server->Arm();
  }
  int64_t now = hwclock::Counter();
  int64_t freq = hwclock::Frequency();
  // True once 1 ms has passed: at a frequency of 1000000, that is 1000 counts. A frequency of 0
  // samples in every step.
  if (freq == 0 || (now - PureTcpSendStamp) * 1000 >= freq) {
    PureTcpSendStamp = now;
    // A device whose step falls within the same millisecond as another's sample does not reach
    // this line. Its LastSend stays as it was, so a clock that remains low is still recognised at
    // its next sample.
    if (FallingEdge(*out.Pins[1], out.LastSend))
      Server->WriteToAll(PrefixBytes + out.Pins[0]->Text + SuffixBytes);
  }
}
