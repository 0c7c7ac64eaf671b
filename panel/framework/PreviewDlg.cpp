/*
 * Holds the state and arithmetic of the print preview without widgets: the place of the paper, the
 * dragging of the picture, the zoom and the inscription. Mouse moves count only after a press has
 * started a drag; zoom and inscription changes are stored first and then reported through
 * callbacks. The dialog itself and the clipboard copy are handed to the desktop service.
 */
#include "panel/framework/PreviewDlg.h"

#include "services/Desktop.h"
#include "services/Translate.h"

// The paper keeps its proportions and has a 5 pixel margin on the side that limits it. A 2100 x
// 2970 page in a 300 x 310 panel becomes 300 high and 212 wide, with its left edge at 44.
TRect TPreviewDlgModel::FitPaper(TSize page, TSize panel) {
  // 64-bit values keep the products below from overflowing with large pages.
  const long long w = page.cx, h = page.cy;
  auto byHeight = [&] {
    int ph = panel.cy - 10;
    int pw = h > 0 ? (int)(ph * w / h) : 0;
    int left = (panel.cx - pw) / 2;
    return TRect{left, 5, left + pw, 5 + ph};
  };
  auto byWidth = [&] {
    int pw = panel.cx - 10;
    int ph = w > 0 ? (int)(pw * h / w) : 0;
    int top = (panel.cy - ph) / 2;
    return TRect{5, top, 5 + pw, top + ph};
  };
  if (w < h) {
    TRect r = byHeight();
    // In a panel only 200 wide, the 212 from above does not fit, so the width decides: 190 x 268.
    if (r.Width() > panel.cx) r = byWidth();
    return r;
  }
  // Square pages take this path too.
  TRect r = byWidth();
  if (r.Height() > panel.cy) r = byHeight();
  return r;
}

void TPreviewDlgModel::MousePress(TPoint p) {
  // The press alone ends centring, even if no movement follows.
  Centre = false;
  Dragging = true;
  LastMouse = p;
}

bool TPreviewDlgModel::MouseMove(TPoint p) {
  if (!Dragging) return false;
  PictureOffset.X += p.X - LastMouse.X;
  PictureOffset.Y += p.Y - LastMouse.Y;
  // Each move adds only the step since the last one: a press at 10 and moves to 15 and 18 add 5
  // and 3. With the old point kept, the second move would add 8.
  LastMouse = p;
  return true;
}

void TPreviewDlgModel::ZoomChanged(int position) {
  // Positions are held within 0..200, so 250 becomes 200; the callback runs even if the value
  // stays the same.
  ZoomPos = position < 0 ? 0 : position > 200 ? 200 : position;
  if (OnZoomChange) OnZoomChange();
}

void TPreviewDlgModel::InscriptionAccepted(const std::string& headline,
                                           const std::vector<std::string>& lines) {
  SetHeadline(headline);
  CommentLines = lines;
  // Raised after both parts are set, so the handler sees headline and comment together.
  if (OnBeschriftungChange) OnBeschriftungChange();
}

TPreviewDlgTexts PreviewDlgTexts() {
  TPreviewDlgTexts t;
  t.Setup = "&Setup...";
  t.Max = "Max";
  t.Min = "Min";
  t.Ok = "&OK";
  t.Background = "&" + Translate("Hintergrund");
  switch (ProgramSettings().CurrentLanguage) {
    case 1:
      t.Caption = "Preview";
      t.Size = "Size";
      t.Inscription = "&Inscription...";
      // A single "&" marks the access key, and "&&" shows one ampersand.
      t.Mono = "&Black&&White";
      t.Centre = "&Center";
      t.Cancel = "&Cancel";
      t.Print = "&Print";
      t.TextCaption = "Inscription for printout";
      t.Headline = "Headline";
      t.Comment = "Comment";
      t.Finished = "&Finished";
      break;
    case 2:
      t.Caption = "Vue pr\xE9liminaire";
      t.Size = "Dimensions";
      t.Inscription = "&Inscription...";
      t.Mono = "&Noir&&Blanc";
      t.Centre = "&Centrer";
      t.Cancel = "&Annuler";
      t.Print = "&Imprimer";
      t.TextCaption = "Inscription pour sortie imprimante";
      t.Headline = "En-t\xEAte";
      t.Comment = "Commentaire";
      t.Finished = "&Terminer";
      break;
    // Any other language number gets the German texts.
    default:
      t.Caption = "Schreiber-Druckvorschau";
      t.Size =
          "Gr\xF6\xDF"
          "e";
      t.Inscription = "&Beschriftung...";
      t.Mono = "s/w-&Druck";
      t.Centre = "Seitenmitte";
      t.Cancel = "&Abbrechen";
      t.Print = "Drucken";
      t.TextCaption = "Ausdruck beschriften...";
      t.Headline =
          "\xDC"
          "berschrift";
      t.Comment = "Kommentar";
      t.Finished = "Beschriftung fertigstellen";
      break;
  }
  return t;
}

int RunPreviewDlg(TPreviewDlgModel& model) { return Desktop().RunDialog(model, kPreviewCancel); }

TPrinterSeam* Printer() { return Desktop().Printer(); }

void CopyBitmapToClipboard(TSize size, const std::function<void(TCanvas&)>& paint) {
  // The bitmap lives only for this call, so the desktop has to finish painting from it before
  // `RunDialog` returns.
  TClipboardBitmap bitmap{size, paint};
  Desktop().RunDialog(bitmap, 0);
}
