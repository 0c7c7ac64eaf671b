#pragma once
// The string blocks that own a front-panel element: the text display shows the text of its input,
// the text input puts the text accepted on the panel on its output.
#include "blocks/panel/BT_Front.h"

class TNumDisplay;
class TFP_Str_Edit;

class TBTStrDisplay : public TBTFront {
public:
  static const TBlockClass Row;
  TBTStrDisplay() : TBTFront(Row) {}
  TNumDisplay* Display() const;
  void SimStart() override;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;
};

class TBTStrEdit : public TBTFront {
public:
  static const TBlockClass Row;
  TBTStrEdit() : TBTFront(Row) {}
  ~TBTStrEdit() override;
  TFP_Str_Edit* Input() const;
  void SetElement(TFP_Element* element) override;
  void SimStart() override;
  void Paint(TCanvas& canvas) override;
  // The element's accepted text onto the output.
  void TextAccepted(TFP_Element* sender);
};
