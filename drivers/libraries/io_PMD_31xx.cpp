/*
 * Drives analog outputs, digital lines and an event counter through the vendor library. A step
 * converts a changed output value with the range of its pin and writes the count with that same
 * range code. The pin dialog changes the range index, and the pin's limits are then taken from the
 * same table the step uses.
 */
#include "drivers/libraries/io_PMD_31xx.h"

#include "drivers/libraries/VendorLibraries.h"
#include "services/Props.h"
#include "services/Translate.h"

using namespace unilab;

TPMD_UOutPort::TPMD_UOutPort() {
  Name = Translate("Analog");
  SetChannelCount(8);
}

void TPMD_UOutPort::SetChannelCount(int n) {
  // Clearing first lets a second call replace the pins: the constructor makes 8, the device then
  // asks for 16 and gets 16, not 24.
  ClearPins();
  for (int i = 0; i < n; ++i) {
    TPin& p = AddPin(Translate("Kanal") + " " + std::to_string(i), "CH" + std::to_string(i), 0,
                     10.0L, true);
    p.Options[2] = AnalogPin;
    p.Settings[2] = 0;
  }
  SetIsInput(false);
}

void TPMD_UOutPort::MachEsJetzt() {
  if (!Loaded()) return;
  for (size_t i = 0; i < Pins.size(); ++i) {
    TPin& p = *Pins[i];
    Extended v = p.GetValue();
    // Kept from the last run: an unchanged value is not written again.
    if (v == p.LastValue) continue;
    p.LastValue = v;
    if (const TULRange* r = RangeAt(kRanges31xx, p.Settings[2])) {
      // The count only fits the range it was computed for, so conversion and output must share one
      // code.
      Word w = FromEngUnits(BaseAddress, r->Code, float(v));
      AOut(BaseAddress, int(i), r->Code, w);
    }
    // Reached only for a changed value; unchanged channels cost no wait.
    Delay(kPauseMs);
  }
}

const TDeviceClass TPMD_31xx::Row{
    .Name = "TPMD_31xx",
    .TypeName = {"Meilhaus\rRedLab PMD 31xx"},
    .LibraryPage = "meilhaus.bib",
    .Prefix = "PMD31xx-",
    .Label = {"RedLab PMD 31xx"},
    .DeviceName = {"RedLab PMD 31xx"},
    .Create = &ConstructDevice<TPMD_31xx>,
    .DriverFiles = {"cbw32.dll"},
    .LibraryOrder = 11,
    .Library = TVendorLib::Cbw32,
    .LibraryGuard = TLibraryGuard::Cancel,
};

TPMD_31xx::TPMD_31xx() : TUniLabDevice(Row) {
  AddPort<TULCounterResetPort>();
  AddPort<TULCounterPort>();
  AddPort<TPMD_UOutPort>().SetChannelCount(16);
  DigitalPort = &AddPort<TULBitPort>(Translate("Digital"), "Digital IO", "DIO", false);
}

void TPMD_31xx::ApplyBoardConfig() {
  // The digital port needs the address before its directions are set.
  PropagateBaseAddress();
  DigitalPort->SetConfig();
}

int TPMD_31xx::ConfigurePin(TPin& pin) {
  int result = RunPinDialog(pin, [&](TPropSheet& sheet, TFieldRows<TPin>& rows) {
    if (pin.Options[2] == AnalogPin) rows.Add(sheet, "OutputRange");
    else if (pin.Options[2] == DirectionPin) rows.Add(sheet, "Direction120");
  });
  // Whatever the result, an output's range follows its (possibly unchanged) range index.
  if (pin.Options[2] == AnalogPin)
    if (const TULRange* r = RangeAt(kRanges31xx, pin.Settings[2])) {
      pin.RangeMin = r->Min;
      pin.RangeMax = r->Max;
    }
  return result;
}
