/*
 * Takes the MIDI devices from their configuration to the running simulation and back. SimStart
 * turns the one-based device numbers into handles from the shared administrator and hands them to
 * the port; SimStop undoes this in reverse order. Input travels from MidiInCallback through
 * DispatchMessage into the queue of each client's port, where the simulation step picks it up. The
 * message type index ties the name list, kOthersType and the MakePort methods together, and a
 * change of type replaces the port. The dialog, the records and the ini sections set the same few
 * members, which take effect at the next start.
 */
#include "comm/midi/IO_MIDI.h"

#include "services/IniFile.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

// ---- the administrator ----

namespace {
// Gives the handle the device was opened with, or -1 when no client uses it. A result of 0 is
// different: the device has a client, but that client holds no open handle. Callers therefore test
// for `>= 0`, not for nonzero.
midi::Handle FindHandle(const std::vector<TMidiClient>& list, int deviceId) {
  for (const TMidiClient& c : list)
    if (c.DeviceId == deviceId) return c.Handle;
  return -1;
}

// Removes owner's client; its handle and whether it was the device's last client.
bool RemoveClient(std::vector<TMidiClient>& list, TMIDIInterface& owner, TMidiClient& removed,
                  bool& last) {
  auto it = std::find_if(list.begin(), list.end(),
                         [&](const TMidiClient& c) { return c.Owner == &owner; });
  // An owner without a client is normal here: the destructor closes both directions whatever was
  // opened.
  if (it == list.end()) return false;
  // The search for other clients follows the erase, so the owner's own entry does not count. With
  // two clients on device 2, the first removal gives last = false and the second gives true.
  removed = *it;
  list.erase(it);
  last = FindHandle(list, removed.DeviceId) < 0;
  return true;
}
}  // namespace

// Shares the handle when the device already has a client; otherwise opens the device with the
// mutex released. The device number goes along as the callback's instance and comes back in
// MidiInCallback.
midi::Handle TMidiAdministrator::OpenIn(TMIDIInterface& owner, int deviceId) {
  {
    std::lock_guard lock(mutex_);
    midi::Handle shared = FindHandle(in_, deviceId);
    if (shared >= 0) {
      in_.push_back({&owner, deviceId, shared});
      return shared;
    }
  }
  midi::Handle h = midi::Current().OpenIn(deviceId, &MidiInCallback, deviceId);
  {
    std::lock_guard lock(mutex_);
    // The client is listed even with a handle of 0, so later owners of the same device share that
    // 0 until the last of them has left.
    in_.push_back({&owner, deviceId, h});
  }
  // Input starts only once the client is listed; otherwise the first messages would find no port.
  if (h) midi::Current().StartIn(h);
  return h;
}

// Taking the mutex waits for a DispatchMessage in progress, so after the removal the input thread
// no longer reaches the owner through the list. The physical device is stopped only with its last
// client.
void TMidiAdministrator::CloseIn(TMIDIInterface& owner) {
  TMidiClient c;
  bool last = false;
  {
    std::lock_guard lock(mutex_);
    if (!RemoveClient(in_, owner, c, last)) return;
  }
  // Outside the lock: closing waits for the input thread, which may be walking the clients.
  if (last && c.Handle) {
    midi::Current().StopIn(c.Handle);
    midi::Current().CloseIn(c.Handle);
  }
}

midi::Handle TMidiAdministrator::OpenOut(TMIDIInterface& owner, int deviceId) {
  // A selection of 0 (none) arrives as -1 and ends with handle 0 and no client entry.
  if (deviceId < 0) return 0;
  {
    std::lock_guard lock(mutex_);
    midi::Handle shared = FindHandle(out_, deviceId);
    if (shared >= 0) {
      out_.push_back({&owner, deviceId, shared});
      return shared;
    }
  }
  midi::Handle h = midi::Current().OpenOut(deviceId);
  std::lock_guard lock(mutex_);
  out_.push_back({&owner, deviceId, h});
  return h;
}

void TMidiAdministrator::CloseOut(TMIDIInterface& owner) {
  TMidiClient c;
  bool last = false;
  {
    std::lock_guard lock(mutex_);
    if (!RemoveClient(out_, owner, c, last)) return;
  }
  if (last && c.Handle) midi::Current().CloseOut(c.Handle);
}

// Holds the mutex for the whole walk, so an owner cannot be removed while its port takes the
// message. Every client of the input gets the message, and each port applies its own filters. A
// thru device is a client too but has no port, hence the test.
void TMidiAdministrator::DispatchMessage(int deviceId, uint32_t message) {
  std::lock_guard lock(mutex_);
  for (const TMidiClient& c : in_)
    if (c.DeviceId == deviceId && c.Owner->Port) c.Owner->Port->AcceptMessage(message);
}

// Counts clients, not open devices: two devices sharing one input give 2.
size_t TMidiAdministrator::InClientCount() const {
  std::lock_guard lock(mutex_);
  return in_.size();
}

size_t TMidiAdministrator::OutClientCount() const {
  std::lock_guard lock(mutex_);
  return out_.size();
}

TMidiAdministrator& MidiAdministrator() {
  static TMidiAdministrator admin;
  return admin;
}

// Runs on the back end's thread. Kinds other than data are ignored, and `instance` is the device
// number that OpenIn passed along.
void MidiInCallback(int kind, intptr_t instance, uint32_t message) {
  if (kind == midi::kInData) MidiAdministrator().DispatchMessage((int)instance, message);
}

// ---- device lists ----

std::vector<std::string>& MidiOutDeviceNames() {
  static std::vector<std::string> names;
  return names;
}

std::vector<std::string>& MidiInDeviceNames() {
  static std::vector<std::string> names;
  return names;
}

// Rebuilds both lists from scratch, so a repeated call does not add names twice. The entry in
// front makes a combo index equal to BaseAddress: system device 0 stands at index 1.
void FillMidiDeviceLists() {
  auto fill = [](std::vector<std::string>& list, std::vector<std::string> devices) {
    list.clear();
    list.push_back(Translate("Kein"));
    for (auto& d : devices) list.push_back(std::move(d));
  };
  fill(MidiOutDeviceNames(), midi::Current().OutDevices());
  fill(MidiInDeviceNames(), midi::Current().InDevices());
}

// The position in this list is the message type index used by MakePort and stored in the records,
// so the order must not change without both of them.
const std::vector<std::string>& MidiMessageTypeNames() {
  static const std::vector<std::string> names{
      "Note On/Off", "Poly Aftertouch", "Control Change", "Program Change", "Channel Aftertouch",
      "Pitchwheel",  "Tune Request",    "Timing Clock",   "Start",          "Continue",
      "Stop",        "Active Sensing",  "System Reset",   "Song Select",    "Song Position"};
  return names;
}

namespace {
// The type nibble of the "others" message types 6..14.
constexpr uint8_t kOthersType[15] = {0, 0, 0, 0, 0, 0, 6, 8, 10, 11, 12, 14, 15, 3, 2};
}  // namespace

// ---- the devices ----

const TDeviceClass TMIDIInterface::Row{
    .Name = "TMIDIInterface",
    .TypeName = {"MIDI OUT"},
    .LibraryPage = "MIDI.bib",
    .Prefix = "MIDI-",
    .Label = {"MIDI"},
    .DeviceName = {"MIDI OUT message"},
    .HelpContext = 35991,
    .Create = &ConstructDevice<TMIDIInterface>,
};

const TDeviceClass TMIDIReceiveInterface::Row{
    .Name = "TMIDIReceiveInterface",
    .TypeName = {"MIDI IN"},
    .LibraryPage = "MIDI.bib",
    .Prefix = "MIDI-",
    .Label = {"MIDI"},
    .DeviceName = {"MIDI IN message"},
    .HelpContext = 35991,
    .Create = &ConstructDevice<TMIDIReceiveInterface>,
};

const TDeviceClass TMIDIThruInterface::Row{
    .Name = "TMIDIThruInterface",
    .TypeName = {"MIDI THRU"},
    .LibraryPage = "MIDI.bib",
    .Prefix = "MIDI-",
    .Label = {"MIDI"},
    .DeviceName = {"MIDI THRU"},
    .HelpContext = 35991,
    .Create = &ConstructDevice<TMIDIThruInterface>,
};

// Makes no port: while this base is being built, MakePort would still resolve to this class's
// version. Each concrete constructor sets its type itself.
TMIDIInterface::TMIDIInterface(const TDeviceClass& row) : TIOInterface(row) {
  Name = row.DeviceName.Get();
}

// SetMessageType ignores the type already set, so MessageType first gets another value; without
// that no port would be made for type 0.
TMIDIInterface::TMIDIInterface() : TMIDIInterface(Row) {
  MessageType = 1;
  SetMessageType(0);
}

TMIDIInterface::~TMIDIInterface() {
  // A device freed while it runs leaves no client behind for the input thread.
  MidiAdministrator().CloseIn(*this);
  MidiAdministrator().CloseOut(*this);
}

// `Row` is this class's own row here, and in this body the virtual MakePort already resolves to
// the receive version, so type 0 brings a receive port.
TMIDIReceiveInterface::TMIDIReceiveInterface() : TMIDIInterface(Row) {
  MessageType = 1;
  SetMessageType(0);
}

TMIDIThruInterface::TMIDIThruInterface() : TMIDIInterface(Row) {
  MessageType = 1;
  SetMessageType(0);
}

// Needs an index of 0 to 14, which SetMessageType ensures; a larger one would read past
// kOthersType.
std::unique_ptr<TMidiPort> TMIDIInterface::MakePort(int index) {
  switch (index) {
    case 0: return std::make_unique<TMidiSendNotePort>();
    case 1: return std::make_unique<TMidiSendPolyAftertouchPort>();
    case 2: return std::make_unique<TMidiSendControlChangePort>();
    case 3: return std::make_unique<TMidiSendPrgChangePort>();
    case 4: return std::make_unique<TMidiSendChannelAftertouchPort>();
    case 5: return std::make_unique<TMidiSendPitchwheelPort>();
    default: {
      auto p = std::make_unique<TMidiSendOthersPort>();
      // Index 13 (Song Select) gives 3, for example, which the port sends as status 0xF3.
      p->SetMessageType(kOthersType[index]);
      return p;
    }
  }
}

std::unique_ptr<TMidiPort> TMIDIReceiveInterface::MakePort(int index) {
  std::unique_ptr<TMidiPort> p;
  switch (index) {
    case 0: p = std::make_unique<TMidiReceiveNotePort>(); break;
    case 1: p = std::make_unique<TMidiReceivePolyAftertouchPort>(); break;
    case 2: p = std::make_unique<TMidiReceiveControlChangePort>(); break;
    case 3: p = std::make_unique<TMidiReceivePrgChangePort>(); break;
    case 4: p = std::make_unique<TMidiReceiveChannelAftertouchPort>(); break;
    case 5: p = std::make_unique<TMidiReceivePitchwheelPort>(); break;
    default: {
      // The type is set through the concrete pointer before the port moves into the general one.
      auto o = std::make_unique<TMidiReceiveOthersPort>();
      o->SetMessageType(kOthersType[index]);
      p = std::move(o);
    }
  }
  // A new port's pins follow its (cleared) filters at once, so a new device's pins are the ones
  // its record brings back.
  p->SetChannelFilter(false);
  p->SetDataFilter(false);
  return p;
}

// Port only points at the port that AddPort keeps. It is cleared along with the sub-ports, so it
// does not point at the old port while the new one is made.
void TMIDIInterface::ReplacePort(int index) {
  ClearSubPorts();
  Port = nullptr;
  Port = &AddPort(MakePort(index));
}

// Choosing the same type again keeps the port with its pins and filters. An index of -1, from a
// combo without a selection, changes nothing.
void TMIDIInterface::SetMessageType(int index) {
  if (index < 0 || index > 14 || index == MessageType) return;
  MessageType = (uint8_t)index;
  ReplacePort(index);
}

// A thru device keeps the type number but has no port, since its messages go from input to output
// in the back end.
void TMIDIThruInterface::SetMessageType(int index) {
  if (index < 0 || index > 14) return;
  MessageType = (uint8_t)index;
  ClearSubPorts();
  Port = nullptr;
}

// ---- run ----

void TMIDIInterface::OpenMidi() {
  TMidiAdministrator& admin = MidiAdministrator();
  if (IsThru()) {
    // Without an input there is nothing to route, so the output is not opened either.
    if (BaseAddress == 0) return;
    MidiHandle = admin.OpenIn(*this, BaseAddress - 1);
    ThruOutHandle = admin.OpenOut(*this, ThruTarget - 1);
    midi::Current().Connect(MidiHandle, ThruOutHandle);
  } else if (IsReceiver()) {
    if (BaseAddress != 0) MidiHandle = admin.OpenIn(*this, BaseAddress - 1);
  } else {
    // With BaseAddress 0 this passes -1, which OpenOut answers with 0.
    MidiHandle = admin.OpenOut(*this, BaseAddress - 1);
  }
}

// The connection is undone while both handles are still open. Closing goes by owner, so it also
// removes clients whose handle is 0.
void TMIDIInterface::CloseMidi() {
  TMidiAdministrator& admin = MidiAdministrator();
  if (IsThru()) {
    if (MidiHandle && ThruOutHandle) midi::Current().Disconnect(MidiHandle, ThruOutHandle);
    admin.CloseIn(*this);
    admin.CloseOut(*this);
  } else if (IsReceiver()) {
    admin.CloseIn(*this);
  } else {
    admin.CloseOut(*this);
  }
  MidiHandle = 0;
  ThruOutHandle = 0;
}

// The handle must be in the port before the base class starts, so that no step runs with the
// handle of an earlier run.
void TMIDIInterface::SimStart() {
  PropagateBaseAddress();
  OpenMidi();
  if (Port) Port->OutHandle = MidiHandle;
  TIOInterface::SimStart();
}

// Reverse order of SimStart: the base class stops first, then the device closes, and the port
// receives the handle that CloseMidi has set to 0.
void TMIDIInterface::SimStop() {
  TIOInterface::SimStop();
  CloseMidi();
  if (Port) Port->OutHandle = MidiHandle;
}

// ---- configuration ----

// The fields of every MIDI device. The message type is stored ahead of them (reading it rebuilds
// the port, see RecordFields); the rows without a record field edit the device in its dialog.
const TFieldTable<TMIDIInterface>& TMIDIInterface::Fields() {
  using T = TMIDIInterface;
  using F = TFieldOf<T>;
  // A device number the combo could not show (one of another computer) stays.
  auto setDevice = [](T& d, int index) {
    if (index >= 0) d.BaseAddress = Word(index);
  };
  auto device = [](const T& d) { return int(d.BaseAddress); };
  // Built once, but the combo rows hold functions instead of lists, so they offer the names
  // FillMidiDeviceLists gathered last.
  static const TFieldTable<T> table{
      F::DialogOnly("Name", &T::Name).TextRow("Name", 0, 200),
      F::DialogOnly("InDevice", device, setDevice)
          .ComboRow(
              "Eingang", [] { return MidiInDeviceNames(); }, 200),
      F::DialogOnly("OutDevice", device, setDevice)
          .ComboRow(
              "Ausgang", [] { return MidiOutDeviceNames(); }, 200),
      F::DialogOnly(
          "MessageType", [](const T& d) { return int(d.MessageType); },
          [](T& d, int index) { d.SetMessageType(index); })
          .ComboRow(
              "MSG", [] { return MidiMessageTypeNames(); }, 200)
          .Verbatim(),
      F::Integer("ThruTarget", &T::ThruTarget)
          .RowSets<int>([](T& d, int index) {
            // As with setDevice, a target the combo cannot show (-1) keeps its stored number.
            if (index >= 0) d.ThruTarget = index;
          })
          .ComboRow(
              "Thru to", [] { return MidiOutDeviceNames(); }, 200)
          .Verbatim(),
      // The filters of the port of the type chosen last (a new type's port starts without).
      F::Boolean(
          "ChannelFilter", [](const T& d) { return d.Port->ChannelFilter; },
          [](T& d, bool on) { d.Port->SetChannelFilter(on); })
          .If([](const T& d) { return d.Port != nullptr; })
          .CheckRow("ABCDEFGHI")
          .Verbatim(),
      F::Boolean(
          "DataFilter", [](const T& d) { return d.Port->DataFilter; },
          [](T& d, bool on) { d.Port->SetDataFilter(on); })
          .If([](const T& d) { return d.Port != nullptr; })
          .CheckRow("ABCDEFGHI")
          .Verbatim(),
  };
  return table;
}

void TMIDIInterface::getKonfigData() {
  TIOInterface::getKonfigData();
  FillMidiDeviceLists();
  SetPinEditorPorts();
  TPropSheet& s = KonfigSheet();
  AddKonfigRow(Fields(), "Name");
  s.AddCaptionProp("MIDI");
  AddKonfigRow(Fields(), IsReceiver() ? "InDevice" : "OutDevice");
  // The early returns below leave rows out. Null pointers tell UpdateFilterRows that they are
  // missing and drop those of an earlier dialog.
  typeRow_ = nullptr;
  filterSection_ = nullptr;
  channelRow_ = dataRow_ = nullptr;
  if (StandaloneMode || RuntimeMode) return;
  typeRow_ = &static_cast<TComboProp&>(AddKonfigRow(Fields(), "MessageType"));
  // Send devices have no filters, so their type row gets no change handler.
  if (!IsReceiver()) return;
  typeRow_->OnChange = [this](TProp&) { UpdateFilterRows(); };
  filterSection_ = &s.AddCaptionProp(Translate("Filter"));
  channelRow_ = &static_cast<TCheckProp&>(AddKonfigRow(Fields(), "ChannelFilter"));
  dataRow_ = &static_cast<TCheckProp&>(AddKonfigRow(Fields(), "DataFilter"));
  // Brings the filter rows in line with the current type; the port stays, as the type is
  // unchanged.
  UpdateFilterRows();
}

// Changes the device at once, not only when the dialog is accepted: another type replaces the
// port, and the pin editor must then be given the new one.
void TMIDIInterface::UpdateFilterRows() {
  if (StandaloneMode || RuntimeMode || !typeRow_ || !channelRow_ || !dataRow_) return;
  int index = typeRow_->ItemIndex();
  SetMessageType(index);
  SetPinEditorPorts();
  filterSection_->SetVisible(false);
  channelRow_->SetVisible(false);
  dataRow_->SetVisible(false);
  // Types 0 to 5 carry a channel; the system messages 6 to 14 do not and show no filter rows.
  if (index >= 0 && index < 6) {
    filterSection_->SetVisible(true);
    channelRow_->SetCaption("Channel");
    channelRow_->SetVisible(true);
  }
  // Only types 0 to 3 offer a filter on the first data byte. Channel aftertouch (4) and pitchwheel
  // (5) can be filtered by channel alone.
  if (index >= 0 && index < 4) {
    dataRow_->SetCaption(index < 2 ? "Note" : index == 2 ? "Control" : "Program");
    dataRow_->SetVisible(true);
  }
  if (KonfigDialog) KonfigDialog->FitToSheet();
}

void TMIDIInterface::setKonfigData() {
  TIOInterface::setKonfigData();
  typeRow_ = nullptr;
  filterSection_ = nullptr;
  channelRow_ = dataRow_ = nullptr;
}

// Calls TIOInterface directly and passes over TMIDIInterface's dialog, whose type and filter rows
// need a port.
void TMIDIThruInterface::getKonfigData() {
  TIOInterface::getKonfigData();
  FillMidiDeviceLists();
  if (KonfigDialog) KonfigDialog->SetPinButtonVisible(false);
  KonfigSheet().AddCaptionProp("MIDI");
  AddKonfigRow(Fields(), "InDevice");
  AddKonfigRow(Fields(), "ThruTarget");
}

// ---- record and settings ----

void TMIDIInterface::RecordFields(TRecordFields& f) {
  TIOInterface::RecordFields(f);
  // A local copy, because SetMessageType must still find the old MessageType to notice the
  // difference and rebuild the port.
  int type = MessageType;
  f.Integer("MessageType", type, TRange::Check(0, 14));
  if (f.Reading() && type != MessageType) {
    // The record's port was read into the port of the old type; a port of the stored type
    // takes the channels read (their names may be the user's) when they fit.
    std::vector<std::unique_ptr<TPin>> read;
    if (Port) read = std::move(Port->Pins);
    SetMessageType(type);
    // A stored Control Change has 4 channels and fits the new port's 4; with another count the new
    // port keeps its own pins.
    if (Port && read.size() == Port->Pins.size()) Port->Pins = std::move(read);
  }
  // Comes after the type, so that the stored filters go to the final port and set the direction of
  // its pins.
  f.Fields(*this, Fields());
  if (f.Reading()) {
    PropagateBaseAddress();  // the stored MIDI device reaches the ports
    RebuildPinList();        // the channels read replaced the port's list wholesale
  }
}

void TMIDIInterface::WriteIni(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  if (IsThru()) {
    ini.WriteInteger(section, "MIDIIN", BaseAddress);
    ini.WriteInteger(section, "MIDIOUT", ThruTarget);
  } else {
    ini.WriteInteger(section, IsReceiver() ? "MIDIIN" : "MIDIOUT", BaseAddress);
  }
}

// "MIDIOUT" is the device itself for a send device but the target for a thru device, matching
// WriteIni.
void TMIDIInterface::ReadIni(TIniFile& ini, const std::string& section) {
  int address = ini.ReadInteger(section, IsThru() || IsReceiver() ? "MIDIIN" : "MIDIOUT", 0);
  // Numbers outside a Word become 0 (none) instead of wrapping: 70000 would otherwise turn into
  // device number 4464.
  BaseAddress = address >= 0 && address <= 0xFFFF ? (Word)address : 0;
  if (IsThru()) ThruTarget = std::max(0, (int)ini.ReadInteger(section, "MIDIOUT", 0));
  PropagateBaseAddress();
}

// The array is static because the span only refers to it.
std::span<const TDeviceClass* const> MidiDriverTable() {
  static const TDeviceClass* const rows[] = {&TMIDIInterface::Row, &TMIDIReceiveInterface::Row,
                                             &TMIDIThruInterface::Row};
  return rows;
}

void RegisterMidiDrivers(TDeviceClassRegistry& registry) { registry.Register(MidiDriverTable()); }
