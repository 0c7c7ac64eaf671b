#pragma once
// The base of blocks that own one front-panel element. The block names the class of the element
// it wants; the main window creates that element on the current panel when the block is placed
// or read, links both ways and names the element after the block's designator. In every step
// the block reads its element (operating elements) or drives it from its inputs (displays).
#include <string>

#include "core/GrundBT.h"

class TFP_Element;

class TBTFront : public TGrundBT {
public:
  // Body colours $EAEAEA / $CAA0A0, help context 17900; never creates the element.
  TBTFront();
  std::string_view ClassName() const override { return "TBTFront"; }

  // The standard hint, then the element's hint in double quotes on a line of its own.
  std::string GetHint() override;

protected:
  // The prefix of the current language.
  static std::string PrefixByLanguage(const char* de, const char* en, const char* fr);
  // Fill and outline colour of symbols: grey, red while selected.
  TColor SymbolPen() const { return Selected ? clRed : clBlack; }
};
