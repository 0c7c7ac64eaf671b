/*
 * Offers digital ports and an event counter on a board reached through the vendor library. The
 * constructor creates the ports and their step order, and the configuration code hands them the
 * board number before each digital port sets itself up.
 */
#include "drivers/libraries/io_PMD1024.h"

#include "drivers/libraries/VendorLibraries.h"

const TDeviceClass TPMD1024::Row{
    .Name = "TPMD1024",
    .TypeName = {"Meilhaus\rPMD-1024"},
    .LibraryPage = "meilhaus.bib",
    .Prefix = "1024-",
    .Label = {"PMD-1024"},
    .DeviceName = {"PMD-1024"},
    .Create = &ConstructDevice<TPMD1024>,
    .DriverFiles = {"cbw32.dll"},
    .LibraryOrder = 1,
    .Library = TVendorLib::Cbw32,
    .LibraryGuard = TLibraryGuard::Cancel,
};

TPMD1024::TPMD1024() : TUniLabDevice(Row) {
  PortA = &AddPort<TULBytePort>(10, 'A');
  PortB = &AddPort<TULBytePort>(11, 'B');
  PortC = &AddPort<TULNibblePort>();
  AddPort<TULCounterResetPort>();
  AddPort<TULCounterPort>();
  // A falling /RES clears the counter before the same step reads it.
  StepOrder = {3, 0, 1, 2, 4};
}

TIOPort* TPMD1024::DirectionPort(char letter) {
  // The cast gives the branches a common pointer type, since byte and nibble ports are different
  // classes. An unknown letter yields null.
  return letter == 'A'   ? PortA
         : letter == 'B' ? static_cast<TIOPort*>(PortB)
         : letter == 'C' ? PortC
                         : nullptr;
}

void TPMD1024::getKonfigData() {
  TUniLabDevice::getKonfigData();
  AddDirectionRows("ABC");
}

void TPMD1024::ApplyBoardConfig() {
  PropagateBaseAddress();  // each port configures the board it holds
  PortA->ConfigurePort();
  PortB->ConfigurePort();
  PortC->ConfigurePort();
}
