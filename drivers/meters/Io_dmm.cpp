/*
 * Runs multimeters on a COM port, along with variants for scales, Hygrosens meters and panel
 * meters that differ in their names and meter types. A name is mapped to a type number, the type
 * selects a parser, and the parser owns the serial line and decodes the readings. The line is open
 * only during a run: SimStart opens it through PropagateBaseAddress, MachEsJetzt services the
 * parser, and SimStop closes it. Changing the meter type replaces the parser, so in a run the line
 * has to be opened again afterwards.
 */
#include "drivers/meters/Io_dmm.h"

#include <algorithm>

#include "drivers/meters/Io_HID_dmm.h"
#include "drivers/meters/MeterChoice.h"
#include "platform/TimeSource.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {

// Several names can share a type: "VC 630", "VC 650" and "VC 670" all give 7, and
// CreateMeterParser turns that into a parser through MeterTypeRow. The names have to stay as they
// are, because the type is looked up from the name and not from the stored number.
const TMeterName kNames[] = {
    {"M 3610 D", 0},   {"M 3640 D", 0},      {"M 3650 D", 0}, {"M 3830", 0},
    {"M 3850", 0},     {"M 4650 CR", 0},     {"MS 9150", 0},  {"MS 9160", 0},
    {"Protek 506", 2}, {"M 3860 M", 1},      {"M 4660", 1},   {"GDM 703", 3},
    {"GDM 705", 3},    {"ME-22", 4},         {"ME-32", 5},    {"VC 350 (alt)", 6},
    {"VC 630", 7},     {"VC 650", 7},        {"VC 670", 7},   {"VC 350 (neu)", 8},
    {"MXD 4660A", 1},  {"M 3850 M", 1},      {"ME-42", 11},   {"VC 635", 13},
    {"VC 655", 13},    {"VC 675", 13},       {"GDM 704", 3},  {"VC 820", 14},
    {"VC 840", 14},    {"VC 608", 15},       {"DMM 750", 19}, {"DT 4000 ZC", 20},
    {"MAS-345", 11},   {"DVM 345 DI", 11},   {"UT60E", 14},   {"VC 920", 21},
    {"VC 960", 21},    {"LX 1108", 22},      {"MS-1280", 23}, {"VC 940", 21},
    {"VA18B", 24},     {"Benning MM10", 26},
};

// Uses the same type numbers as kNames; 9, 10, 16, 17 and 18 occur only here.
const TMeterName kHygrotecNames[] = {
    {"Hygrometer 8711", 10},   {"Anemometer 8903", 9},    {"Thermometer 8851", 16},
    {"Manometer 82...", 17},   {"Anemometer 89...", 9},   {"Hygrometer 87...", 10},
    {"Schallpegel 89...", 17}, {"pH/mV-Meter 86...", 17}, {"Thermometer 8856", 18},
};

}  // namespace

std::span<const TMeterName> DmmMeterNames() { return kNames; }
std::span<const TMeterName> HygrotecMeterNames() { return kHygrotecNames; }

const TDeviceClass TDMMInterface::Row{
    .Name = "TDMMInterface",
    .TypeName = {"Multimeter\r(COM)", "Multimeter\r(COM)", "Multim\xE8tre\r(COM)"},
    .LibraryPage = "dmm.bib",
    .Prefix = "DMM",
    .Label = {"DMM", "DMM", "DMM"},
    .DeviceName = {"M 3610 D", "M 3610 D", "M 3610 D"},
    .HelpContext = 36000,
    .Create = &ConstructDevice<TDMMInterface>,
    .LibraryOrder = 1,
};

// ---- the device ------------------------------------------------------------------------------

TDMMInterface::TDMMInterface() : TDMMInterface(Row) {}

TDMMInterface::TDMMInterface(const TDeviceClass& row) : TMeterDevice(row) {
  AddMeterPort("M 3610 D");
}

// Has to be called from the variant's own constructor body. While the base constructor runs,
// virtual calls still reach TDMMInterface's versions, so the variant's name list and type lookup
// take effect only from here on. The type is set last, once both names are in place.
void TDMMInterface::BecomeVariant(std::string name, std::string portName, int type) {
  FillDeviceNames(DeviceNames);
  InPort().Name = std::move(portName);
  Name = std::move(name);
  SetMeterType(type);
}

// Both timers are stopped before the parser is destroyed, so neither is left enabled on a parser
// that is gone.
TDMMInterface::~TDMMInterface() {
  if (Ports.empty()) return;
  if (auto& p = InPort().Parser) {
    p->CollectTimer.SetEnabled(false);
    p->Watchdog.SetEnabled(false);
    p.reset();
  }
}

void TDMMInterface::FillDeviceNames(std::vector<std::string>& list) {
  ListMeterNames(kNames, list);
}

int TDMMInterface::DeviceTypeOfName(const std::string& name) {
  return MeterTypeOfName(kNames, name, 0);
}

// A row without a factory gets the general TSerialMultimeter. Both ways pass on the row's own
// type, not the argument.
std::unique_ptr<TSerialMultimeter> TDMMInterface::CreateMeterParser(int type) {
  const TMeterType& row = MeterTypeRow(type);
  if (row.Create) return row.Create(row.Type);
  return std::make_unique<TSerialMultimeter>(row.Type);
}

// Port 0 closes the line before the parser goes, so a successor can open the same COM port. A port
// without a parser is accepted.
void TDMMInterface::ReleaseParser(TDMMInPort& port) {
  if (port.Parser) port.Parser->SetComPort(0);
  port.Parser.reset();
}

void TDMMInterface::PropagateBaseAddress() {
  TSerialInterface::PropagateBaseAddress();
  // The parser's line opens only for a run; in the editor it stays closed.
  if (Running && InPort().Parser) Parser().SetComPort(ComNumber);
}

// Switching the watchdog off and on restarts its interval. PropagateBaseAddress must follow the
// base start, because it opens the line only while Running is set; only then can OpenProblem tell
// whether that worked.
void TDMMInterface::SimStart() {
  TSerialMultimeter& p = Parser();
  p.Watchdog.SetEnabled(false);
  p.Watchdog.SetEnabled(true);
  // The serial base's start would open the shared port object of the COM number, which the
  // parser's own line holds instead.
  TIOInterface::SimStart();
  PropagateBaseAddress();
  if (!p.OpenProblem().empty()) ReportFault(p.OpenProblem());
}

// Port 0 releases the COM port, so other programs can use it between runs.
void TDMMInterface::SimStop() {
  TIOInterface::SimStop();
  TSerialMultimeter& p = Parser();
  p.Watchdog.SetEnabled(false);
  p.CollectTimer.SetEnabled(false);
  p.SetComPort(0);
}

void TDMMInterface::MachEsJetzt() {
  if (!InPort().Parser) return;
  Parser().Service();
  // The hang-up check has to look at the parser's own port, since the serial base's shared port
  // object isn't opened for this device.
  ReportHangUp(*Parser().Port);
}

void TDMMInterface::getKonfigData() {
  // Sorting works on a copy, so DeviceNames keeps its table order. The copy is made once, when the
  // dialog is first opened.
  if (SortedNames.empty()) {
    SortedNames = DeviceNames;
    std::sort(SortedNames.begin(), SortedNames.end());
  }
  meterRows_.reset();
  // The meter row comes first, then the serial base's rows.
  if (!StandaloneMode && !RuntimeMode) {
    // The rows are kept in a member because setKonfigData commits them after this method has
    // returned.
    meterRows_ = std::make_unique<TFieldRows<TDMMInterface>>(*this, Fields());
    meterRows_->Add(KonfigSheet(), "Device", SortedNames);
  }
  TSerialInterface::getKonfigData();
  KonfigDialog->SetCaption(DialogCaption());
  KonfigDialog->SetPinButtonVisible(false);
}

void TDMMInterface::setKonfigData() {
  TSerialInterface::setKonfigData();
  // Without a meter row, or when Commit returns false, the parser is made anew for the present
  // type.
  if (!meterRows_ || !meterRows_->Commit()) SetMeterType(MeterType);
  meterRows_.reset();
  // A parser made during a run starts without its line, so the COM number is passed on again to
  // open it.
  if (Running) PropagateBaseAddress();
}

const TFieldTable<TDMMInterface>& TDMMInterface::Fields() {
  using F = TFieldOf<TDMMInterface>;
  // One table serves all devices of the class, so its entries must work on the device passed in
  // and hold no state. Reading "MeterType" builds a parser from the current Name, which therefore
  // has to be set by then.
  static const TFieldTable<TDMMInterface> table{
      // The name decides; the stored type is not used.
      F::Integer(
          "MeterType", [](const TDMMInterface& d) { return d.MeterType; },
          [](TDMMInterface& d, int) { d.SetMeterType(d.DeviceTypeOfName(d.Name)); }),
      F::Integer(
          "COM", [](const TDMMInterface& d) { return d.ComNumber; },
          [](TDMMInterface& d, int n) { d.SelectCom(n); }),
      MeterNameField(&TDMMInterface::SortedNames, 120)};
  return table;
}

const TDriverFields* TDMMInterface::ClassFields() const { return DriverFields<TDMMInterface>(); }

// ---- the variants ---------------------------------------------------------------------------

const TDeviceClass TSartoriusInterface::Row{
    .Name = "TSartoriusInterface",
    .TypeName = {"Sartorius-Waage", "Sartorius-Scales", "Balances Sartorius"},
    .LibraryPage = "HW_Andere.bib",
    .Prefix = "SAR",
    .Label = {"SAR", "SAR", "SAR"},
    .DeviceName = {"Sartorius-Waage", "Sartorius scale", "Balance Sartorius"},
    .HelpContext = 18765,
    .Create = &ConstructDevice<TSartoriusInterface>,
    .LibraryOrder = 1,
};

TSartoriusInterface::TSartoriusInterface() : TDMMInterface(Row) {
  BecomeVariant(ByLanguage("Sartorius-Waage", "Sartorius scale", "Balance Sartorius"),
                ByLanguage("Sartorius-Waage", "Sartorius scales", "Balances Sartorius"), 12);
}

// The name is ignored, so whatever name a record holds, the device stays a type 12 scale.
int TSartoriusInterface::DeviceTypeOfName(const std::string&) { return 12; }

void TSartoriusInterface::FillDeviceNames(std::vector<std::string>& list) {
  list.assign({"Sartorius-Waage"});
}

const TDeviceClass THygrotecInterface::Row{
    .Name = "THygrotecInterface",
    .TypeName = {"HYGROSENS\rMessger\xE4te", "HYGROSENS\rmeter", "HYGROSENS\rvum\xE8tre"},
    .LibraryPage = "Hygrosens.bib",
    .Prefix = "HYG",
    .Label = {"HYG", "HYG", "HYG"},
    .DeviceName = {"Hygrometer 8711", "Hygrometer 8711", "Hygrometer 8711"},
    .HelpContext = 36000,
    .Create = &ConstructDevice<THygrotecInterface>,
    .LibraryOrder = 1,
};

THygrotecInterface::THygrotecInterface() : TDMMInterface(Row) {
  BecomeVariant("Hygrometer 8711", ByLanguage("Kan\xE4le", "channels", "canaux"), 10);
}

// Passes 10, the type of "Hygrometer 8711" that the constructor also sets, where the base passes
// 0.
int THygrotecInterface::DeviceTypeOfName(const std::string& name) {
  return MeterTypeOfName(kHygrotecNames, name, 10);
}

void THygrotecInterface::FillDeviceNames(std::vector<std::string>& list) {
  ListMeterNames(kHygrotecNames, list);
}

const TDeviceClass TTrumeter::Row{
    .Name = "TTrumeter",
    .TypeName = {"Trumeter\rpanel meter", "Trumeter\rpanel meter", "Trumeter\rpanel meter"},
    .LibraryPage = "HW_Andere.bib",
    .Prefix = "DPM",
    .Label = {"DPM", "DPM", "DPM"},
    .DeviceName = {"DPM822", "DPM822", "DPM822"},
    .HelpContext = 36000,
    .Create = &ConstructDevice<TTrumeter>,
    .LibraryOrder = 2,
};

TTrumeter::TTrumeter() : TDMMInterface(Row) { BecomeVariant("DPM822", "Trumeter", 25); }

// "DPM821" and "DPM822" share type 25; the choice between them changes only the name.
int TTrumeter::DeviceTypeOfName(const std::string&) { return 25; }

void TTrumeter::FillDeviceNames(std::vector<std::string>& list) {
  list.assign({"DPM821", "DPM822"});
}

// A new meter class becomes known to the registry only when its Row is added here; the USB
// multimeter is registered along with the serial ones.
void RegisterMeterDrivers(TDeviceClassRegistry& registry) {
  static const TDeviceClass* const rows[] = {&TDMMInterface::Row, &TSartoriusInterface::Row,
                                             &THygrotecInterface::Row, &TTrumeter::Row,
                                             &THID_DMM::Row};
  registry.Register(rows);
}
