#pragma once
// Views of the display elements' parts that need more than painting: the plastic lamp control is
// shaped (clipped to its outer bevel) and spills its glow around it while lit.
#include "panel/framework/ui/FP_ElementView.h"

class TIAgaloLED;

class TIAgaloLEDView : public TControlView {
  Q_OBJECT
public:
  TIAgaloLEDView(TIAgaloLED& model, QWidget* parent);
  ~TIAgaloLEDView() override;
  void ControlChanged(TPanelControl& control, TControlChange change) override;

protected:
  void paintEvent(QPaintEvent* e) override;
  void moveEvent(QMoveEvent* e) override;

private:
  void UpdateShape();
  void UpdateGlow();
  void ScheduleGlow();
  class Halo;
  bool glowPending_ = false;
  Halo* halo_ = nullptr;
};

// Registers the views of this library's classes by class name.
void RegisterDisplayViews();
