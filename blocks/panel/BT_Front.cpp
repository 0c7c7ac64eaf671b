#include "blocks/panel/BT_Front.h"

#include "panel/framework/FP_Element.h"
#include "services/Translate.h"

TBTFront::TBTFront() {
  BodyColor1 = RGB(0xEA, 0xEA, 0xEA);
  BodyColor2 = RGB(0xA0, 0xA0, 0xCA);
  HelpContext = 17900;
}

std::string TBTFront::GetHint() {
  std::string text = TGrundBT::GetHint();
  if (Element && !Element->Hint().empty()) text += "\r\"" + Element->Hint() + "\"";
  return text;
}

std::string TBTFront::PrefixByLanguage(const char* de, const char* en, const char* fr) {
  return ByLanguage(de, en, fr);
}
