/*
 * Registers the function that runs the correction table's dialog model on the desktop.
 */
#include "blocks/analog/ui/AnalogDialogs.h"

#include "blocks/analog/ui/KorrekturtabelleDlg.h"
#include "services/Desktop.h"

void AddAnalogDialogs(TDesktop& desktop) {
  desktop.SetDialog<TKorrekturtabelleDlg>(&RunCorrectionTableDialog);
}
