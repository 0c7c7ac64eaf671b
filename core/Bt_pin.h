#pragma once
// The macro connector: a one-input block inside a macro's inner board whose designator number p
// makes it stand for macro pin p.
#include <functional>

#include "core/GrundBT.h"

class TBTPin : public TGrundBT {
public:
  static const TBlockClass Row;
  TBTPin();

  using TNotifyEvent = std::function<void(TBTPin& sender)>;
  TNotifyEvent OnNameChanged;  // after the properties dialog; the board copies the name
  std::string PinName;         // name of the macro pin (at most 5 characters)

  void Paint(TCanvas& canvas) override;
  const TBlockFields* ClassFields() const override;
  int EditProperties() override;
  std::string GetHint() override;
  void Calculate() override;
  void PaintLiveState(TCanvas& canvas) override;
};
