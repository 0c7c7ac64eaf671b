#pragma once
// The base of blocks that own one front-panel element. The block's row names the class of the
// element it wants; the main window creates that element on the current panel when the block is
// placed or read, links both ways and names the element after the block's designator. In every
// step the block reads its element (operating elements) or drives it from its inputs (displays).
// Blocks of this family check their element before use: a block read from a library page has
// none.
#include <string>
#include <typeinfo>

#include "core/GrundBT.h"

class TFP_Element;

class TBTFront : public TGrundBT {
public:
  // Body colours $EAEAEA / $CAA0A0; never creates the element.
  explicit TBTFront(const TBlockClass& row);
  // A block destroyed before its element leaves the element without a block, not with a
  // dangling one.
  ~TBTFront() override;

  // The standard hint, then the element's hint in double quotes on a line of its own.
  std::string GetHint() override;
  void SetElement(TFP_Element* element) override;

protected:
  // Outline colour of symbols: black, red while selected.
  TColor SymbolPen() const { return Selected ? clRed : clBlack; }
  // The element as the element class the block drives (null when it is none or there is no
  // element). The cast is made once per linked element, not in every step.
  template <class E>
  E* ElementAs() const {
    if (linked_ != Element || linkedType_ != &typeid(E)) {
      linked_ = Element;
      linkedType_ = &typeid(E);
      typed_ = dynamic_cast<E*>(Element);
    }
    return static_cast<E*>(typed_);
  }

private:
  mutable TFP_Element* linked_ = nullptr;
  mutable const std::type_info* linkedType_ = nullptr;
  mutable void* typed_ = nullptr;
};
