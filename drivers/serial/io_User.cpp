/*
 * Receives text lines from equipment that sends unasked and sets one pin per backslash-separated
 * field. Bytes run through the exchange row, which ends a line at CR or LF, to UserLinePins and on
 * to ParseFieldValues, the splitter the IBP driver uses too. The device class keeps the line
 * settings as indexes, offers them in the dialog and the configuration sheet, and turns them into
 * enum values when the line is set up.
 */
#include "drivers/serial/io_User.h"

#include <algorithm>

#include "services/FieldBinding.h"
#include "services/Formats.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

// Splits until the channels are filled or no separator is left, so the result has exactly
// `channels` entries. With a backslash as separator, 3\4\5 gives 3, 4 for two channels and 3, 4,
// 5, 0 for four.
std::vector<Extended> ParseFieldValues(const std::string& line, char separator, size_t channels) {
  std::vector<Extended> values(channels, 0.0L);
  size_t field = 0, start = 0;
  while (field < channels) {
    size_t end = line.find(separator, start);
    std::string text =
        line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    size_t b = text.find_first_not_of(" \t\r\n"), e = text.find_last_not_of(" \t\r\n");
    // A field of blanks only has no first character to find; substr with npos as its start would
    // throw, hence the separate empty case.
    text = b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
    values[field++] = TextToFloat(text);
    if (end == std::string::npos) break;
    // After a trailing separator start equals the line's size, which find and substr still accept:
    // the last field is then empty.
    start = end + 1;
  }
  return values;
}

TFrameValues UserLinePins(std::string_view line, size_t pins) {
  // The end byte is part of the frame, so the view must not be empty here; remove_suffix on an
  // empty view is undefined.
  line.remove_suffix(1);
  // A line ended by CR LF leaves a frame holding just the LF. Without this test it would set all
  // channels to 0 right after their values arrived.
  if (line.empty()) return {};
  return InPinOrder(ParseUserLine(std::string(line), pins));
}

namespace {
// CR and LF both end a line; a line that never ends would take all memory, and its values
// cannot be told apart anyway: it is dropped up to its end. A peer that never pauses still lets
// the step end.
constexpr TExchangeRow kUserExchange{
    .Frame = {.EndBytes = "\r\n", .Cap = kUserLineCap, .Overflow = TFrameOverflow::DropLine},
    .ReadMax = 10 * 10000,
    .PurgeAtStart = true,
    .Decode = &UserLinePins};
}  // namespace

TUserInterfacePort::TUserInterfacePort() : TExchangePort(kUserExchange) {
  Name = Translate("Kan\xE4le");
  SetChannelCount(1);
}

void TUserInterfacePort::SetChannelCount(int n) {
  n = std::clamp(n, 1, 100);
  // All pins are replaced, even when the count stays the same, so pointers to the old ones must
  // not be kept across this call.
  ClearPins();
  for (int k = 1; k <= n; ++k)
    AddPin(Translate("Kanal") + " " + std::to_string(k), "CH" + std::to_string(k), 0, 5.0L, false);
  SetIsInput(true);
}

void TUserInterfacePort::MachEsJetzt() {
  if (!HasCom(*this)) return;
  TExchangePort::MachEsJetzt();
  // Every step stamps the channels anew, whether a line came or not.
  for (auto& p : Pins) p->SetValue(p->GetValue());
}

const TDeviceClass TUserInterface::Row{
    .Name = "TUserInterface",
    .TypeName = {"User Interface"},
    .LibraryPage = "com.bib",
    .Prefix = "UI-",
    .Label = {"COM"},
    .DeviceName = {"User Interface"},
    .Create = &ConstructDevice<TUserInterface>,
    .ComField = TComField::Integer,
};

TUserInterface::TUserInterface() : TSerialInterface(Row) { AddPort<TUserInterfacePort>(); }

void TUserInterface::SetChannelCount(int n) {
  InPort().SetChannelCount(n);
  // Has to follow the port's change, so that the device's pin list is built from the new pins.
  RebuildPinList();
}

const TFieldTable<TUserInterface>& TUserInterface::Fields() {
  using F = TFieldOf<TUserInterface>;
  // The captions are the line settings' own, in every language.
  auto line = [](const char* name, int TUserInterface::*member, int max, const char* caption,
                 const std::vector<std::string>& (*items)()) {
    // The chosen index is cast straight to the line enum in InitComm, so the items must stand in
    // the enum's order and `max` must agree with the limit used there.
    return F::Integer(name, member)
        .Clamp(0, max)
        .ComboRow(
            caption, [items] { return items(); }, 90)
        .Verbatim();
  };
  static const TFieldTable<TUserInterface> table{
      line("BaudIndex", &TUserInterface::BaudIndex, 14, "Baud", &SerialBaudNames),
      line("DataBitsIndex", &TUserInterface::DataBitsIndex, 4, "Data", &SerialDatabitNames),
      line("StopBitsIndex", &TUserInterface::StopBitsIndex, 2, "Stop", &SerialStopbitNames),
      line("ParityIndex", &TUserInterface::ParityIndex, 4, "Parity", &SerialParityNames),
      F::DialogOnly("Channels", &TUserInterface::ChannelCount, &TUserInterface::SetChannelCount)
          .SpinRow("Kan\xE4le", 1, 100, 90),
  };
  return table;
}

void TUserInterface::InitComm() {
  // The indexes are public members that can be set without passing the field table, so they are
  // clamped once more: a BaudIndex of 20 becomes 14.
  ApplyLine(CommOf(), {.Baud = (TBaudRate)std::clamp(BaudIndex, 0, 14),
                       .Data = (TDataBits)std::clamp(DataBitsIndex, 0, 4),
                       .Parity = (TParity)std::clamp(ParityIndex, 0, 4),
                       .Stop = (TStopBits)std::clamp(StopBitsIndex, 0, 2),
                       .ClosePortFirst = true});
}

void TUserInterface::getKonfigData() {
  TSerialInterface::getKonfigData();
  SetPinEditorPorts();
  TPropSheet& sheet = KonfigSheet();
  sheet.AddCaptionProp(Translate("Parameter"));
  // The names must match those in Fields(); the order here is the order of the rows on the sheet.
  for (const char* name : {"BaudIndex", "DataBitsIndex", "ParityIndex", "StopBitsIndex"})
    AddKonfigRow(Fields(), name);
  // The channel count changes the pins: not while the simulation runs.
  if (StandaloneMode || RuntimeMode) return;
  sheet.AddCaptionProp(Translate("Kan\xE4le"));
  AddKonfigRow(Fields(), "Channels");
}

const TDriverFields* TUserInterface::ClassFields() const { return DriverFields<TUserInterface>(); }
