#include "panel/controls/ui/StiftplotterView.h"

#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPointer>

#include "panel/controls/FP_Stiftplotter.h"

TStiftplotterView::TStiftplotterView(TStiftplotter& model, QWidget* parent)
    : TFP_ElementView(model, parent) {}

void TStiftplotterView::contextMenuEvent(QContextMenuEvent* e) {
  auto* p = static_cast<TStiftplotter*>(Element());
  if (!p || p->userEdit) {
    e->ignore();  // in edit mode the design has its own menu
    return;
  }
  QMenu menu(this);
  for (const TStiftplotter::TMenuItem& item : p->PopupMenuItems())
    menu.addAction(ToQString(item.Caption))->setData(item.Tag);
  QPointer<TStiftplotterView> self(this);
  QAction* chosen = menu.exec(e->globalPos());
  // The element may be gone after the menu's own event loop.
  if (!self || !chosen || !Element()) return;
  static_cast<TStiftplotter*>(Element())->MenuClick(chosen->data().toInt());
}

void RegisterStiftplotterView() {
  SetElementView("TStiftplotter", &MakeElementView<TStiftplotterView, TStiftplotter>);
}

int WriteBitmapText(TBitmapText& request) {
  TBitmap& bmp = request.Bitmap;
  if (bmp.Empty() || request.Text.empty()) return 0;
  // The paper's pixels are the image's: the text is drawn straight into them.
  QImage image(reinterpret_cast<uchar*>(bmp.Bits()), bmp.Width(), bmp.Height(), bmp.Width() * 4,
               QImage::Format_RGB32);
  QPainter painter(&image);
  QtCanvas canvas(painter);
  canvas.Font = request.Font;
  canvas.Brush = TBrush{request.Background};
  canvas.TextOut(request.X, request.Y, request.Text);
  return 1;
}
