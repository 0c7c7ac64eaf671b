/*
 * Drops what a block remembers of its element on relinking, and clears the element's back pointer
 * on destruction if it still names this block.
 */
#include "blocks/panel/BT_Front.h"

#include "panel/framework/FP_Element.h"

TBTFront::TBTFront(const TBlockClass& row) : TGrundBT(row) {
  BodyColor1 = RGB(0xEA, 0xEA, 0xEA);
  BodyColor2 = RGB(0xA0, 0xA0, 0xCA);
}

TBTFront::~TBTFront() {
  if (Element && Element->Block == this) Element->Block = nullptr;
}

void TBTFront::SetElement(TFP_Element* element) {
  // A new element at the old address would otherwise pass the pointer comparison in ElementAs with
  // a stale cast.
  linked_ = nullptr;
  linkedType_ = nullptr;
  typed_ = nullptr;
  TGrundBT::SetElement(element);
}

std::string TBTFront::GetHint() {
  std::string text = TGrundBT::GetHint();
  if (Element && !Element->Hint().empty()) text += "\r\"" + Element->Hint() + "\"";
  return text;
}
