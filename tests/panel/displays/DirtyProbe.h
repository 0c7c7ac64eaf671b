#pragma once
// Records the areas a control asks to be repainted: each partial area, and whether the whole face
// was asked for.
#include <vector>

#include "panel/framework/FP_Element.h"

class DirtyProbe : public TControlObserver {
public:
  explicit DirtyProbe(TPanelControl& c) : c_(c) { c_.AddObserver(this); }
  ~DirtyProbe() override { c_.RemoveObserver(this); }
  void ControlChanged(TPanelControl& c, TControlChange change) override {
    if (change == TControlChange::InvalidateRect) Rects.push_back(c.InvalidRect());
    if (change == TControlChange::Invalidate) Whole = true;
  }
  void Clear() {
    Rects.clear();
    Whole = false;
  }
  std::vector<TRect> Rects;
  bool Whole = false;

private:
  TPanelControl& c_;
};
