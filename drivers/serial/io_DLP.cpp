/*
 * Drives a relay module and an eight-channel module with one-letter commands, one channel in each
 * step. Relays and digital outputs are written only when their state differs from the pin's
 * LastState. Input channels go through the exchange of the base class: BuildRequest, FrameLength
 * and Decode all look at the mode of the pin at NextChannel, so that index must stay put until the
 * answer is in. The channel settings live in the pin itself and are edited in ConfigureChannel.
 */
#include "drivers/serial/io_DLP.h"

#include "hardware/Pin_edit.h"
#include "services/FieldBinding.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
constexpr TLineSettings kIor4Line{.Baud = TBaudRate::b9600, .ClosePortFirst = true};
constexpr TLineSettings kIo8Line{.Baud = TBaudRate::b115200, .ClosePortFirst = true};
// Indexed by channel: the first relay goes on with '1' and off with 'Q'.
constexpr const char* kOn = "12345678";
constexpr const char* kOff = "QWERTYUI";
// The rows are the command kinds: 0 on, 1 off, 2 digital read, 3 analog read, 4 temperature read.
constexpr const char* kCommands[5] = {"12345678", "QWERTYUI", "ASDFGHJK", "ZXCVBNM,", "90-=OP[]"};
// An answer waits until it is whole; whatever came with it goes with it. No time-out: a channel
// waits for its answer.
constexpr TExchangeRow kIo8Exchange{.BuildsRequest = true,
                                    .Frame = {.Length = 2},
                                    .ReadMax = 256,
                                    .PurgeAtStart = true,
                                    .WaitWhole = true,
                                    .DropSurplus = true};
}  // namespace

// The channel is masked to 0..7, but kind is used as it is and must be 0 to 4. Channel 2 with kind
// 3 gives 'C'.
char DlpIo8Command(int channel, int kind) { return kCommands[kind][channel & 7]; }

// ---- DLP-IOR4 -----------------------------------------------------------------------------

const TDeviceClass TDLP_IOR4::Row{
    .Name = "TDLP_IOR4",
    .TypeName = {"DLP-IOR4"},
    .LibraryPage = "HW_Andere.bib",
    .Prefix = "IOR4-",
    .Label = {"DLP-IOR4"},
    .DeviceName = {"DLP-IOR4"},
    .Create = &ConstructDevice<TDLP_IOR4>,
    .ComField = TComField::Integer,
};

TDLP_IOR4Port::TDLP_IOR4Port() {
  Name = Translate("Kan\xE4le");
  for (int n = 1; n <= 4; ++n)
    AddPin(Translate("Relais") + " " + std::to_string(n), "RL" + std::to_string(n), 0, 5, false);
  SetIsInput(false);
}

void TDLP_IOR4Port::SimStart() {
  TSerialPort::SimStart();
  if (HasCom(*this)) Comm->PurgeInput();
}

// Handles a single relay for each call, so a change is sent after at most four calls.
void TDLP_IOR4Port::MachEsJetzt() {
  if (!HasCom(*this)) return;
  TPin& p = *Pins[NextChannel];
  uint8_t state = p.GetBool() ? 1 : 0;
  if (state != p.LastState) {
    p.LastState = state;
    SendByte(*Comm, (uint8_t)(state ? kOn[NextChannel] : kOff[NextChannel]));
  }
  // Moves on whether or not something was sent, keeping the index in 0..3.
  NextChannel = NextChannel >= 3 ? 0 : NextChannel + 1;
}

TDLP_IOR4::TDLP_IOR4() : TSerialInterface(Row) { AddPort<TDLP_IOR4Port>(); }

void TDLP_IOR4::InitComm() { ApplyLine(CommOf(), kIor4Line); }

// ---- DLP-IO8 ------------------------------------------------------------------------------

const TDeviceClass TDLP_IO8::Row{
    .Name = "TDLP_IO8",
    .TypeName = {"DLP-IO8"},
    .LibraryPage = "HW_Andere.bib",
    .Prefix = "DLPIO8-",
    .Label = {"DLP-IO8"},
    .DeviceName = {"DLP-IO8"},
    .Create = &ConstructDevice<TDLP_IO8>,
    .ComField = TComField::Integer,
};

TDLP_IO8Port::TDLP_IO8Port() : TExchangePort(kIo8Exchange) {
  Name = Translate("Kan\xE4le");
  for (int n = 1; n <= 8; ++n)
    AddPin(Translate("Kanal") + " " + std::to_string(n), "CH" + std::to_string(n), 0, 5, true);
  SetIsInput(true);
}

void TDLP_IO8Port::SimStart() {
  TExchangePort::SimStart();
  if (!HasCom(*this)) return;
  SendByte(*Comm, '\\');
  for (auto& p : Pins) {
    // Only temperature channels get a history, of three values; clearing it drops values from an
    // earlier run.
    p->HistoryLength = TDlpChannel::ModeOf(*p) == TDlpChannel::Temperature ? 3 : 0;
    p->History.clear();
  }
}

// Works on the bytes alone and returns false without touching value when too few are there.
bool TDLP_IO8Port::Decode(const TPin& pin, const uint8_t* b, int count, Extended& value) {
  switch (TDlpChannel::ModeOf(pin)) {
    case TDlpChannel::Digital:
      if (count < 1) return false;
      value = b[0] ? 5.0L : 0.0L;
      return true;
    case TDlpChannel::Temperature: {
      if (count < 2) return false;
      // Low byte first, as a signed number: 0x91, 0x01 is 401, and 0xFF, 0xFF is -1. Without the
      // narrowing cast, temperatures below zero would come out as large positive ones.
      int16_t raw = (int16_t)(uint16_t)(b[0] | (b[1] << 8));
      // Sensor 2 counts in sixteenths of a degree, the others in halves: 401 is 25.0625 or 200.5.
      Extended t = raw / (TDlpChannel::SensorOf(pin) == 2 ? 16.0L : 2.0L);
      // Unit 1 turns 25.0625 into 77.1125 and unit 2 into 298.2125; another unit leaves Celsius.
      if (TDlpChannel::UnitOf(pin) == 1) t = t * 1.8L + 32;
      else if (TDlpChannel::UnitOf(pin) == 2) t = t + 273.15L;
      value = t;
      return true;
    }
    default: {
      if (count < 2) return false;
      // High byte first, unlike the temperature. The full count 1023 gives 5, and 0x02, 0x00 (512)
      // gives about 2.5.
      value = (b[0] * 256 + b[1]) * 5.0L / 1023.0L;
      return true;
    }
  }
}

std::string TDLP_IO8Port::BuildRequest() {
  int mode = TDlpChannel::ModeOf(*Pins[NextChannel]);
  // A mode that is neither digital nor temperature is read as analog, the same fallback as the
  // default case in Decode.
  int kind = mode == TDlpChannel::Digital ? 2 : mode == TDlpChannel::Temperature ? 4 : 3;
  return std::string(1, DlpIo8Command(NextChannel, kind));
}

size_t TDLP_IO8Port::FrameLength() const {
  // Has to match the byte counts Decode asks for: one for a digital channel, two for the others.
  return TDlpChannel::ModeOf(*Pins[NextChannel]) == TDlpChannel::Digital ? 1 : 2;
}

TFrameValues TDLP_IO8Port::Decode(std::string_view a) const {
  Extended v = 0;
  // A failed decode yields no value, so the pin is not set from a short answer.
  if (!Decode(*Pins[NextChannel], (const uint8_t*)a.data(), (int)a.size(), v)) return {};
  return {{NextChannel, v}};
}

void TDLP_IO8Port::MachEsJetzt() {
  if (!HasCom(*this)) return;
  TPin& p = *Pins[NextChannel];
  // A channel disabled while its request is outstanding is not skipped yet; otherwise its answer
  // would be taken for the next channel's.
  if (TDlpChannel::DisabledOf(p) && !RequestPending) {
    p.SetValue(0);
    Next();
    return;
  }
  // An output expects no answer, so the turn passes on at once.
  if (p.IsOutput) {
    uint8_t state = p.GetBool() ? 1 : 0;
    if (state != p.LastState) {
      p.LastState = state;
      SendByte(*Comm, (uint8_t)DlpIo8Command(NextChannel, state ? 0 : 1));
    }
    Next();
    return;
  }
  TExchangePort::MachEsJetzt();
}

TDLP_IO8::TDLP_IO8() : TSerialInterface(Row) { AddPort<TDLP_IO8Port>(); }

void TDLP_IO8::InitComm() { ApplyLine(CommOf(), kIo8Line); }

void TDLP_IO8::getKonfigData() {
  TSerialInterface::getKonfigData();
  SetPinEditorPorts();
  PinPortDlg().PinEdit.OnConfigurePin = [this](TPinEdit& e) {
    // Does nothing when no pin is selected in the editor.
    if (e.CurrentPin) ConfigureChannel(*e.CurrentPin);
  };
}

const TFieldTable<TPin>& DlpChannelFields() {
  using F = TFieldOf<TPin>;
  // Captured by copy in the getters below, so the static table does not refer to this local after
  // the function returns.
  auto option = [](const TPin& p, size_t i) { return (int)p.Options[i]; };
  static const TFieldTable<TPin> table{
      F::DialogOnly(
          "ChannelMode", [=](const TPin& p) { return option(p, 0); },
          [](TPin& p, int v) { p.Options[0] = (uint8_t)std::clamp(v, 0, 2); })
          .ComboRow("Modus", {"Analog", "Digital", "Temperatur"}, 150),
      // After the mode (rows are set in order): only a digital channel can be an output.
      F::DialogOnly(
          "Direction", [](const TPin& p) { return p.IsOutput ? 1 : 0; },
          [](TPin& p, int v) {
            // Reads the mode already stored in the pin; a request for output on another kind of
            // channel is stored as input.
            p.IsOutput = p.Options[0] == TDlpChannel::Digital && v == 1 ? 1 : 0;
          })
          .ComboRow("Richtung", {"Eingang", "Ausgang"}, 150),
      F::DialogOnly(
          "SensorType", [=](const TPin& p) { return option(p, 1); },
          [](TPin& p, int v) { p.Options[1] = (uint8_t)std::clamp(v, 0, 2); })
          .ComboRow(
              "Sensor",
              [] {
                // The position in the list is the stored number, and Decode treats 2, the DS18B20,
                // differently. Reordering the names would change the scaling.
                return std::vector<std::string>{"DS1820", "DS18S20", "DS18B20"};
              },
              150),
      F::DialogOnly(
          "TempUnit", [=](const TPin& p) { return option(p, 2); },
          [](TPin& p, int v) { p.Options[2] = (uint8_t)std::clamp(v, 0, 2); })
          .ComboRow(
              "Einheit",
              [] {
                // The order gives Decode its unit numbers 0, 1 and 2. The strings are split
                // because C and F are hex digits and would be drawn into the escape.
                return std::vector<std::string>{
                    "\xB0"
                    "C",
                    "\xB0"
                    "F",
                    "\xB0"
                    "K"};
              },
              150),
      F::DialogOnly(
          "ChannelDisabled", [](const TPin& p) { return p.Settings[0] != 0; },
          [](TPin& p, bool v) { p.Settings[0] = v ? 1 : 0; })
          .CheckRow("Kanal deaktivieren"),
  };
  return table;
}

int TDLP_IO8::ConfigureChannel(TPin& pin) {
  std::unique_ptr<TPropDialog> dlg = NewPropDialog();
  dlg->SetCaption(pin.Name);
  dlg->SetHelpContext(0);
  dlg->SetPinButtonVisible(false);
  TPropSheet& sheet = dlg->Sheet();
  // The rows are bound to this pin, and their order matters: Commit must store the mode before the
  // direction that depends on it.
  TFieldRows<TPin> rows(pin, DlpChannelFields());
  auto& mode = static_cast<TComboProp&>(rows.Add(sheet, "ChannelMode"));
  auto& dir = static_cast<TComboProp&>(rows.Add(sheet, "Direction"));
  TProp& sensor = rows.Add(sheet, "SensorType");
  TProp& unit = rows.Add(sheet, "TempUnit");
  auto& off = static_cast<TCheckProp&>(rows.Add(sheet, "ChannelDisabled"));
  // Captures the rows by reference, which holds because the dialog and its rows live until this
  // function returns.
  auto update = [&mode, &dir, &sensor, &unit, &off](TProp&) {
    bool on = !off.Checked();
    int m = mode.ItemIndex();
    mode.SetEnabled(on);
    sensor.SetEnabled(on && m == TDlpChannel::Temperature);
    unit.SetEnabled(on && m == TDlpChannel::Temperature);
    dir.SetEnabled(on && m == TDlpChannel::Digital);
    // Leaving digital mode puts the direction back to input. The test avoids setting it again when
    // it is already there.
    if (m != TDlpChannel::Digital && dir.ItemIndex() != 0) dir.SetItemIndex(0);
  };
  for (TProp* p : std::initializer_list<TProp*>{&mode, &dir, &sensor, &unit, &off})
    p->OnChange = update;
  // Called once by hand so that the enabled states fit the pin's settings before the first change.
  update(mode);
  int result = dlg->ShowModal();
  // Only OK writes to the pin; closing the dialog in another way leaves its settings as they were.
  if (result == mrOk) rows.Commit();
  return result;
}
