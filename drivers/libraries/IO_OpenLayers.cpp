/*
 * Runs the digital, counter/timer and analogue subsystems of Data Translation boards through the
 * Open Layers library. TOpenLayerDevice handles what they share: the board list, the single port
 * behind port_, the common settings, and opening and closing the board. SimStart opens the board
 * by name and calls the subclass's ConfigureSubsystem, which fills SubsystemHandle; the
 * MachEsJetzt steps return at once while that handle is null. SimStop clears both handles before
 * it releases the subsystem and then the board. Output steps compare with the last value sent and
 * skip the call when nothing changed.
 */
#include "drivers/libraries/IO_OpenLayers.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <limits>

#include "drivers/libraries/VendorLibraries.h"
#include "hardware/Pin_edit.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {

constexpr int kSingleValue = 801;
constexpr double kWaitMs = 1.0;

namespace ol = dll::openlayers;

// A call into the loaded library: nothing when it is not loaded or lacks the entry point.
template <class F, class... A>
auto Call(const TEntry<F>& entry, A... args) {
  // The result is an optional value, empty when no call was made. Output arguments then keep what
  // the caller put in them, which is why callers set handles to null and numbers to zero
  // beforehand.
  TVendorLibrary& l = openlayers::Library();
  return l.LibraryLoaded() ? l.Call(entry, args...) : decltype(l.Call(entry, args...)){};
}

// The library calls this for each board it finds. The record is overwritten every time, so the
// lasting result is the list. A null name is stored as an empty string, which keeps the positions
// in the list in step with the boards.
int32_t AddBoard(const char* name, const char* driver, void* data) {
  if (auto* rec = static_cast<TBoardRec*>(data)) {
    rec->BoardName = name ? name : "";
    rec->DriverName = driver ? driver : "";
  }
  openlayers::BoardList().push_back(name ? name : "");
  return 1;  // the next board, please
}

// A number as the user types it (point or comma); false for no number.
bool ParseNumber(const std::string& text, Extended& out) {
  // Spaces are dropped and commas become points: "1 000,5" is read as 1000.5, while "1.000,5"
  // turns into "1.000.5" and is refused because text remains after the number. "1,000" therefore
  // means one, not a thousand.
  std::string s;
  for (char c : text)
    if (c != ' ') s += c == ',' ? '.' : c;
  if (s.empty()) return false;
  // strtold reports overflow through errno but does not clear it on success, so an old error would
  // otherwise refuse a good number. "inf" and "nan" parse without error and are caught by
  // isfinite. On failure out is left alone.
  errno = 0;
  char* end = nullptr;
  long double v = std::strtold(s.c_str(), &end);
  if (errno != 0 || end != s.c_str() + s.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}
// Up to 15 significant digits without trailing zeros, so 5.0 gives "5" and 0.1 gives "0.1" instead
// of its binary rounding tail.
std::string NumberText(Extended x) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15Lg", x);
  return buf;
}
// The pin dialog's number rows in these texts.
std::string PinNumberText(const TFieldValue& v) { return NumberText((Extended)FieldFloat(v)); }
bool PinNumberParse(const std::string& text, TFieldValue& out) {
  Extended x = 0;
  if (!ParseNumber(text, x)) return false;
  out = x;
  return true;
}

// Describes the pins that SetPinCount will create. It must run before SetPinCount, because pins
// copy the template when they are made and do not follow later changes.
void SetTemplate(TPin& t, const char* shortStem, const std::string& longStem, Extended min,
                 Extended max, bool editable, bool output, uint8_t option2) {
  t.ShortName = shortStem;
  t.Name = longStem;
  t.RangeMin = min;
  t.RangeMax = max;
  t.RangeEditable = editable;
  t.IsOutput = output ? 1 : 0;
  t.Options[2] = option2;
}
}  // namespace

namespace openlayers {
TVendorLibrary& Library() { return VendorLibrary(TVendorLib::OpenLayers); }
// One list shared by all Open Layers blocks. A block's BaseAddress is an index into it.
std::vector<std::string>& BoardList() {
  static std::vector<std::string> list;
  return list;
}
void EnumerateBoards() {
  // Replaces the old list, so repeated calls do not pile up boards. Entry 0 stands for "no board"
  // and real boards start at 1: two boards give the indices 0 to 2. Without the library this entry
  // stays alone.
  BoardList().assign(1, Translate("Kein"));
  TBoardRec rec;
  Call(ol::olDaEnumBoards, &AddBoard, &rec);
}
}  // namespace openlayers

using namespace openlayers;

// ---- the port ----

TOpenLayerPort::TOpenLayerPort() {
  SetTemplate(Template, "DO", Translate("Ausgang") + " ", 0, 5.0L, false, true, 0);
  SetIsInput(false);
}

// Grows and shrinks at the end, so the remaining pins keep their settings. Going from 8 to 10
// digital inputs adds "DI8" and "DI9", numbered by their position. A negative count is taken as 0.
void TOpenLayerPort::SetPinCount(int n) {
  if (n < 0) n = 0;
  while (Pins.size() < size_t(n)) {
    std::string index = std::to_string(Pins.size());
    TPin& p = AddPin(Template.Name + index, Template.ShortName + index, Template.RangeMin,
                     Template.RangeMax, Template.RangeEditable);
    p.IsOutput = Template.IsOutput;
    p.Options[2] = Template.Options[2];
  }
  while (Pins.size() > size_t(n)) Pins.pop_back();
}

// ---- the device base ----

TOpenLayerDevice::TOpenLayerDevice(const TDeviceClass& row) : TIOInterface(row) {
  // The port made here is a default of eight outputs. The subclass constructors replace it through
  // UsePort, but port_ is valid from the start, which the fields below rely on.
  Library().Load();
  EnumerateBoards();
  auto port = std::make_unique<TOpenLayerPort>();
  port->SetPinCount(8);
  UsePort(std::move(port));
}

// Ports owns the port and port_ only points to it. The pointer must be taken before the move
// empties the argument, and replaced whenever the old port is cleared.
void TOpenLayerDevice::UsePort(std::unique_ptr<TOpenLayerPort> port) {
  ClearSubPorts();
  port_ = port.get();
  port_->SetIsInput(port_->Template.IsOutput == 0);
  Ports.push_back(std::move(port));
  RebuildPinList();
}

// The record's fields, then the dialog's: the board by its place in the library's list (its
// name is stored with it), the subsystem number, and the channel count of the port.
const TFieldTable<TOpenLayerDevice>& TOpenLayerDevice::Fields() {
  using F = TFieldOf<TOpenLayerDevice>;
  using T = TOpenLayerDevice;
  auto reserved = [](const char* name, int i) {
    return F::Integer(
        name, [i](const T& d) { return d.Reserved[i]; }, [i](T& d, int v) { d.Reserved[i] = v; });
  };
  // Both channel fields read and set the pin count of the same port and differ only in the upper
  // limit of the spin. AddChannelSpin shows one of them.
  auto channels = [](const char* name, int max) {
    return F::DialogOnly(
               name, [](const T& d) { return (int)d.port_->Pins.size(); },
               [](T& d, int n) { d.port_->SetPinCount(n); })
        .SpinRow("Kan\xE4le", 1, max, 60);
  };
  static const TFieldTable<T> table{
      F::Integer("SubsystemNumber", &T::SubsystemNumber)
          .SpinRow("Subsystem #", 0, 255, 60)
          .Verbatim()
          .RowSets<int>([](T& d, int n) { d.SubsystemNumber = std::clamp(n, 0, 255); }),
      F::String("BoardName", &T::BoardName),
      reserved("Reserved1", 0),
      reserved("Reserved2", 1),
      reserved("Reserved3", 2),
      F::DialogOnly(
          "Board",
          [](const T& d) {
            // A stored index can lie beyond the list when fewer boards are found now than when it
            // was saved; the combo then shows entry 0.
            return size_t(d.BaseAddress) < BoardList().size() ? (int)d.BaseAddress : 0;
          },
          [](T& d, int index) {
            // An index outside the list counts as "no board" and clears the name. SimStart opens
            // the board by BoardName and looks at BaseAddress only to see whether one was chosen.
            if (index < 0 || size_t(index) >= BoardList().size()) index = 0;
            d.BaseAddress = Word(index);
            d.BoardName = index > 0 ? BoardList()[size_t(index)] : std::string();
          })
          .ComboRow(
              "Ger\xE4t", [] { return BoardList(); }, 130),
      channels("DigitalChannels", 16),
      channels("AnalogChannels", 32),
  };
  return table;
}

void TOpenLayerDevice::RecordFields(TRecordFields& f) {
  TIOInterface::RecordFields(f);
  f.Fields(*this, Fields());
  RecordClassFields(typeid(TOpenLayerDevice), f);  // the subsystem's own fields follow
}

void TOpenLayerDevice::getKonfigData() {
  TIOInterface::getKonfigData();
  LoadLibrary();  // the boards the library lists; the dialog warns when it is missing
  // Has to come before the "Board" row is added, because that combo takes its entries from the
  // list.
  EnumerateBoards();
  SetPinEditorPorts();
  AddKonfigRow(Fields(), "Board");
  AddSubsystemRows();
}

void TOpenLayerDevice::AddSubsystemSpin() { AddKonfigRow(Fields(), "SubsystemNumber"); }

void TOpenLayerDevice::AddChannelSpin(int maxChannels) {
  if (RuntimeMode || StandaloneMode) return;  // the count changes the pin layout
  AddKonfigRow(Fields(), maxChannels > 16 ? "AnalogChannels" : "DigitalChannels");
}

void TOpenLayerDevice::SimStart() {
  if (!LoadLibraryOrWarn()) return;
  if (BaseAddress != 0) {
    // Null beforehand, so that an open that fails or is never made is noticed below.
    // ConfigureSubsystem is then skipped and fills no subsystem handle.
    BoardHandle = nullptr;
    Call(ol::olDaInitialize, BoardName.c_str(), &BoardHandle);
    if (BoardHandle) ConfigureSubsystem();
  }
  // The pins start from 0 with or without a board.
  for (auto& p : port_->Pins) p->SetValue(0);
  TIOInterface::SimStart();
}

void TOpenLayerDevice::SimStop() {
  if (!Library().LibraryLoaded()) return;
  TIOInterface::SimStop();
  // The calls below need the handles after the members are cleared, hence the copies. The
  // subsystem is released before the board it belongs to.
  void* board = BoardHandle;
  void* subsystem = SubsystemHandle;
  BoardHandle = SubsystemHandle = nullptr;  // no step uses them any more, whatever follows
  if (BaseAddress != 0 && board) {
    Call(ol::olDaReleaseDASS, subsystem);
    Call(ol::olDaTerminate, board);
  }
}

// Fetches subsystem number SubsystemNumber of the given kind; the callers pass 0 for analogue
// input, 1 for analogue output, 2 for digital input and 3 for digital output. The handle starts as
// null, so a subsystem that is not delivered leaves the steps idle. olDaConfig comes last because
// it puts the settings made before it into effect.
void TOpenLayerDevice::GetSubsystem(int kind) {
  SubsystemHandle = nullptr;
  Call(ol::olDaGetDASS, BoardHandle, kind, SubsystemNumber, &SubsystemHandle);
  Call(ol::olDaSetDataFlow, SubsystemHandle, kSingleValue);
  Call(ol::olDaConfig, SubsystemHandle);
}

// ---- digital input ----

const TDeviceClass TOpenLayer_DIN::Row{
    .Name = "TOpenLayer_DIN",
    .TypeName = {"Open Layers\rDigital IN"},
    .LibraryPage = "DataTranslation.bib",
    .Prefix = "DTDI-",
    .Label = {"DIN"},
    .DeviceName = {"Data Translation Open Layers"},
    .Create = &ConstructDevice<TOpenLayer_DIN>,
    .Library = TVendorLib::OpenLayers,
    .LibraryGuard = TLibraryGuard::ShowAnyway,
    .LibraryCaption = "Data Translation",
};

namespace {
std::unique_ptr<TOpenLayerPort> DigitalPort(bool input) {
  auto p = std::make_unique<TOpenLayerPort>();
  p->Name = input ? "Digital IN Subsystem" : "Digital OUT Subsystem";
  SetTemplate(p->Template, input ? "DI" : "DO", input ? "Digital IN " : "Digital OUT ", 0, 5.0L,
              false, !input, 1);
  // Any pins from the port's constructor go first, then SetPinCount creates eight from the
  // template filled above.
  p->ClearPins();
  p->SetIsInput(input);
  p->SetPinCount(8);
  return p;
}
// The position in this list is the PortChoice value handed to the library as the channel, so "Port
// C" is 2. Reordering would change what saved settings mean.
const std::vector<std::string> kPorts = {"Port A", "Port B", "Port C",
                                         "Port D", "Port E", "Port F"};
// The port of a digital subsystem.
template <class T>
TField<T> PortChoiceField() {
  return TFieldOf<T>::Integer("PortChoice", &T::PortChoice)
      .ComboRow(
          "Port", [] { return kPorts; }, 60)
      .Verbatim();
}
}  // namespace

TOpenLayer_DIN::TOpenLayer_DIN() : TOpenLayerDevice(Row) { UsePort(DigitalPort(true)); }

const TFieldTable<TOpenLayer_DIN>& TOpenLayer_DIN::Fields() {
  static const TFieldTable<TOpenLayer_DIN> table{PortChoiceField<TOpenLayer_DIN>()};
  return table;
}

void TOpenLayer_DIN::AddSubsystemRows() {
  KonfigSheet().AddCaptionProp("Digital IN Subsystem");
  AddSubsystemSpin();
  AddKonfigRow(Fields(), "PortChoice");
  AddChannelSpin(16);
}

void TOpenLayer_DIN::ConfigureSubsystem() { GetSubsystem(2); }

// Bit i goes to pin i: a value of 5 switches pins 0 and 2 on. Pins past the sixteenth are not
// touched. If the call is not made, v stays 0 and the pins read low.
void TOpenLayer_DIN::MachEsJetzt() {
  if (!SubsystemHandle || port_->Busy) return;
  int32_t v = 0;
  Call(ol::olDaGetSingleValue, SubsystemHandle, &v, PortChoice, 1.0);
  for (size_t i = 0; i < port_->Pins.size() && i < 16; ++i) port_->Pins[i]->SetBool((v >> i) & 1);
  port_->Delay(kWaitMs);
}

// ---- digital output ----

const TDeviceClass TOpenLayer_DOUT::Row{
    .Name = "TOpenLayer_DOUT",
    .TypeName = {"Open Layers\rDigital OUT"},
    .LibraryPage = "DataTranslation.bib",
    .Prefix = "DTDO-",
    .Label = {"DOUT"},
    .DeviceName = {"Data Translation Open Layers"},
    .Create = &ConstructDevice<TOpenLayer_DOUT>,
    .Library = TVendorLib::OpenLayers,
    .LibraryGuard = TLibraryGuard::ShowAnyway,
    .LibraryCaption = "Data Translation",
};

TOpenLayer_DOUT::TOpenLayer_DOUT() : TOpenLayerDevice(Row) { UsePort(DigitalPort(false)); }

const TFieldTable<TOpenLayer_DOUT>& TOpenLayer_DOUT::Fields() {
  static const TFieldTable<TOpenLayer_DOUT> table{PortChoiceField<TOpenLayer_DOUT>()};
  return table;
}

void TOpenLayer_DOUT::AddSubsystemRows() {
  KonfigSheet().AddCaptionProp("Digital OUT Subsystem");
  AddSubsystemSpin();
  AddKonfigRow(Fields(), "PortChoice");
  AddChannelSpin(16);
}

void TOpenLayer_DOUT::ConfigureSubsystem() {
  GetSubsystem(3);
  LastSent = Word(~OutputWord);  // the first step sends
}

void TOpenLayer_DOUT::MachEsJetzt() {
  if (!SubsystemHandle || port_->Busy) return;
  // Pins above 2.5 V, half of their 5 V range, set their bit, and exactly 2.5 V still counts as
  // low. Pins 0 and 3 at 5 V give 0x0009.
  Word word = 0;
  for (size_t i = 0; i < port_->Pins.size() && i < 16; ++i)
    if (port_->Pins[i]->GetValue() > 2.5L) word |= Word(1u << i);
  if (word == LastSent) return;
  OutputWord = LastSent = word;
  Call(ol::olDaPutSingleValue, SubsystemHandle, word, PortChoice, 1.0);
  port_->Delay(kWaitMs);
}

// ---- counter/timer ----

const TDeviceClass TOpenLayer_CT::Row{
    .Name = "TOpenLayer_CT",
    .TypeName = {"Open Layers\rCounter/Timer"},
    .LibraryPage = "DataTranslation.bib",
    .Prefix = "DTCT-",
    .Label = {"CNT"},
    .DeviceName = {"Data Translation Open Layers"},
    .Create = &ConstructDevice<TOpenLayer_CT>,
    .Library = TVendorLib::OpenLayers,
    .LibraryGuard = TLibraryGuard::ShowAnyway,
    .LibraryCaption = "Data Translation",
};

namespace {
// Names, library calls and code bases run in parallel with Settings: index i means the same
// setting in all of them. The names also serve as field names and dialog labels.
constexpr const char* kCTNames[7] = {"Mode",       "Clock Source", "Gate Type", "Cascade",
                                     "Pulse Type", "Start Edge",   "Stop Edge"};
constexpr const decltype(ol::olDaSetCTMode)* kCTCalls[7] = {
    &ol::olDaSetCTMode,         &ol::olDaSetClockSource, &ol::olDaSetGateType,
    &ol::olDaSetCascadeMode,    &ol::olDaSetPulseType,   &ol::olDaSetMeasureStartEdge,
    &ol::olDaSetMeasureStopEdge};
// Settings hold positions in the combo lists, and the library code is base plus position.
// "High-Edge" is position 3 of the gate types and is sent as 503. The two edge settings share one
// base because they share one item list.
constexpr int kCTBase[7] = {700, 400, 500, 900, 600, 750, 750};
// The order of the entries is part of the protocol: an entry inserted in the middle would shift
// the codes sent for all those after it. The lists are built once, on first use.
const std::vector<std::string>& CTItems(int i) {
  static const std::vector<std::vector<std::string>> items = [] {
    std::vector<std::vector<std::string>> v(7);
    v[0] = {"Event counting",
            "Continuous pulse output",
            "One-Shot",
            "Repetitive one-shot",
            "Up/down counting",
            "Edge-to-edge measurement",
            "Cont. Edge-to-edge measurement"};
    v[1] = {"Internal", "External"};
    // These follow "Internal" and "External", so "Extra 1" is position 2 and is sent as 402.
    for (int n = 1; n <= 16; ++n) v[1].push_back("Extra " + std::to_string(n));
    v[2] = {"Software",
            "High-Level",
            "Low-Level",
            "High-Edge",
            "Low-Edge",
            "Any level",
            "High-Level debounced",
            "Low-Level debounced",
            "High-Edge debounced",
            "Low-Edge debounced",
            "Level debounced"};
    v[3] = {"Enabled", "Disabled"};
    v[4] = {"High-to-Low", "Low-to-High"};
    v[5] = v[6] = {"Gate rising", "Gate falling", "Clock rising", "Clock falling"};
    return v;
  }();
  return items[size_t(i)];
}
}  // namespace

TOpenLayer_CT::TOpenLayer_CT() : TOpenLayerDevice(Row) {
  // The three pins are fixed and MachEsJetzt finds them by position: 0 frequency, 1 pulse width, 2
  // count. Their order must not change.
  auto p = std::make_unique<TOpenLayerPort>();
  p->Name = "Counter/Timer Subsystem";
  p->ClearPins();
  TPin& frq = p->AddPin("Output frequency [Hz]", "FRQ", 0, 1e12L, false);
  frq.IsOutput = 1;
  TPin& pw = p->AddPin("Pulse width [%]", "PW", 0, 100.0L, false);
  pw.IsOutput = 1;
  TPin& cnt = p->AddPin("Count", "CNT", 0, 1.0L, false);
  cnt.IsOutput = 0;
  TOpenLayerPort* raw = p.get();
  UsePort(std::move(p));
  // UsePort gives the whole port one direction, so the directions are set again for each pin and
  // the pin list is built a second time.
  raw->Pins[0]->IsOutput = raw->Pins[1]->IsOutput = 1;  // mixed directions on one port
  raw->Pins[2]->IsOutput = 0;
  RebuildPinList();
}

const TFieldTable<TOpenLayer_CT>& TOpenLayer_CT::Fields() {
  using T = TOpenLayer_CT;
  // The inner functions capture i by value, since they live on in the table long after this
  // function has returned.
  auto setting = [](int i) {
    return TFieldOf<T>::Integer(
               kCTNames[i], [i](const T& d) { return d.Settings[i]; },
               [i](T& d, int v) { d.Settings[i] = v; })
        .ComboRow(
            kCTNames[i], [i] { return CTItems(i); }, 180)
        .Verbatim();
  };
  static const TFieldTable<T> table{setting(0), setting(1), setting(2), setting(3),
                                    setting(4), setting(5), setting(6)};
  return table;
}

void TOpenLayer_CT::AddSubsystemRows() {
  KonfigSheet().AddCaptionProp("Counter/Timer Subsystem");
  AddSubsystemSpin();
  for (int i = 0; i < 7; ++i) {
    if (i == 5) KonfigSheet().AddCaptionProp("Edge-to-edge measurement");
    AddKonfigRow(Fields(), kCTNames[i]);
  }
}

// Does not use GetSubsystem, because a counter gets no data flow setting. All seven settings go
// out before olDaConfig, and the counter runs from olDaStart on.
void TOpenLayer_CT::ConfigureSubsystem() {
  SubsystemHandle = nullptr;
  Call(ol::olDaGetDASS, BoardHandle, 5, SubsystemNumber, &SubsystemHandle);
  for (int i = 0; i < 7; ++i) Call(*kCTCalls[i], SubsystemHandle, Settings[i] + kCTBase[i]);
  Call(ol::olDaConfig, SubsystemHandle);
  Call(ol::olDaStart, SubsystemHandle);
}

void TOpenLayer_CT::SimStop() {
  // A failing stop still releases the subsystem and the board; the failure is reported after.
  std::exception_ptr failed;
  // The stop has to precede the base SimStop, which clears SubsystemHandle.
  try {
    if (Library().LibraryLoaded() && SubsystemHandle) Call(ol::olDaStop, SubsystemHandle);
  } catch (...) {
    failed = std::current_exception();
  }
  TOpenLayerDevice::SimStop();
  if (failed) std::rethrow_exception(failed);
}

void TOpenLayer_CT::MachEsJetzt() {
  if (!SubsystemHandle || port_->Busy || port_->Pins.size() < 3) return;
  const decltype(ol::olDaSetClockFrequency)* setters[2] = {&ol::olDaSetClockFrequency,
                                                           &ol::olDaSetPulseWidth};
  // A new frequency or pulse width takes a full round of stop, set, configure and start. When both
  // change in one step, two rounds follow each other. Unchanged values are skipped, so the counter
  // is not interrupted for them.
  for (int k = 0; k < 2; ++k) {
    TPin& p = *port_->Pins[size_t(k)];
    Extended v = p.GetValue();
    if (v == p.LastValue) continue;
    p.LastValue = v;
    Call(ol::olDaStop, SubsystemHandle);
    Call(*setters[k], SubsystemHandle, double(v));
    Call(ol::olDaConfig, SubsystemHandle);
    Call(ol::olDaStart, SubsystemHandle);
    port_->Delay(kWaitMs);
  }
  // The count is read in every step, whether or not an output changed.
  uint32_t count = 0;
  Call(ol::olDaReadEvents, SubsystemHandle, &count);
  port_->Pins[2]->SetValue(Extended(count));
  port_->Delay(kWaitMs);
}

// ---- analogue subsystems ----

TOpenLayerAnalog::TOpenLayerAnalog(const TDeviceClass& row, bool input)
    : TOpenLayerDevice(row), Input(input) {
  // Input selects the direction here and in the later steps. Inputs start with eight channels and
  // outputs with two, each with an editable range of -10 to 10 V.
  auto p = std::make_unique<TOpenLayerPort>();
  p->Name = input ? "A/D Subsystem" : "D/A Subsystem";
  SetTemplate(p->Template, input ? "AI" : "AO", input ? "Analog IN " : "Analog OUT ", -10.0L, 10.0L,
              true, !input, 0);
  p->ClearPins();
  p->SetIsInput(input);
  p->SetPinCount(input ? 8 : 2);
  UsePort(std::move(p));
}

// The input mode is kept in the first pin's option byte.
const TFieldTable<TOpenLayerAnalog>& TOpenLayerAnalog::Fields() {
  using T = TOpenLayerAnalog;
  static const TFieldTable<T> table{
      TFieldOf<T>::DialogOnly(
          "Mode",
          [](const T& d) { return d.port_->Pins.empty() ? 0 : (int)d.port_->Pins[0]->Options[0]; },
          [](T& d, int mode) {
            // Only mode 1 is kept as differential; other values become single ended. One pin is
            // enough because ConfigureSubsystem applies the mode to the whole subsystem, and pin 0
            // survives every change of the channel count down to 1.
            if (!d.port_->Pins.empty()) d.port_->Pins[0]->Options[0] = mode == 1 ? 1 : 0;
          })
          .ComboRow(
              "Modus",
              [] {
                return std::vector<std::string>{"single ended", "differential"};
              },
              120),
  };
  return table;
}

void TOpenLayerAnalog::AddSubsystemRows() {
  KonfigSheet().AddCaptionProp(Input ? "A/D Subsystem" : "D/A Subsystem");
  AddSubsystemSpin();
  AddChannelSpin(32);
  if (Input) AddKonfigRow(Fields(), "Mode");
  PinPortDlg().PinEdit.OnConfigurePin = [this](TPinEdit& e) {
    if (!e.CurrentPin) return;
    ConfigureAnalogPin(*e.CurrentPin);
    // Shows the pin again in the editor, since the dialog may have changed its range or gain.
    e.ShowPin(e.CurrentPin);
  };
}

// A range or gain that is no number gives the pin 0..5 and gain 1.
int TOpenLayerAnalog::ConfigureAnalogPin(TPin& pin) {
  using F = TFieldOf<TPin>;
  static const TFieldTable<TPin> table{
      F::DialogOnly("RangeMin", &TPin::RangeMin)
          .RangeRow("Bereich", "RangeMax")
          .Suffix(" [min/max]")
          .Shown(PinNumberText, PinNumberParse),
      F::DialogOnly("RangeMax", &TPin::RangeMax).Shown(PinNumberText, PinNumberParse),
      F::DialogOnly("Factor", &TPin::Factor)
          .IntRow("Verst\xE4rkung", 60, 0)
          .Shown(PinNumberText, PinNumberParse),
  };
  std::unique_ptr<TPropDialog> dlg = NewPropDialog();
  dlg->SetHelpContext(0);
  dlg->SetCaption(pin.Name);
  dlg->SetPinButtonVisible(false);
  TFieldRows<TPin> rows(pin, table);
  // The "RangeMin" row also carries the maximum, so two rows cover all three fields.
  rows.Add(dlg->Sheet(), "RangeMin");
  rows.Add(dlg->Sheet(), "Factor");
  int result = dlg->ShowModal();
  // Commit runs only after OK, so cancelling skips both the commit and the default values. After
  // the defaults are set the function still returns mrOk.
  if (result == mrOk && !rows.Commit()) {
    pin.RangeMin = 0;
    pin.RangeMax = 5.0L;
    pin.Factor = 1.0L;
  }
  return result;
}

// Encoding 200 or an unknown resolution passes the low 16 bits unchanged. Otherwise the top bit is
// flipped, which maps signed codes to 0..RawMax: with 12 bits, -2048 gives 0, 0 gives 2048 and
// 2047 gives 4095. Flipping twice restores the value, so input and output use the same function.
// RawMax must have been set by ConfigureSubsystem.
Word TOpenLayerAnalog::Convert(const TPin& pin, int32_t code) const {
  if (Encoding == 200 || Resolution <= 0) return Word(code & 0xFFFF);
  return Word(pin.RawMax & uint32_t(uint32_t(code) ^ (1u << ((Resolution - 1) & 31))));
}

void TOpenLayerAnalog::ConfigureSubsystem() {
  GetSubsystem(Input ? 0 : 1);
  void* h = SubsystemHandle;
  // Zero means "not reported". Convert then passes codes through, and rawMax below becomes 0.
  Resolution = Encoding = 0;
  Call(ol::olDaGetResolution, h, &Resolution);
  Call(ol::olDaGetEncoding, h, &Encoding);
  if (port_->Pins.empty()) return;
  TPin& first = *port_->Pins[0];
  // Reads back the range the library reports, which may differ from the one requested. The library
  // takes the maximum before the minimum.
  auto getRange = [h](TPin& p) {
    double max = 0, min = 0;
    Call(ol::olDaGetRange, h, &max, &min);
    p.RangeMax = max;
    p.RangeMin = min;
  };
  // The first pin's range serves for the whole subsystem; the loop below then tries a range for
  // each channel.
  Call(ol::olDaSetRange, h, double(first.RangeMax), double(first.RangeMin));
  Call(ol::olDaConfig, h);
  getRange(first);
  if (Input && first.Options[0] <= 1) {
    Call(ol::olDaSetChannelType, h, first.Options[0] == 0 ? 100 : 101);
    int32_t type = 0;
    Call(ol::olDaGetChannelType, h, &type);
  }
  // Armed so the first step of every run sends each output, 0 V included.
  if (!Input)
    for (auto& p : port_->Pins) p->LastValue = std::numeric_limits<Extended>::quiet_NaN();
  // Highest raw code for the resolution: 12 bits give 4095. From 16 bits on it is capped at
  // 0xFFFF, because raw values are held in a Word.
  Word rawMax = Resolution >= 16 ? 0xFFFF : Resolution <= 0 ? 0 : Word((1u << Resolution) - 1);
  for (size_t i = 0; i < port_->Pins.size(); ++i) {
    TPin& p = *port_->Pins[i];
    p.RawMin = 0;
    p.RawMax = rawMax;
    Call(ol::olDaSetChannelRange, h, int32_t(i), double(p.RangeMax), double(p.RangeMin));
    Call(ol::olDaConfig, h);
    double max = 0, min = 0;
    // A call that was not made counts as failed through the -1. Only a result of 0 lets the
    // channel's own range replace the pin's.
    int32_t got = Call(ol::olDaGetChannelRange, h, int32_t(i), &max, &min).value_or(-1);
    if (got != 0) {
      getRange(p);  // the subsystem's range applies
    } else {
      p.RangeMax = max;
      p.RangeMin = min;
    }
  }
}

void TOpenLayerAnalog::MachEsJetzt() {
  if (!SubsystemHandle || port_->Busy) return;
  for (size_t i = 0; i < port_->Pins.size(); ++i) {
    TPin& p = *port_->Pins[i];
    if (Input) {
      int32_t code = 0;
      Call(ol::olDaGetSingleValue, SubsystemHandle, &code, int32_t(i), double(p.Factor));
      p.SetRaw(Convert(p, code));
      // The converter sees the amplified voltage, so dividing by the gain gives the voltage at the
      // input: 2 V measured with gain 10 shows 0.2 V. A factor of 0 skips the division.
      if (p.Factor != 0) p.Value = p.Value / p.Factor;
    } else {
      Extended v = p.GetValue();
      // ConfigureSubsystem sets LastValue to NaN, which equals nothing, so the first step of a run
      // passes this test on all outputs. Later, unchanged outputs are skipped without a wait.
      if (v == p.LastValue) continue;
      p.LastValue = v;
      // GetRaw works on the pin's Value, so the value divided by the gain is put there for the
      // conversion and the real one restored right after. With 5 V and a factor of 2, the code for
      // 2.5 V is sent and the pin still shows 5 V.
      if (p.Factor != 0) p.Value = v / p.Factor;
      Word raw = p.GetRaw();
      p.Value = v;
      int32_t code = Encoding == 200 ? raw : Convert(p, raw);
      Call(ol::olDaPutSingleValue, SubsystemHandle, code, int32_t(i), double(p.Factor));
    }
    // The wait comes after each transferred channel, not once per step.
    port_->Delay(kWaitMs);
  }
}

const TDeviceClass TOpenLayer_DA::Row{
    .Name = "TOpenLayer_DA",
    .TypeName = {"Open Layers\rAnalog OUT"},
    .LibraryPage = "DataTranslation.bib",
    .Prefix = "DTDA-",
    .Label = {"D/A"},
    .DeviceName = {"Data Translation Open Layers"},
    .Create = &ConstructDevice<TOpenLayer_DA>,
    .Library = TVendorLib::OpenLayers,
    .LibraryGuard = TLibraryGuard::ShowAnyway,
    .LibraryCaption = "Data Translation",
};
TOpenLayer_DA::TOpenLayer_DA() : TOpenLayerAnalog(Row, false) {}

const TDeviceClass TOpenLayer_AD::Row{
    .Name = "TOpenLayer_AD",
    .TypeName = {"Open Layers\rAnalog IN"},
    .LibraryPage = "DataTranslation.bib",
    .Prefix = "DTAD-",
    .Label = {"A/D"},
    .DeviceName = {"Data Translation Open Layers"},
    .Create = &ConstructDevice<TOpenLayer_AD>,
    .Library = TVendorLib::OpenLayers,
    .LibraryGuard = TLibraryGuard::ShowAnyway,
    .LibraryCaption = "Data Translation",
};
// Differs from TOpenLayer_DA only in its Row and the Input flag; the shared base does the rest.
TOpenLayer_AD::TOpenLayer_AD() : TOpenLayerAnalog(Row, true) {}
