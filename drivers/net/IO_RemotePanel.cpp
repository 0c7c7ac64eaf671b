#include "drivers/net/IO_RemotePanel.h"

#include <algorithm>

#include "drivers/net/NetDevice.h"
#include "hardware/HardwareClock.h"
#include "services/Desktop.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

const TDeviceClass TflTCP::Row{
    .Name = "TflTCP",
    .TypeName = {"flTCP", "flTCP", "flTCP"},
    .LibraryPage = "hardware.bib",
    .Prefix = "flTCP",
    .Label = {"flTCP", "flTCP", "flTCP"},
    .DeviceName = {"flTCP", "flTCP", "flTCP"},
    .HelpContext = 35990,
    .Create = &ConstructDevice<TflTCP>,
    .LibraryOrder = 3,
};

const std::vector<std::string>& RemoteControlKinds() {
  static const std::vector<std::string> kinds{"flButton",        "flCheckBox", "flComboBox",
                                              "flLabel",         "flNumericUpDown", "flPanel",
                                              "flPictureBox",    "flTextBox",  "flTrackBar"};
  return kinds;
}

std::vector<TflTCP*>& RunningLinks() {
  static std::vector<TflTCP*> links;
  return links;
}

namespace {
constexpr size_t kMaxReceivedText = 1000;
}

TflTCP::TflTCP() : TIOInterface(Row) {
  auto& tx = AddPort<TIOPort>();
  tx.Name = "Transmit";
  tx.AddPin("Transmit Data", "$TX", 0, 5.0L, false);
  tx.SetIsInput(false);
  auto& rx = AddPort<TIOPort>();
  rx.Name = "Receive";
  rx.AddPin("Receive Data", "$RX", 0, 5.0L, false);
  rx.SetIsInput(true);
  OutputCount = 1;
  PropagateBaseAddress();
  HelpContext = 35990;
  RebuildPinList();
}

std::string TflTCP::Key() const {
  const auto& kinds = RemoteControlKinds();
  std::string kind = Kind >= 0 && (size_t)Kind < kinds.size() ? kinds[(size_t)Kind] : kinds[0];
  return kind + std::to_string(Number);
}

void TflTCP::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinEditorPorts();
  TPropSheet& sheet = KonfigSheet();
  dlgPort_ = std::to_string(Port);
  sheet.AddCaptionProp("TCP");
  sheet.AddEditProp("Port [TCP]", dlgPort_, 6, 60);
  sheet.AddEditProp("Host", Host, 255, 120);
  sheet.AddCaptionProp("flControl");
  Kind = std::clamp(Kind, 0, (int)RemoteControlKinds().size() - 1);
  sheet.AddComboProp(Translate("Typ"), Kind, RemoteControlKinds(), 120);
  sheet.AddSpinProp(Translate("Nummer"), Number, 1, 1000, 60);
  sheet.AddCaptionProp(Translate("Optionen"));
}

void TflTCP::setKonfigData() {
  TIOInterface::setKonfigData();
  Word port = Port;
  if (net::ParsePortText(dlgPort_, port))
    Port = port;
  else
    ShowUserError(net::BadPortText(dlgPort_));
  PropagateBaseAddress();
}

void TflTCP::RecordFields(TRecordFields& f) {
  TIOInterface::RecordFields(f);
  int32_t port = Port;
  f.String("Host", Host);
  f.Integer("Port", port);
  f.Integer("Number", Number);
  f.Integer("Kind", Kind);
  if (f.Reading()) Port = (Word)port;
}

void TflTCP::Connect() {
  Connecting = true;
  ConnectTick = hwclock::TickCount();
  Client = &net::PureClients.ClientFor(Port, Host);
  if (Client->Connected() || Client->Connecting()) return;
  net::RxSettings s;
  s.Mode = net::RxMode::Terminator;
  s.Terminator = "\r";
  Client->Settings = s;
  Client->Connect(20000);
}

void TflTCP::SimStart() {
  LastReceived.clear();
  LastSent.clear();
  Connect();
  RunningLinks().push_back(this);
  TIOInterface::SimStart();
}

void TflTCP::SimStop() {
  RunningLinks().clear();
  if (Running && Client) {
    Client->SetThread(false);
    if (Client->Connected()) {
      Client->Write("Disconnect\r\n");
      Client->Disconnect();
    }
  }
  TIOInterface::SimStop();
  Client = nullptr;
}

void TflTCP::Dispatch() {
  std::string key = Key();
  if (LastReceived.compare(0, key.size(), key) != 0) return;
  size_t semi = LastReceived.find(';');
  if (semi == std::string::npos) return;
  ReceivePort().Pins[0]->Text = LastReceived.substr(semi + 1, kMaxReceivedText);
}

void TflTCP::ReconnectCheck() {
  if (net::ClockSecond() % 10 == 0) Connect();
}

void TflTCP::MachEsJetzt() {
  if (!Running || net::AnyBusy(*this) || !Client) return;
  if (!Client->Connected()) {
    if (!Client->Connecting()) ReconnectCheck();
    return;
  }
  if (Client->HasThread() && !Client->Armed()) {
    std::string line = Client->Received();
    // An application that ends its lines with CR LF leaves the LF at the front of the next.
    std::erase_if(line, [](char c) { return c == '\r' || c == '\n'; });
    // The next reception is armed before the line goes round, so no line is missed.
    Client->Arm(net::kReadTimeoutMs);
    for (TflTCP* d : RunningLinks()) {
      d->LastReceived = line;
      d->Dispatch();
    }
  }
  if (Connecting) {
    if (hwclock::TickCount() - ConnectTick > 2000) Connecting = false;
    return;
  }
  const std::string& text = TransmitPort().Pins[0]->Text;
  if (text == LastSent) return;
  LastSent = text;
  if (!Client->Write(Key() + ";" + text + "\r\n")) {
    ReconnectCheck();
    return;
  }
  TransmitPort().Delay(0.1);
}
