#pragma once
// The pen plotter's view: its pop-up menu outside edit mode; and the text writer of the
// plotter's paper.
#include "panel/framework/ui/FP_ElementView.h"

class TStiftplotter;
struct TBitmapText;

class TStiftplotterView : public TFP_ElementView {
  Q_OBJECT
public:
  TStiftplotterView(TStiftplotter& model, QWidget* parent);

protected:
  void contextMenuEvent(QContextMenuEvent* e) override;
};

void RegisterStiftplotterView();
// Writes the request's text onto its picture (nothing for an empty picture or text); 1 when
// written.
int WriteBitmapText(TBitmapText& request);
