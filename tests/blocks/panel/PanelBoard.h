#pragma once
// A logic test board whose panel-bound blocks get their elements linked both ways, as the main
// window links them; the board owns the elements and unlinks them before the blocks go.
#include <memory>
#include <string>
#include <vector>

#include "blocks/logic/LogicBoard.h"
#include "panel/framework/FP_Element.h"

// An analog level, driven on its output every step.
class TLevel : public TGrundBT {
public:
  TLevel() { SetOutputCount(1); }
  Extended Value = 0;
  void Calculate() override { SetAnalogOutput(0, Value); }
};

// Reads its analog input every step.
class TProbe : public TGrundBT {
public:
  TProbe() { SetInputCount(1); }
  Extended Seen = -1;
  void Calculate() override { Seen = GetAnalogInput(0); }
};

class PanelBoard : public LogicBoard {
public:
  ~PanelBoard() {
    for (auto& e : elements_) {
      if (e->Block && e->Block->Element == e.get()) e->Block->SetElement(nullptr);
      e->Block = nullptr;
    }
  }
  // The block's element, created and linked both ways.
  template <class E>
  E& Link(TIOBauteil& block) {
    auto e = std::make_unique<E>();
    E& ref = *e;
    block.SetElement(&ref);
    ref.Block = &block;
    ref.ElementName = block.DesignatorPrefix + std::to_string(block.Number);
    elements_.push_back(std::move(e));
    return ref;
  }
  // Unlinks and frees an element first (the block stays).
  void DropElement(TFP_Element& e) {
    for (size_t i = 0; i < elements_.size(); ++i)
      if (elements_[i].get() == &e) elements_.erase(elements_.begin() + (ptrdiff_t)i);
  }

private:
  std::vector<std::unique_ptr<TFP_Element>> elements_;
};
