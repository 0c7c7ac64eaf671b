/*
 * Exchanges item values between an OPC DA2 server and the device's pins at a set rate during a
 * run. When an exchange is due, MachEsJetzt has Exchange build a list of calls, which RunCalls
 * performs at once or hands to a worker thread if the server may block. A later step collects the
 * outcome, and TakeCalls puts read values on the pins. At most one exchange is outstanding, marked
 * by pending_. The worker uses the server and its group, so it must end before either is released.
 * Configuration also connects briefly, to learn the item types.
 */
#include "comm/opc/io_OPC_DA2_Client.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/TimeSource.h"
#include "services/Desktop.h"
#include "services/Formats.h"
#include "services/Helpers.h"
#include "services/Props.h"
#include "services/RecordFields.h"

namespace {
// Cut to 32 bits, so the count can wrap to 0; MachEsJetzt allows for that.
uint32_t Tick() { return (uint32_t)timing::Time().TickCount(); }
}  // namespace

// The run's calling thread: one exchange at a time, handed over and taken back under the lock.
// It touches nothing but the server and the calls it was given.
struct TOPC_DA2_Client::Calls {
  explicit Calls(opc::Server& server, uint32_t group) : server_(server), group_(group) {
    // Started in the body, when the mutex, condition and flags that Run uses are already built.
    thread_ = std::thread([this] { Run(); });
  }
  // The join waits for server calls already under way, so destruction can take as long as they do.
  // An exchange queued but not begun is dropped, because Run tests stop_ first.
  ~Calls() {
    {
      std::lock_guard<std::mutex> l(m_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  // The previous outcome must have been taken before this call, since calls_ is overwritten;
  // pending_ in the device keeps that order.
  void Hand(std::vector<Call> calls) {
    {
      std::lock_guard<std::mutex> l(m_);
      calls_ = std::move(calls);
      queued_ = true;
      done_ = false;
    }
    wake_.notify_one();
  }
  // The outcome of the exchange handed over, once it is done.
  bool Take(std::vector<Call>& out) {
    std::lock_guard<std::mutex> l(m_);
    // Returns at once when the outcome is not ready, so a step never waits for the server here.
    if (!done_) return false;
    done_ = false;
    out = std::move(calls_);
    return true;
  }

private:
  void Run() {
    std::unique_lock<std::mutex> l(m_);
    for (;;) {
      wake_.wait(l, [this] { return stop_ || queued_; });
      if (stop_) return;
      queued_ = false;
      std::vector<Call> calls = std::move(calls_);
      // The server calls run without the lock; otherwise Take would block the caller for as long
      // as a slow server needs.
      l.unlock();
      for (Call& c : calls)
        c.Result = c.Write ? server_.Write(group_, c.Handle, c.Text)
                           : server_.Read(group_, c.Handle, c.Text, c.Quality);
      l.lock();
      calls_ = std::move(calls);
      done_ = true;
    }
  }
  opc::Server& server_;
  uint32_t group_;
  std::mutex m_;
  std::condition_variable wake_;
  std::vector<Call> calls_;
  bool queued_ = false, done_ = false, stop_ = false;
  std::thread thread_;
};

// ---- the port ----

void TOPC_DA2_Client_Port::SetItemCount(int n, bool read) {
  ClearPins();
  if (read) {
    SetIsInput(true);
    for (int i = 0; i < n; ++i)
      AddPin("Read Item " + std::to_string(i), "$R" + std::to_string(i), 0, 5, false);
    SetIsInput(true);
  } else {
    for (int i = 0; i < n; ++i)
      AddPin("Write Item " + std::to_string(i), "W" + std::to_string(i), 0, 5, false);
    // The enable pin has to stay last: Exchange finds it with pins.back() and pairs item i with
    // pin i. Two items give W0, W1, EN.
    AddPin("Write Enable", "EN", 0, 5, false);
    SetIsInput(false);
  }
}

// ---- the devices ----

const TDeviceClass TOPC_DA2_ReadClient::Row{
    .Name = "TOPC_DA2_ReadClient",
    .TypeName = {"OPC DA V2 Client\r(READ)"},
    .LibraryPage = "OPC.bib",
    .Prefix = "OPCR-",
    .Label = {"OPC"},
    .DeviceName = {"OPC Data Access V2 Client (Read)"},
    .HelpContext = 36006,
    .Create = &ConstructDevice<TOPC_DA2_ReadClient>,
};

const TDeviceClass TOPC_DA2_WriteClient::Row{
    .Name = "TOPC_DA2_WriteClient",
    .TypeName = {"OPC DA V2 Client\r(WRITE)"},
    .LibraryPage = "OPC.bib",
    .Prefix = "OPCW-",
    .Label = {"OPC"},
    .DeviceName = {"OPC Data Access V2 Client (Write)"},
    .HelpContext = 36006,
    .Create = &ConstructDevice<TOPC_DA2_WriteClient>,
};

TOPC_DA2_Client::TOPC_DA2_Client(const TDeviceClass& row) : TIOInterface(row) {
  Name = row.DeviceName.Get();
}

TOPC_DA2_ReadClient::TOPC_DA2_ReadClient() : TOPC_DA2_Client(Row) {
  Port = &AddPort<TOPC_DA2_Client_Port>();
  Port->Name = "Read items";
  Port->SetItemCount(0, true);
}

TOPC_DA2_WriteClient::TOPC_DA2_WriteClient() : TOPC_DA2_Client(Row) {
  Port = &AddPort<TOPC_DA2_Client_Port>();
  Port->Name = "Write items";
  Port->SetItemCount(0, false);
}

// ---- run ----

TOPC_DA2_Client::~TOPC_DA2_Client() { calls_.reset(); }

void TOPC_DA2_Client::ReleaseServer() {
  // The worker holds a reference to the server, so it ends first, then the group goes, then the
  // server. The flags make a second call harmless.
  calls_.reset();
  pending_ = false;
  if (Server && HasGroup) Server->RemoveGroup(GroupHandle);
  HasGroup = false;
  GroupHandle = 0;
  Server.reset();
}

bool TOPC_DA2_Client::Connect(std::string& error) {
  calls_.reset();
  pending_ = false;
  // An open server is reused and only its group is replaced, so item handles are fetched anew
  // below.
  if (Server && HasGroup) {
    Server->RemoveGroup(GroupHandle);
    HasGroup = false;
  }
  if (!Server) Server = opc::Current().Connect(Host, ServerProgID, error);
  if (!Server) return false;
  HasGroup = Server->AddGroup("ZavaZode", true, UpdateRate, GroupHandle) == opc::kOk;
  for (TItemData& item : Items) {
    // An item the server refuses keeps handle 0. The result of Connect tells only whether the
    // server was reached, not whether each item was accepted.
    item.ServerHandle = 0;
    uint16_t type = 0;
    uint32_t handle = 0;
    if (Server->AddItem(GroupHandle, item.Name, type, handle) == opc::kOk) {
      item.CanonicalType = type;
      item.ServerHandle = handle;
    }
  }
  return true;
}

void TOPC_DA2_Client::SimStart() {
  if (Running) return;
  std::string error;
  bool connected = Connect(error);
  TIOInterface::SimStart();
  // The server is out of reach: said once on the status line, the device delivers nothing.
  if (!connected) ReportFault(ServerProgID + ": " + error);
  // Counting starts here, so the first exchange comes one full UpdateRate after the start.
  LastTick = Tick();
}

void TOPC_DA2_Client::SimStop() {
  if (!Running) return;
  TIOInterface::SimStop();
  ReleaseServer();
}

void TOPC_DA2_Client::MachEsJetzt() {
  if (!Running) return;
  if (pending_) {
    // The pins keep their values until the exchange comes back.
    std::vector<Call> calls;
    // No new exchange begins while one is out, even if several periods pass. Once it is back, the
    // same step may start the next.
    if (!calls_ || !calls_->Take(calls)) return;
    pending_ = false;
    TakeCalls(calls);
  }
  uint32_t now = Tick();
  // Without this, a last tick near the top of the range would hold exchanges back for almost a
  // whole wrap. From 4294967290 to 5, the period restarts at 5.
  if (now < LastTick) LastTick = now;  // the counter wrapped
  // The sum needs 64 bits: 4294967000 + 500 would wrap to 204 in 32 bits and look due at once.
  if ((int64_t)now < (int64_t)LastTick + UpdateRate) return;
  LastTick = now;
  Exchange();
}

void TOPC_DA2_Client::RunCalls(std::vector<Call>& calls) {
  if (calls.empty()) return;
  if (!Server->MayBlock()) {
    for (Call& c : calls)
      c.Result = c.Write ? Server->Write(GroupHandle, c.Handle, c.Text)
                         : Server->Read(GroupHandle, c.Handle, c.Text, c.Quality);
    TakeCalls(calls);
    return;
  }
  // The worker is created at the first exchange that may block and kept for later ones. It copies
  // the group handle, which is why Connect discards it before making a new group.
  if (!calls_) calls_ = std::make_unique<Calls>(*Server, GroupHandle);
  calls_->Hand(std::move(calls));
  pending_ = true;
}

void TOPC_DA2_Client::TakeCalls(std::vector<Call>& calls) {
  // Only reads have something to show. Their calls line up with items and pins by index because
  // Exchange adds one for every pair; the write list skips unchanged items and would not line up.
  if (!IsReader() || !Port) return;
  std::vector<std::unique_ptr<TPin>>& pins = Port->Pins;
  for (size_t i = 0; i < calls.size() && i < Items.size() && i < pins.size(); ++i) {
    TItemData& item = Items[i];
    // A read that fails leaves the previous text (the call was given a copy of it).
    item.ValueText = calls[i].Text;
    item.Quality = calls[i].Quality;
    pins[i]->SetValue(TextToFloat(item.ValueText));
    pins[i]->Text = item.ValueText;
  }
}

void TOPC_DA2_Client::Exchange() {
  if (!Server || !Port) return;
  std::vector<std::unique_ptr<TPin>>& pins = Port->Pins;
  std::vector<Call> calls;
  if (IsReader()) {
    for (size_t i = 0; i < Items.size() && i < pins.size(); ++i)
      calls.push_back({Items[i].ServerHandle, false, Items[i].ValueText, Items[i].Quality});
    RunCalls(calls);
    return;
  }
  if (pins.empty()) return;
  TPin& enable = *pins.back();
  bool en = enable.GetBool();
  bool changed = en != (enable.LastState != 0);
  // Stored before the return below, so switching off is remembered and the next switching on
  // counts as a change.
  if (changed) enable.LastState = en ? 1 : 0;
  if (!en) return;
  // The bound i + 1 leaves out the enable pin. Past the return above, changed means writing was
  // just enabled, so every item is sent once; afterwards only pins that differ from their last
  // sent value are. With three items, enabling sends three calls, and then altering one pin sends
  // one.
  for (size_t i = 0; i < Items.size() && i + 1 < pins.size(); ++i) {
    TItemData& item = Items[i];
    TPin& pin = *pins[i];
    // String items are compared and sent as the pin's text, the others as its number.
    if (item.CanonicalType == opc::kVtString) {
      if (pin.Text != pin.LastText || changed) {
        item.ValueText = pin.Text;
        calls.push_back({item.ServerHandle, true, item.ValueText});
        pin.LastText = pin.Text;
      }
    } else if (changed || pin.GetValue() != pin.LastValue) {
      item.ValueText = ValueToText(pin.GetValue());
      calls.push_back({item.ServerHandle, true, item.ValueText});
      pin.LastValue = pin.GetValue();
    }
  }
  RunCalls(calls);
}

// ---- configuration ----

void TOPC_DA2_Client::getKonfigData() {
  TIOInterface::getKonfigData();
  Dialog = std::make_unique<TOPCclientDlg>();
  for (const TItemData& item : Items) Dialog->UsedItems.push_back(item.Name);
  Dialog->HostEdit = Host;
  Dialog->ServerText = ServerProgID;
  Dialog->UpdateRate = UpdateRate;
  if (KonfigDialog) KonfigDialog->SetPinButtonVisible(false);
}

int TOPC_DA2_Client::ShowKonfigDialog() {
  int result = mrCancel;
  if (Dialog) {
    Dialog->FormShow();
    result = Desktop().RunDialog(*Dialog, (int)mrCancel);
  }
  // On mrOk the dialog stays alive, because setKonfigData reads its fields; any other result drops
  // it and restores the settings.
  if (result != mrOk) {
    Dialog.reset();
    RestoreKonfig();
  }
  return result;
}

void TOPC_DA2_Client::setKonfigData() {
  TIOInterface::setKonfigData();
  if (!Dialog) return;
  if (KonfigDialog) KonfigDialog->SetCaption(Name);
  // Compared before ServerProgID is overwritten below, as afterwards the two would always be
  // equal.
  if (Dialog->ServerText != ServerProgID) ReleaseServer();
  Host = Dialog->HostEdit;
  ServerProgID = Dialog->ServerText;
  Name = ServerProgID;
  UpdateRate = Dialog->UpdateRate;
  Items.clear();
  for (const std::string& id : Dialog->UsedItems) Items.push_back(TItemData{id});
  // This rebuilds the pins with default names, so it must come before the loop that renames them.
  Port->SetItemCount((int)Items.size(), IsReader());
  // Connecting learns each item's type (which makes string inputs of a write client's string
  // items); a server out of reach is said, and the items keep their names.
  std::string error;
  if (!Connect(error)) ShowDeviceMessage("OPC", error);
  for (size_t i = 0; i < Items.size() && i < Port->Pins.size(); ++i) {
    TPin& pin = *Port->Pins[i];
    pin.Name = Items[i].Name;
    // A string item on W0 thus becomes $W0. The type is known only after Connect, and the loop
    // ends before the enable pin, which keeps its name.
    if (!IsReader() && Items[i].CanonicalType == opc::kVtString)
      pin.ShortName = "$" + pin.ShortName;
  }
  // The connection was needed only for the types; SimStart opens its own.
  ReleaseServer();
  Dialog.reset();
}

// ---- record ----

void TOPC_DA2_Client::RecordFields(TRecordFields& f) {
  TIOInterface::RecordFields(f);
  f.String("Host", Host);
  f.String("ServerProgID", ServerProgID);
  f.Integer("UpdateRate", UpdateRate);
  int n = (int)Items.size();
  f.Integer("ItemCount", n, TRange::Check(0, 10000));
  if (f.Reading()) {
    // Every ID takes at least its tag and length.
    if ((int64_t)n > f.Reader().BytesLeft()) throw EReadError(kStreamReadMsg);
    // Blank items for the loop below to fill. Only names are recorded; types and handles come from
    // Connect.
    Items.assign((size_t)n, TItemData{});
  }
  std::string group;
  for (size_t i = 0; i < Items.size(); ++i) {
    if (f.Listing()) group = "Item " + std::to_string(i);
    f.Group(group, [&] { f.String("ID", Items[i].Name); });
  }
}

std::span<const TDeviceClass* const> OpcDriverTable() {
  // Static, so the returned span stays valid after the call.
  static const TDeviceClass* const rows[] = {&TOPC_DA2_ReadClient::Row, &TOPC_DA2_WriteClient::Row};
  return rows;
}

void RegisterOpcDrivers(TDeviceClassRegistry& registry) { registry.Register(OpcDriverTable()); }
