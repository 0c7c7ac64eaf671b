#include "panel/recorders/ui/TabelleView.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>

#include "panel/recorders/FP_Tabelle.h"

TTabelleView::TTabelleView(TTabelle& model, QWidget* parent) : TFP_ElementView(model, parent) {}

void TTabelleView::contextMenuEvent(QContextMenuEvent* e) {
  auto* t = static_cast<TTabelle*>(Element());
  if (!t || t->userEdit) {
    e->ignore();  // in edit mode the design has its own menu
    return;
  }
  QMenu menu(this);
  QMenu* sub = nullptr;
  for (const TTabelle::TMenuItem& item : t->PopupMenuItems()) {
    if (item.InSubmenu) {
      if (!sub) sub = menu.addMenu(ToQString(t->SubmenuCaption()));
      sub->addAction(ToQString(item.Caption))->setData(item.Tag);
    } else {
      menu.addAction(ToQString(item.Caption))->setData(item.Tag);
    }
  }
  QPointer<TTabelleView> self(this);
  QAction* chosen = menu.exec(e->globalPos());
  // The element may be gone after the menu's own event loop.
  if (!self || !chosen || !Element()) return;
  static_cast<TTabelle*>(Element())->MenuCommand(chosen->data().toInt());
}

void RegisterTabelleViews() {
  // The grid hears the mouse pass over it too: the cursor shows where a column border can be taken.
  RegisterControlView("TMyStringGrid", [](TPanelControl& m, QWidget* parent) -> TControlView* {
    auto* v = new TControlView(m, parent);
    v->setMouseTracking(true);
    return v;
  });
  RegisterControlView("TTabelle", [](TPanelControl& m, QWidget* parent) -> TControlView* {
    return new TTabelleView(static_cast<TTabelle&>(m), parent);
  });
}
