#pragma once
// The pen plotter's view: its pop-up menu outside edit mode; installs the text writer of the
// plotter's paper.
#include "panel/framework/ui/FP_ElementView.h"

class TStiftplotter;

class TStiftplotterView : public TFP_ElementView {
  Q_OBJECT
public:
  TStiftplotterView(TStiftplotter& model, QWidget* parent);

protected:
  void contextMenuEvent(QContextMenuEvent* e) override;
};

void RegisterStiftplotterView();
