/*
 * Drives a multifunction board through the vendor library, with each port making its own calls and
 * pausing after them. The device builds the ports, fixes the order in which they step and
 * reconfigures the board when the input mode changes. A flag shared by all such devices keeps
 * their steps from nesting during those pauses.
 */
#include "drivers/libraries/io_PMD1008.h"

#include "drivers/libraries/VendorLibraries.h"
#include "hardware/HardwareClock.h"
#include "services/Translate.h"

using namespace unilab;

bool TPMD1008::StepGuard = false;

TPMD1008_AOutPort::TPMD1008_AOutPort() {
  Name = ByLanguage("Analog OUT", "Analogue OUT", "Analogique OUT");
  for (int n = 0; n < 2; ++n) {
    TPin& p = AddPin(Name + std::to_string(n), "DA" + std::to_string(n), 0, 5.0L, false);
    p.RawMax = 1023;
  }
  SetIsInput(false);
}

void TPMD1008_AOutPort::MachEsJetzt() {
  if (!Loaded()) return;
  for (size_t i = 0; i < Pins.size(); ++i) {
    // Sends the pin's raw code without a library conversion: with RawMax 1023, 0 V is 0 and 5 V is
    // 1023.
    AOut(BaseAddress, int(i), 101, Pins[i]->GetRaw());
    Delay(kPauseMs);
  }
}

TPMD1008_IO_IN0bis3::TPMD1008_IO_IN0bis3() {
  Name = "Digital IN DI0..DI3";
  for (int n = 0; n < 4; ++n)
    AddPin("Digital IN" + std::to_string(n), "DI" + std::to_string(n), 0, 5.0L, false);
  SetIsInput(true);
}

void TPMD1008_IO_IN0bis3::MachEsJetzt() {
  if (!Loaded()) return;
  // One stamp for all four lines, taken before the first read, although the pauses spread the
  // reads out in time.
  int64_t stamp = hwclock::Counter();
  for (size_t i = 0; i < Pins.size(); ++i) {
    // Exactly 1 is high: any other answer reads low.
    Pins[i]->SetValue(DBitIn(BaseAddress, int(i)) == 1 ? 5.0L : 0.0L);
    Pins[i]->Stamp = stamp;
    Delay(kPauseMs);
  }
}

TPMD1008_IO_OUT0bis3::TPMD1008_IO_OUT0bis3() {
  Name = "Digital OUT DO0..DO3";
  for (int n = 0; n < 4; ++n)
    AddPin("Digital OUT" + std::to_string(n), "DO" + std::to_string(n), 0, 5.0L, false);
  SetIsInput(false);
}

void TPMD1008_IO_OUT0bis3::MachEsJetzt() {
  if (!Loaded()) return;
  for (size_t i = 0; i < Pins.size(); ++i) {
    // Exactly 2.5 V still counts as low.
    DBitOut(BaseAddress, int(i), Pins[i]->GetValue() > 2.5L ? 1 : 0);
    Delay(kPauseMs);
  }
}

TPMD1008_DIR0bis3::TPMD1008_DIR0bis3() {
  Name = ByLanguage("Richtung DR0..DR3 (Low=Ausgang)", "Direction DR0..DR3 (Low=Output)",
                    "Direction DR0..DR3 (Bas=Sortie)");
  for (int n = 0; n < 4; ++n)
    AddPin(ByLanguage("Richtung DR", "Direction DR", "Direction DR") + std::to_string(n),
           "DR" + std::to_string(n), 0, 5.0L, false);
  SetIsInput(false);
}

void TPMD1008_DIR0bis3::MachEsJetzt() {
  if (!Loaded()) return;
  int mask = 0;
  for (size_t i = 0; i < Pins.size() && i < 4; ++i)
    if (Pins[i]->GetValue() > 2.5L) mask |= 1 << i;
  // LastMask starts at -1, which no mask equals, so the first step always goes on. DR0 and DR2
  // high give mask 5.
  if (mask == LastMask) return;
  LastMask = mask;
  for (int i = 0; i < 4 && size_t(i) < Pins.size(); ++i) {
    bool high = mask & (1 << i);
    // Only a line whose direction differs from the last one sent costs a library call and a pause.
    // As the lines start out as inputs, a first step with all pins high sends nothing.
    if (high && BitIsInput[i] == 0) {
      DConfigBit(BaseAddress, i, kInput);
      Delay(kPauseMs);
    } else if (!high && BitIsInput[i] == 1) {
      DConfigBit(BaseAddress, i, kOutput);
      Delay(kPauseMs);
    }
    BitIsInput[i] = high ? 1 : 0;
  }
}

const TDeviceClass TPMD1008::Row{
    .Name = "TPMD1008",
    .TypeName = {"Meilhaus\rPMD-1008"},
    .LibraryPage = "meilhaus.bib",
    .Prefix = "PMD",
    .Label = {"PMD-1008"},
    .DeviceName = {"PMD-1008"},
    .HelpContext = 18832,
    .Create = &ConstructDevice<TPMD1008>,
    .DriverFiles = {"cbw32.dll"},
    .LibraryOrder = 6,
    .Library = TVendorLib::Cbw32,
    .LibraryGuard = TLibraryGuard::Cancel,
};

TPMD1008::TPMD1008() : TULModeDevice(Row, "ABC") {
  AIn = &AddPort<TULDiffAInPort>(false);
  AddPort<TPMD1008_AOutPort>();
  AddPort<TPMD1008_IO_IN0bis3>();
  AddPort<TPMD1008_IO_OUT0bis3>();
  AddPort<TPMD1008_DIR0bis3>();
  PortA = &AddPort<TULBytePort>(10, 'A');
  PortB = &AddPort<TULBytePort>(11, 'B');
  PortC = &AddPort<TULNibblePort>();
  AddPort<TULCounterResetPort>();
  AddPort<TULCounterPort>();
  // Positions in the order of the AddPort calls: counter reset first, then directions, digital and
  // analog outputs, and after them the counter, the analog inputs and DI0..DI3.
  StepOrder = {8, 4, 5, 6, 7, 3, 1, 9, 0, 2};
  // Runs ApplyBoardConfig, which uses AIn and the three digital ports, so it must follow their
  // creation.
  SetDifferential(false);
  BaseAddress = 0;
}

std::string TPMD1008::Praefix() { return ProgramSettings().CurrentLanguage == 0 ? "PMD" : "mLb"; }

TIOPort* TPMD1008::DirectionPort(char letter) {
  return letter == 'A'   ? PortA
         : letter == 'B' ? static_cast<TIOPort*>(PortB)
         : letter == 'C' ? PortC
                         : nullptr;
}

void TPMD1008::ApplyBoardConfig() {
  // The pin count and the ports' board number come first, so both are right even when the library
  // is not loaded.
  AIn->SetDiffInputs(Differential);
  PropagateBaseAddress();
  // A library that fails while the module is configured leaves the device as it is.
  try {
    if (Loaded()) {
      SetConfig(BaseAddress, Differential ? 4 : 8);
      PortA->ConfigurePort();
      PortB->ConfigurePort();
      PortC->ConfigurePort();
    }
  } catch (...) {}
}

void TPMD1008::MachEsJetzt() {
  if (StepGuard) return;
  StepGuard = true;
  // The destructor clears the flag on an exception too; otherwise one failed step would stop every
  // such device for good.
  struct Clear {
    ~Clear() { TPMD1008::StepGuard = false; }
  } clear;
  TULModeDevice::MachEsJetzt();
}
