/*
 * Ties each request type to the function that serves it on the desktop, so that a model can raise
 * a request without knowing the widgets behind it.
 */
#include "panel/framework/ui/FrameworkDialogs.h"

#include <QPointer>

#include "panel/framework/WebLink.h"
#include "panel/framework/ui/ElementFiles.h"
#include "panel/framework/ui/Frontpl.h"
#include "panel/framework/ui/PanelDlg.h"
#include "panel/framework/ui/PreviewDlg.h"
#include "services/Desktop.h"

void AddPanelFrameworkDialogs(TDesktop& desktop, TFrontplatte* window) {
  desktop.SetDialog<TPreviewDlgModel>(&RunPreviewForm);
  desktop.SetDialog<TPanelDlgRequest>(&RunPanelDlg);
  desktop.SetDialog<TClipboardBitmap>(&PutBitmapOnClipboard);
  desktop.SetDialog<TClipboardText>(&PutTextOnClipboard);
  desktop.SetDialog<TSaveFileRequest>(&RunSaveFileRequest);
  if (!window) return;
  // The QPointer turns null when the window is deleted, so a later request gives 0.
  desktop.SetDialog<TWindowIconSnapshot>(
      [window = QPointer<TFrontplatte>(window)](TWindowIconSnapshot& icon) {
        return window && window->SaveWindowIconJpeg(icon.NativePath) ? 1 : 0;
      });
}
