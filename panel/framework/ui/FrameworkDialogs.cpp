#include "panel/framework/ui/FrameworkDialogs.h"

#include "panel/framework/ui/ElementFiles.h"
#include "panel/framework/ui/PanelDlg.h"
#include "panel/framework/ui/PreviewDlg.h"
#include "services/Desktop.h"

void AddPanelFrameworkDialogs(TDesktop& desktop) {
  desktop.SetDialog<TPreviewDlgModel>(&RunPreviewForm);
  desktop.SetDialog<TPanelDlgRequest>(&RunPanelDlg);
  desktop.SetDialog<TClipboardBitmap>(&PutBitmapOnClipboard);
  desktop.SetDialog<TClipboardText>(&PutTextOnClipboard);
  desktop.SetDialog<TSaveFileRequest>(&RunSaveFileRequest);
}
