#pragma once
// The value table's view: its pop-up menu (export, copy and the hand-offs) outside edit mode;
// the grid's view follows the mouse for the column borders.
#include "panel/framework/ui/FP_ElementView.h"

class TTabelle;

class TTabelleView : public TFP_ElementView {
  Q_OBJECT
public:
  TTabelleView(TTabelle& model, QWidget* parent);

protected:
  void contextMenuEvent(QContextMenuEvent* e) override;
};

void RegisterTabelleViews();
