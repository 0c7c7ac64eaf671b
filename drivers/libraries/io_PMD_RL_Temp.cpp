/*
 * Reads temperature modules once a second and runs their digital lines, voltage inputs and counter
 * through the vendor library. The temperature and voltage ports each keep their own time mark, set
 * at start and tested in the step. Four device classes share one base, which configures the
 * digital lines and picks the dialog rows by the kind stored in the pin. The variant with voltage
 * inputs discards the ports its base constructor added and builds its own set.
 */
#include "drivers/libraries/io_PMD_RL_Temp.h"

#include "drivers/libraries/VendorLibraries.h"
#include "hardware/HardwareClock.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

using namespace unilab;

namespace {
// The millisecond tick count as the module's 32-bit counter, which wraps after 49 days.
uint32_t Now() { return uint32_t(hwclock::TickCount()); }

// True once a second; a counter that wrapped starts the second again.
bool SecondElapsed(uint32_t& mark) {
  uint32_t now = Now();
  if (now < mark) mark = now;
  // With the mark at 5000, a call at 5999 returns false and one at 6000 returns true. The mark
  // then moves to the time of the call, so a late call shifts the following ones too.
  if (now - mark < 1000) return false;
  mark = now;
  return true;
}
}  // namespace

TPMD_Temp_Temp::TPMD_Temp_Temp() {
  Name = Translate("Temperatur");
  // CjcCount is still 2 here, which gives ten pins.
  BuildPins(8);
  SetIsInput(true);
}

void TPMD_Temp_Temp::BuildPins(int channels) {
  ClearPins();
  std::string t = Translate("Temperatur");
  for (int n = 0; n < channels; ++n)
    AddPin(t + " " + std::to_string(n), "T" + std::to_string(n), -10000, 10000, true);
  for (int k = 0; k < CjcCount; ++k) {
    // A single cold-junction channel is named CJC without a number; two become CJC0 and CJC1.
    std::string suffix = CjcCount > 1 ? std::to_string(k) : std::string();
    AddPin(t + " CJC" + suffix, "CJC" + suffix, -10000, 10000, true);
  }
  for (auto& p : Pins) p->Options[2] = TemperaturePin;
}

int TPMD_Temp_Temp::ChannelOf(size_t pin) const {
  // With ten pins and two cold junctions, plain is 8: pin 7 stays channel 7, pin 8 becomes 8 + 128
  // - 8 = 128 and pin 9 becomes 129. The cold-junction pins must therefore stay last.
  size_t plain = Pins.size() - size_t(CjcCount);
  return pin < plain ? int(pin) : int(pin + 128 - plain);
}

void TPMD_Temp_Temp::SimStart() {
  // Starting the second here puts the first reading about one second after the start.
  PollMark = Now();
  TIOPort::SimStart();
}

void TPMD_Temp_Temp::MachEsJetzt() {
  // Loaded is tested first, so the mark does not move while the library is absent.
  if (!Loaded() || !SecondElapsed(PollMark)) return;
  for (size_t i = 0; i < Pins.size(); ++i) {
    TPin& p = *Pins[i];
    p.SetValue(TIn(BaseAddress, ChannelOf(i), p.Settings[1], p.Settings[2]));
  }
}

void TPMD_Temp_Temp::RecordFields(TRecordFields& f) {
  TIOPort::RecordFields(f);
  // The kind is set again after loading, so that the pin dialog offers unit and filter whatever
  // the record held.
  if (f.Reading())
    for (auto& p : Pins) p->Options[2] = TemperaturePin;
}

TPMD_Temp_Temp4::TPMD_Temp_Temp4() {
  // The base constructor has already built its ten pins. The count must change before BuildPins
  // runs again, which then replaces them with four channels and one cold junction.
  CjcCount = 1;
  BuildPins(4);
}

TPMD_Temp_AIN::TPMD_Temp_AIN() {
  Name = Translate("Analog");
  for (int n = 0; n < 4; ++n) {
    TPin& p = AddPin(Translate("Spannung") + " " + std::to_string(n), "V" + std::to_string(n),
                     -10.0L, 10.0L, true);
    p.RawMax = 65535;
    p.Options[2] = AnalogPin;
  }
  SetIsInput(true);
}

void TPMD_Temp_AIN::SimStart() {
  PollMark = Now();
  TIOPort::SimStart();
}

void TPMD_Temp_AIN::MachEsJetzt() {
  if (!Loaded() || !SecondElapsed(PollMark)) return;
  for (size_t i = 0; i < Pins.size(); ++i) Pins[i]->SetValue(VIn(BaseAddress, int(i)));
}

TPMD_Temp_Counter::TPMD_Temp_Counter() {
  Name = "Counter";
  TPin& cnt = AddPin("Counter value", "CNT", 0, 4294967295.0L, false);
  cnt.IsOutput = 0;
  TPin& rst = AddPin("Counter reset", "|RST", 0, 5.0L, false);
  rst.IsOutput = 1;
}

void TPMD_Temp_Counter::MachEsJetzt() {
  // The step uses pins 0 and 1 by position, so both must exist.
  if (!Loaded() || Pins.size() < 2) return;
  TPin& rst = *Pins[1];
  uint8_t level = rst.GetBool() ? 1 : 0;
  // Both edges are remembered, but only the change from high to low clears. Clearing comes before
  // the read below, so the same step already fetches the count after the clear.
  if (level != rst.LastState) {
    rst.LastState = level;
    if (!level) CLoad32(BaseAddress);
  }
  Pins[0]->SetValue(Extended(CIn32(BaseAddress)));
  Delay(kPauseMs);
}

const TDeviceClass TPMD_Temp::Row{
    .Name = "TPMD_Temp",
    .TypeName = {"Meilhaus\rRedLab TEMP / TC"},
    .LibraryPage = "meilhaus.bib",
    .Prefix = "RLTEMP-",
    .Label = {"RedLab TEMP / TC"},
    .DeviceName = {"RedLab TEMP / TC"},
    .Create = &ConstructDevice<TPMD_Temp>,
    .DriverFiles = {"cbw32.dll"},
    .LibraryOrder = 7,
    .Library = TVendorLib::Cbw32,
    .LibraryGuard = TLibraryGuard::Cancel,
};
const TDeviceClass TPMD_RL5201::Row{
    .Name = "TPMD_RL5201",
    .TypeName = {"Meilhaus\rRedLab RL5201"},
    .LibraryPage = "meilhaus.bib",
    .Prefix = "RLTEMP-",
    .Label = {"RedLab RL5201"},
    .DeviceName = {"RedLab RL5201"},
    .Create = &ConstructDevice<TPMD_RL5201>,
    .DriverFiles = {"cbw32.dll"},
    .LibraryOrder = 8,
    .Library = TVendorLib::Cbw32,
    .LibraryGuard = TLibraryGuard::Cancel,
};
const TDeviceClass TPMD_RL5203::Row{
    .Name = "TPMD_RL5203",
    .TypeName = {"Meilhaus\rRedLab RL5203"},
    .LibraryPage = "meilhaus.bib",
    .Prefix = "RLTEMP-",
    .Label = {"RedLab RL5203"},
    .DeviceName = {"RedLab RL5203"},
    .Create = &ConstructDevice<TPMD_RL5203>,
    .DriverFiles = {"cbw32.dll"},
    .LibraryOrder = 9,
    .Library = TVendorLib::Cbw32,
    .LibraryGuard = TLibraryGuard::Cancel,
};
const TDeviceClass TPMD_RLTempAI::Row{
    .Name = "TPMD_RLTempAI",
    .TypeName = {"Meilhaus\rRL TEMP/TC-AI"},
    .LibraryPage = "meilhaus.bib",
    .Prefix = "RLTEMP-",
    .Label = {"RL TEMP/TC-AI"},
    .DeviceName = {"RL TEMP/TC-AI"},
    .Create = &ConstructDevice<TPMD_RLTempAI>,
    .DriverFiles = {"cbw32.dll"},
    .LibraryOrder = 10,
    .Library = TVendorLib::Cbw32,
    .LibraryGuard = TLibraryGuard::Cancel,
};

TPMD_Temp::TPMD_Temp() : TPMD_Temp(Row) {}

TPMD_Temp::TPMD_Temp(const TDeviceClass& row) : TUniLabDevice(row) {
  AddPort<TPMD_Temp_Temp>();
  DigitalPort = &AddPort<TULBitPort>("Digital IO", "Digital IO", "IO", false);
}

TPMD_RL5201::TPMD_RL5201() : TPMD_Temp(Row) {}
TPMD_RL5203::TPMD_RL5203() : TPMD_Temp(Row) {}

TPMD_RLTempAI::TPMD_RLTempAI() : TPMD_Temp(Row) {
  // The base constructor has already added an eight-channel temperature port and a digital port.
  // Both are dropped here, so DigitalPort must be set again below before ApplyBoardConfig uses it.
  ClearSubPorts();
  AddPort<TPMD_Temp_Temp4>();
  AddPort<TPMD_Temp_AIN>();
  DigitalPort = &AddPort<TULBitPort>("Digital IO", "Digital IO", "IO", false);
  // The other modules of this family leave CounterPort null.
  CounterPort = &AddPort<TPMD_Temp_Counter>();
}

void TPMD_Temp::ApplyBoardConfig() {
  // The address has to reach the digital port before its directions are written.
  PropagateBaseAddress();
  DigitalPort->SetConfig();
}

int TPMD_Temp::ConfigurePin(TPin& pin) {
  return RunPinDialog(pin, [&](TPropSheet& sheet, TFieldRows<TPin>& rows) {
    // A pin of another kind, such as those of the counter, gets no row.
    switch (pin.Options[2]) {
      case AnalogPin: sheet.AddCaptionProp("To be configured with InstaCal!"); break;
      case DirectionPin: rows.Add(sheet, "Direction120"); break;
      case TemperaturePin:
        rows.Add(sheet, "Unit");
        rows.Add(sheet, "Filter");
        break;
    }
  });
}
