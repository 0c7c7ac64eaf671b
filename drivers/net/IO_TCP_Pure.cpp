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

int64_t PureTcpSendStamp = 0;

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

TPureTCP::TPureTCP(const TDeviceClass& row) : TIOInterface(row) {
  AddPort<TPureTCPOutPort>();
  AddPort<TPureTCPInPort>();
  BaseAddress = 3389;
  HelpContext = 35990;
  PropagateBaseAddress();
  RebuildPinList();
}

net::RxSettings TPureTCP::RxSettings() const {
  net::RxSettings s;
  s.Mode = Mode == 2 ? net::RxMode::ModbusFrame : Mode == 1 ? net::RxMode::Fixed : net::RxMode::Terminator;
  s.Terminator = TerminatorBytes;
  s.FrameLength = std::clamp(FrameLength, 1, net::kMaxFrameLength);
  return s;
}

int TPureTCP::RxTimeout() const { return Mode == 2 ? TimeoutMs : net::kReadTimeoutMs; }

void TPureTCP::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinEditorPorts();
  TPropSheet& sheet = KonfigSheet();
  bool fixed = RuntimeMode || StandaloneMode;
  dlgType_ = LinkType;
  dlgMode_ = std::min<int>(Mode, 1);
  dlgPort_ = std::to_string(Port);
  sheet.AddCaptionProp("TCP");
  if (!fixed) {
    auto& type = sheet.AddComboProp(Translate("Typ"), dlgType_, {"Client", "Server"}, 120);
    type.OnChange = [this](TProp& r) {
      dlgType_ = std::max(0, static_cast<TComboProp&>(r).ItemIndex());
      UpdateDialog();
    };
  }
  hostRow_ = &sheet.AddEditProp("Host", Host, 255, 120);
  sheet.AddEditProp("Port [TCP]", dlgPort_, 6, 60);
  sheet.AddCaptionProp("RX");
  auto& sync = sheet.AddComboProp("Synchronisation", dlgMode_,
                                  {Translate("Trennzeichen"), Translate("Fest") + " (n Bytes)"}, 120);
  sync.OnChange = [this](TProp& r) {
    dlgMode_ = std::max(0, static_cast<TComboProp&>(r).ItemIndex());
    UpdateDialog();
  };
  terminatorRow_ = &sheet.AddSyncProp(Translate("Trennzeichen"), TerminatorText);
  lengthRow_ = &sheet.AddSpinProp(Translate("Fest") + " (n Bytes)", FrameLength, 1, net::kMaxFrameLength, 60);
  sheet.AddCaptionProp("TX");
  sheet.AddFrameProp(Translate("Rahmen"), PrefixText, SuffixText);
  sheet.AddCaptionProp(Translate("Optionen"));
  UpdateDialog();
}

void TPureTCP::UpdateDialog() {
  if (!(RuntimeMode || StandaloneMode)) LinkType = (uint8_t)dlgType_;
  auto enable = [](TProp* row, bool on) {
    if (!row) return;
    row->SetEnabled(on);
    row->SetCaptionColor(on ? 0x000000 : 0x808080);
  };
  enable(hostRow_, LinkType == 0);
  enable(terminatorRow_, dlgMode_ == 0);
  enable(lengthRow_, dlgMode_ == 1);
  SetPinEditorPorts();
}

void TPureTCP::TakeDialogPort() {
  Word port = Port;
  if (net::ParsePortText(dlgPort_, port))
    Port = port;
  else
    ShowUserError(net::BadPortText(dlgPort_));
}

void TPureTCP::setKonfigData() {
  TIOInterface::setKonfigData();
  if (!(RuntimeMode || StandaloneMode)) LinkType = (uint8_t)dlgType_;
  TakeDialogPort();
  Mode = (uint8_t)std::clamp(dlgMode_, 0, 1);
  FrameLength = std::clamp(FrameLength, 1, net::kMaxFrameLength);
  hostRow_ = terminatorRow_ = lengthRow_ = nullptr;
  PropagateBaseAddress();
}

void TPureTCP::RecordFields(TRecordFields& f) {
  TIOInterface::RecordFields(f);
  int32_t link = LinkType, port = Port, mode = Mode;
  f.Integer("LinkType", link);
  f.String("Host", Host);
  f.Integer("Port", port);
  f.Integer("Mode", mode);
  f.Integer("FrameLength", FrameLength);
  f.String("TerminatorText", TerminatorText);
  f.String("PrefixText", PrefixText);
  f.String("SuffixText", SuffixText);
  f.Integer("TimeoutMs", TimeoutMs);
  if (f.Reading()) {
    LinkType = link == 1 ? 1 : 0;
    Port = (Word)port;
    Mode = (uint8_t)std::clamp(mode, 0, 2);
    RebuildPinList();
  }
}

void TPureTCP::WriteIni(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteString(section, "ADDRESS", Host);
}

void TPureTCP::ReadIni(TIniFile& ini, const std::string& section) { Host = ini.ReadString(section, "ADDRESS", "0"); }

void TPureTCP::ConnectClient(int timeoutMs) {
  Client = &net::PureClients.ClientFor(Port, Host);
  if (!Client->Connected() && !Client->Connecting()) {
    Client->Connect(timeoutMs);
    // A client another device connected already keeps its settings.
    Client->Settings = RxSettings();
  }
}

void TPureTCP::ReconnectCheck(int timeoutMs) {
  int second = net::ClockSecond();
  if (second != 0 && second != 30) return;
  Reconnecting = true;
  AttemptMinute = net::ClockMinute();
  ConnectClient(timeoutMs);
}

void TPureTCP::SimStart() {
  PrefixBytes = ParseByteSequence(PrefixText);
  SuffixBytes = ParseByteSequence(SuffixText);
  TerminatorBytes = ParseByteSequence(TerminatorText);
  // Used as a zero-terminated text.
  if (size_t z = TerminatorBytes.find('\0'); z != std::string::npos) TerminatorBytes.resize(z);
  Client = nullptr;
  Server = nullptr;
  if (LinkType == 0) {
    Reconnecting = true;
    ConnectClient(20000);
  } else {
    Server = &net::PureServers.ServerForPort(Port);
    Server->Settings = RxSettings();
  }
  TIOInterface::SimStart();
}

void TPureTCP::SimStop() {
  if (Running && LinkType == 0 && Client) {
    Client->SetThread(false);
    if (Client->Connected() || Client->Connecting()) Client->Disconnect();
  }
  TIOInterface::SimStop();
  Client = nullptr;
  Server = nullptr;
}

void TPureTCP::MachEsJetzt() {
  if (!Running || net::AnyBusy(*this)) return;
  if (LinkType == 0)
    ClientStep();
  else
    ServerStep();
}

namespace {
// Samples a clock channel against its last level; true on a falling edge.
bool FallingEdge(TPin& pin, uint8_t& last) {
  uint8_t level = pin.GetValue() > 2.5L ? 1 : 0;
  if (level == last) return false;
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
    if (!Client->Armed()) {
      in.Pins[0]->Text = Client->Received();
      in.Pins[2]->SetBool(false);
    }
    if (FallingEdge(*out.Pins[1], out.LastSend))
      if (!Client->Write(PrefixBytes + out.Pins[0]->Text + SuffixBytes))
        ReportFault(Name + ": " + ByLanguage("Verbindung verloren", "connection lost", "connexion perdue"));
    if (FallingEdge(*out.Pins[2], out.LastReceive)) {
      in.Pins[2]->SetBool(true);
      Client->Arm(RxTimeout());
    }
  } else {
    ReconnectCheck(10000);
  }
  in.Pins[1]->SetBool(connected);
}

void TPureTCP::ServerStep() {
  TPureTCPPort& out = TransmitPort();
  TPureTCPPort& in = ReceivePort();
  if (!Server) return;
  std::string error = Server->ListenError();
  if (!error.empty()) ReportFault(error);
  if (!Server->Armed()) {
    in.Pins[0]->Text = Server->LastText();
    in.Pins[2]->SetBool(false);
  }
  in.Pins[1]->SetBool(Server->ConnectionCount() > 0);
  if (FallingEdge(*out.Pins[2], out.LastReceive)) {
    in.Pins[2]->SetBool(true);
    Server->Settings = RxSettings();
    Server->Arm();
  }
  int64_t now = hwclock::Counter();
  int64_t freq = hwclock::Frequency();
  if (freq == 0 || (now - PureTcpSendStamp) * 1000 >= freq) {
    PureTcpSendStamp = now;
    if (FallingEdge(*out.Pins[1], out.LastSend)) Server->WriteToAll(PrefixBytes + out.Pins[0]->Text + SuffixBytes);
  }
}
