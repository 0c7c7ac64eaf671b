/*
 * Sends a block's changed text to a control of a remote application and shows the texts that come
 * back for it. SimStart fetches the pooled client and enters the device in RunningLinks. In
 * MachEsJetzt, the device that first finds a reception finished reads it, arms the next one and
 * passes the line to the devices in that list through Dispatch. LastReceived and the output pin
 * can therefore change during another device's step. Connect also starts a pause in which lines
 * are received but nothing is sent.
 */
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
  static const std::vector<std::string> kinds{"flButton",     "flCheckBox",      "flComboBox",
                                              "flLabel",      "flNumericUpDown", "flPanel",
                                              "flPictureBox", "flTextBox",       "flTrackBar"};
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
}

std::string TflTCP::Key() const {
  const auto& kinds = RemoteControlKinds();
  // Kind 2 with Number 3 gives "flComboBox3". A Kind outside the list falls back to the first
  // entry, so the key is never empty.
  std::string kind = Kind >= 0 && (size_t)Kind < kinds.size() ? kinds[(size_t)Kind] : kinds[0];
  return kind + std::to_string(Number);
}

const TFieldTable<TflTCP>& TflTCP::Fields() {
  using F = TFieldOf<TflTCP>;
  using T = TflTCP;
  static const TFieldTable<T> table =
      TFieldTable<T>{
          F::String("Host", &T::Host).TextRow("Host", 255, 120).Verbatim(),
          F::Integer("Port", &T::Port, [](T& d, int v) { d.Port = (Word)v; }),
          // "Nummer" is no key of the translation table: the caption names itself.
          F::Integer("Number", &T::Number).SpinRow("Nummer", 1, 1000, 60).CaptionFrom([] {
            return std::string(ByLanguage("Nummer", "Number", "Num\xE9ro"));
          }),
          F::Integer("Kind", &T::Kind),
          net::PortTextField<T>(),
          // The list shows a stored kind beyond it as its last entry.
          F::DialogOnly(
              "ControlKind",
              [](const T& d) {
                return std::clamp(d.Kind, 0, (int)RemoteControlKinds().size() - 1);
              },
              [](T& d, int v) { d.Kind = v; })
              .ComboRow("Typ", &RemoteControlKinds, 120),
      }
          .Shown({.Rows = {VerbatimSection("TCP"), "PortText", "Host", VerbatimSection("flControl"),
                           "ControlKind", "Number", Section("Optionen")}});
  return table;
}

const TDriverFields* TflTCP::ClassFields() const { return DriverFields<TflTCP>(); }

void TflTCP::Connect() {
  // Set even when the shared client is already up, so sending pauses after each call.
  Connecting = true;
  ConnectTick = hwclock::TickCount();
  Client = &net::PureClients().ClientFor(Port, Host);
  if (Client->Connected() || Client->Connecting()) return;
  net::RxSettings s;
  s.Mode = net::RxMode::Terminator;
  s.Terminator = "\r";
  Client->Settings = s;
  Client->Connect(20000);
}

void TflTCP::SimStart() {
  // With LastSent empty, a text already on the input is sent once in the new run, while an empty
  // input sends nothing.
  LastReceived.clear();
  LastSent.clear();
  Connect();
  RunningLinks().push_back(this);
  TIOInterface::SimStart();
}

void TflTCP::SimStop() {
  // Emptied first, so that no received line is passed to a device that has stopped.
  RunningLinks().clear();
  if (Running && Client) {
    Client->SetThread(false);
    // The client is shared: once one device has disconnected it, the others find it unconnected
    // and send no second "Disconnect".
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
  // A line shorter than the key compares unequal, so an empty line leaves the output as it is.
  if (LastReceived.compare(0, key.size(), key) != 0) return;
  size_t semi = LastReceived.find(';');
  if (semi == std::string::npos) return;
  // For the key "flLabel3", the line "flLabel3;On" has its semicolon at 8 and yields "On". Nothing
  // after the semicolon yields an empty text.
  ReceivePort().Pins[0]->Text = LastReceived.substr(semi + 1, kMaxReceivedText);
}

void TflTCP::ReconnectCheck() {
  // True through the whole of seconds 0, 10, 20 and so on. Repeated calls within one start no
  // second attempt, because Connect returns early for a client that is connecting.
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
    // Reception above goes on during these 2000 ticks; just the sending below waits.
    if (hwclock::TickCount() - ConnectTick > 2000) Connecting = false;
    return;
  }
  const std::string& text = TransmitPort().Pins[0]->Text;
  if (text == LastSent) return;
  LastSent = text;
  // Kind 0, Number 2 and the text "On" go out as "flButton2;On" with CR LF.
  if (!Client->Write(Key() + ";" + text + "\r\n")) {
    ReconnectCheck();
    return;
  }
  TransmitPort().Delay(0.1);
}
