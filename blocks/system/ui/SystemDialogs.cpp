/*
 * Makes TDllDlgView::Run the desktop's way of showing a TDLLDlg.
 */
#include "blocks/system/ui/SystemDialogs.h"

#include "blocks/system/ui/DllDlgView.h"
#include "services/Desktop.h"

void AddSystemDialogs(TDesktop& desktop) { desktop.SetDialog<TDLLDlg>(&TDllDlgView::Run); }
