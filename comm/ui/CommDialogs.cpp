/*
 * Has the desktop run TByte_Dlg models in the Qt view.
 */
#include "comm/ui/CommDialogs.h"

#include "comm/ui/ByteDlgView.h"
#include "services/Desktop.h"

void AddCommDialogs(TDesktop& desktop) { desktop.SetDialog<TByte_Dlg>(&TByteDlgView::Run); }
