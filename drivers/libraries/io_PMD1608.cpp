/*
 * Runs an analog, digital and counter module through the vendor library, with one port object per
 * function. The device passes its base address down before it configures the ports, because their
 * calls use their own copy. In a step the analog port reads its channels one after another, each
 * with the range chosen for that pin.
 */
#include "drivers/libraries/io_PMD1608.h"

#include "drivers/libraries/VendorLibraries.h"
#include "services/Props.h"
#include "services/Translate.h"

using namespace unilab;

TPMD1608_AInPort::TPMD1608_AInPort() {
  Name = ByLanguage("Analog IN", "Analogue IN", "Analogique IN");
  for (int n = 0; n < 8; ++n) {
    TPin& p = AddPin(Name + std::to_string(n), "CH" + std::to_string(n), -10.0L, 10.0L, true);
    p.RawMax = 65535;
    p.Options[2] = AnalogPin;
    p.Settings[1] = 0;  // +/- 10 V
  }
  SetIsInput(true);
}

void TPMD1608_AInPort::MachEsJetzt() {
  if (!Loaded()) return;
  for (size_t i = 0; i < Pins.size(); ++i) {
    TPin& p = *Pins[i];
    // If the stored index has no range, the first entry's code is used, so the channel is still
    // read.
    const TULRange* r = RangeAt(kRanges1608, p.Settings[1]);
    p.SetRaw(AIn(BaseAddress, int(i), r ? r->Code : kRanges1608[0].Code));
    Delay(kPauseMs);
  }
}

const TDeviceClass TPMD1608::Row{
    .Name = "TPMD1608",
    .TypeName = {"Meilhaus\rPMD-1608FS"},
    .LibraryPage = "meilhaus.bib",
    .Prefix = "1608FS-",
    .Label = {"PMD-1608FS"},
    .DeviceName = {"PMD-1608FS"},
    .Create = &ConstructDevice<TPMD1608>,
    .DriverFiles = {"cbw32.dll"},
    .LibraryOrder = 2,
    .Library = TVendorLib::Cbw32,
    .LibraryGuard = TLibraryGuard::Cancel,
};

TPMD1608::TPMD1608() : TUniLabDevice(Row) {
  AddPort<TPMD1608_AInPort>();
  AddPort<TULCounterResetPort>();
  AddPort<TULCounterPort>();
  DPort = &AddPort<TULBitPort>("Digital I/O", "DIO ", "DIO", true);
  // Positions follow the AddPort calls: counter reset, digital lines, counter, then the analog
  // inputs.
  StepOrder = {1, 3, 2, 0};
}

void TPMD1608::ApplyBoardConfig() {
  PropagateBaseAddress();
  if (Loaded()) SetConfig(BaseAddress, 8);
  DPort->SetConfig();
}

int TPMD1608::ConfigurePin(TPin& pin) {
  return RunPinDialog(pin, [&](TPropSheet& sheet, TFieldRows<TPin>& rows) {
    if (pin.Options[2] == AnalogPin) rows.Add(sheet, "Range1608");
    else if (pin.Options[2] == DirectionPin) rows.Add(sheet, "Direction150");
  });
}
