#include "hardware/ui/HardwareDialogs.h"

#include "hardware/ui/LcdDlgView.h"
#include "hardware/ui/PinEditView.h"
#include "services/Desktop.h"

void AddHardwareDialogs(TDesktop& desktop) {
  // The one pin dialog takes the captions of the language chosen at the start.
  PinPortDlg().FormCreate();
  desktop.SetDialog<TPinPortDlg>(&RunPinPortDlg);
  desktop.SetDialog<TLCDDlg>(&TLcdDlgView::Run);
  desktop.SetDialog<TLCDFormatDLG>(&TLcdFormatDlgView::Run);
}
