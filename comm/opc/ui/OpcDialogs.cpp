/*
 * Has the desktop run TOPCclientDlg models in the Qt view.
 */
#include "comm/opc/ui/OpcDialogs.h"

#include "comm/opc/ui/OpcClientDlgView.h"
#include "services/Desktop.h"

void AddOpcDialogs(TDesktop& desktop) { desktop.SetDialog<TOPCclientDlg>(&TOpcClientDlgView::Run); }
