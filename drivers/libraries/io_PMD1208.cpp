/*
 * Holds the analog ports and the mode handling for a family of boards with switchable single-ended
 * or differential inputs. A mode change from the dialog, a record or a constructor goes through
 * SetDifferential, which stores it and calls the board's ApplyBoardConfig. That in turn rebuilds
 * the analog pins, passes on the board number and, with the library loaded, configures the
 * hardware.
 */
#include "drivers/libraries/io_PMD1208.h"

#include "drivers/libraries/VendorLibraries.h"
#include "hardware/Pin_edit.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

using namespace unilab;

TULDiffAInPort::TULDiffAInPort(bool engUnits) : EngUnits(engUnits) {
  Name = ByLanguage("Analog IN", "Analogue IN", "Analogique IN");
  SetIsInput(true);
  SetDiffInputs(false);
}

void TULDiffAInPort::SetDiffInputs(bool d) {
  size_t count = d ? 4 : 8;
  // An unchanged count keeps the pins and their settings. Otherwise all are dropped and created
  // anew with default ranges, so pointers to the old ones must not be kept.
  if (Pins.size() == count) return;
  ClearPins();
  for (size_t n = 0; n < count; ++n) {
    TPin& p = AddPin(Name + std::to_string(n), "CH" + std::to_string(n), -10.0L, 10.0L, d);
    p.RawMax = 4095;
    p.Options[0] = d ? 1 : 0;
    p.Settings[1] = 1;  // +/- 10 V
  }
}

void TULDiffAInPort::MachEsJetzt() {
  if (!Loaded()) return;
  for (size_t i = 0; i < Pins.size(); ++i) {
    TPin& p = *Pins[i];
    int code = 1;  // a single-ended channel always reads +/- 10 V
    // Only differential pins use their stored range. If RangeAt finds no entry for it, the code
    // stays at 1.
    if (p.Options[0] == 1)
      if (const TULRange* r = RangeAt(kRangesDiff, p.Settings[1])) code = r->Code;
    Word w = AIn(BaseAddress, int(i), code);
    // Either the library converts the reading for the range just used, or the raw code goes to the
    // pin, which scales it over its own limits with 4095 as the top.
    if (EngUnits) p.SetValue(ToEngUnits(BaseAddress, code, w));
    else p.SetRaw(w);
    Delay(kPauseMs);
  }
}

TPMD1208LS_AOutPort::TPMD1208LS_AOutPort(int rangeCode) : RangeCode(rangeCode) {
  Name = ByLanguage("Analog OUT", "Analogue OUT", "Analogique OUT");
  for (int n = 0; n < 2; ++n)
    AddPin(Name + std::to_string(n), "DA" + std::to_string(n), 0, 5.0L, false);
  SetIsInput(false);
}

void TPMD1208LS_AOutPort::MachEsJetzt() {
  if (!Loaded()) return;
  for (size_t i = 0; i < Pins.size(); ++i) {
    // The same range code must serve the conversion and the output, or the code written would
    // stand for another voltage.
    Word w = FromEngUnits(BaseAddress, RangeCode, float(Pins[i]->GetValue()));
    AOut(BaseAddress, int(i), RangeCode, w);
    Delay(kPauseMs);
  }
}

const TDeviceClass TPMD1208LS::Row{
    .Name = "TPMD1208LS",
    .TypeName = {"Meilhaus\rPMD-1208LS"},
    .LibraryPage = "meilhaus.bib",
    .Prefix = "1208LS-",
    .Label = {"PMD-1208LS"},
    .DeviceName = {"PMD-1208LS"},
    .Create = &ConstructDevice<TPMD1208LS>,
    .DriverFiles = {"cbw32.dll"},
    .LibraryOrder = 3,
    .Library = TVendorLib::Cbw32,
    .LibraryGuard = TLibraryGuard::Cancel,
};
const TDeviceClass TPMD1208FS::Row{
    .Name = "TPMD1208FS",
    .TypeName = {"Meilhaus\rPMD-1208FS"},
    .LibraryPage = "meilhaus.bib",
    .Prefix = "1208FS-",
    .Label = {"PMD-1208FS"},
    .DeviceName = {"PMD-1208FS"},
    .Create = &ConstructDevice<TPMD1208FS>,
    .DriverFiles = {"cbw32.dll"},
    .LibraryOrder = 4,
    .Library = TVendorLib::Cbw32,
    .LibraryGuard = TLibraryGuard::Cancel,
};
const TDeviceClass TPMD1408FS::Row{
    .Name = "TPMD1408FS",
    .TypeName = {"Meilhaus\rPMD-1408FS"},
    .LibraryPage = "meilhaus.bib",
    .Prefix = "1408FS-",
    .Label = {"PMD-1408FS"},
    .DeviceName = {"PMD-1408FS"},
    .Create = &ConstructDevice<TPMD1408FS>,
    .DriverFiles = {"cbw32.dll"},
    .LibraryOrder = 5,
    .Library = TVendorLib::Cbw32,
    .LibraryGuard = TLibraryGuard::Cancel,
};

TPMD1208LS::TPMD1208LS() : TPMD1208LS(Row, 101) {}

TPMD1208LS::TPMD1208LS(const TDeviceClass& row, int outputRangeCode) : TULModeDevice(row, "AB") {
  AIn = &AddPort<TULDiffAInPort>(true);
  AddPort<TPMD1208LS_AOutPort>(outputRangeCode);
  PortA = &AddPort<TULBytePort>(10, 'A');
  PortB = &AddPort<TULBytePort>(11, 'B');
  AddPort<TULCounterResetPort>();
  AddPort<TULCounterPort>();
  // Positions in the order of the AddPort calls: counter reset, ports A and B, analog outputs,
  // counter, and the analog inputs last.
  StepOrder = {4, 2, 3, 1, 5, 0};
  // Needs AIn, PortA and PortB in place. Called from this constructor, it reaches this class's
  // ApplyBoardConfig even while a derived board is being built.
  SetDifferential(false);  // with the library present this configures board 0
  BaseAddress = 0;
}

TPMD1208FS::TPMD1208FS() : TPMD1208FS(Row) {}
// Differs from its base in the row and in the output range code, 114 instead of 101; the ports and
// their order are the same.
TPMD1208FS::TPMD1208FS(const TDeviceClass& row) : TPMD1208LS(row, 114) {}
TPMD1408FS::TPMD1408FS() : TPMD1208FS(Row) {}

TIOPort* TPMD1208LS::DirectionPort(char letter) {
  return letter == 'A' ? PortA : letter == 'B' ? PortB : nullptr;
}

TULModeDevice::TULModeDevice(const TDeviceClass& row, const char* directionLetters)
    : TUniLabDevice(row), letters_(directionLetters) {}

const TFieldTable<TULModeDevice>& TULModeDevice::Fields() {
  using F = TFieldOf<TULModeDevice>;
  static const TFieldTable<TULModeDevice> table{
      F::DialogOnly(
          "Mode", [](const TULModeDevice& d) { return d.Differential ? 1 : 0; },
          [](TULModeDevice& d, int v) { d.SetDifferential(v != 0); })
          .ComboRow(
              "Modus",
              [] {
                return std::vector<std::string>{"Single-ended", "Differential"};
              },
              120),
  };
  return table;
}

void TULModeDevice::getKonfigData() {
  TUniLabDevice::getKonfigData();
  AddDirectionRows(letters_);
  if (RuntimeMode || StandaloneMode) return;  // the mode changes the pin layout
  KonfigSheet().AddCaptionProp(Translate("Analog"));
  TProp& mode = AddKonfigRow(Fields(), "Mode");
  // The module and the pin editor follow the mode at once; Cancel brings the stored one back.
  mode.OnChange = [this](TProp& p) {
    SetDifferential(static_cast<TComboProp&>(p).ItemIndex() != 0);
    Settle();
    SetPinEditorPorts();
  };
}

void TULModeDevice::SetDifferential(bool value) {
  Differential = value;
  ApplyBoardConfig();
}

void TPMD1208LS::ApplyBoardConfig() {
  AIn->SetDiffInputs(Differential);
  PropagateBaseAddress();
  if (Loaded()) {
    // Four differential channels or eight single-ended ones, matching the pin count set above.
    SetConfig(BaseAddress, Differential ? 4 : 8);
    PortA->ConfigurePort();
    PortB->ConfigurePort();
  }
}

void TULModeDevice::RecordFields(TRecordFields& f) {
  // The mode first: the analog port gets the stored pin count before its record is read.
  bool d = Differential;
  f.Boolean("Differential", d);
  // Applied before the base reads the ports: a record with four differential channels would
  // otherwise meet a port that still has eight pins.
  if (f.Reading()) SetDifferential(d);
  TUniLabDevice::RecordFields(f);
  // The ports take the module's board number, whatever the record held.
  if (f.Reading()) PropagateBaseAddress();
}

int TULModeDevice::ConfigurePin(TPin& pin) {
  return RunPinDialog(
      pin, [](TPropSheet& sheet, TFieldRows<TPin>& rows) { rows.Add(sheet, "RangeDiff"); });
}
