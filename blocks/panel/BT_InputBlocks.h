#pragma once
// Blocks that feed the circuit from a slider or a pot of a front panel. The analog ones drive
// their one output with the element's value whenever it changes; the digital ones drive eight
// bits "D7" .. "D0" of the element's whole value 0..255.
#include "blocks/panel/BT_Front.h"

class TSlider;
class TPoti;
class THexInput;

// The symbol of a slider or pot block: a picture of its element.
class TInputBlockBase : public TBTFront {
public:
  void Paint(TCanvas& canvas) override;
  // The digital blocks make their slider or pot a digital one.
  void PrepareElement(TFP_Element& element) override;

protected:
  TInputBlockBase(const TBlockClass& row, bool pot, bool digital)
      : TBTFront(row), pot_(pot), digital_(digital) {}
  // Output k := bit (7 - k) of v.
  void DriveBits(int v);
  bool pot_, digital_;
};

class TBTSlider : public TInputBlockBase {
public:
  static const TBlockClass Row;
  TBTSlider() : TInputBlockBase(Row, false, false) {}
  TSlider* Slider() const;
  void SimStart() override;
  void Calculate() override;

private:
  double driven_ = 0;
};

class TBTDSlider : public TInputBlockBase {
public:
  static const TBlockClass Row;
  TBTDSlider() : TInputBlockBase(Row, false, true) {}
  TSlider* Slider() const;
  void SimStart() override;
  void Calculate() override;

private:
  int driven_ = -1;
};

class TBTPoti : public TInputBlockBase {
public:
  static const TBlockClass Row;
  TBTPoti() : TInputBlockBase(Row, true, false) {}
  TPoti* Poti() const;
  void SimStart() override;
  void Calculate() override;

private:
  double driven_ = 0;
};

// No start of its own: the memory is -1 only when the block is made.
class TBTDPoti : public TInputBlockBase {
public:
  static const TBlockClass Row;
  TBTDPoti() : TInputBlockBase(Row, true, true) {}
  TPoti* Poti() const;
  void Calculate() override;

private:
  int driven_ = -1;
};

// Four bits "D3" .. "D0" of the selector's digit, and the digit as text on "$" when the block
// has five outputs. The memory starts at 0 when the block is made and is not reset at start.
class TBTHexInput : public TBTFront {
public:
  static const TBlockClass Row;
  TBTHexInput() : TBTFront(Row) {}
  THexInput* Selector() const;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;
  // Repaints the digit when the selector shows another one.
  void PaintLiveState(TCanvas& canvas) override;

private:
  // The selector's digit while block states are shown, else "F".
  char SymbolGlyph() const;
  void PaintGlyph(TCanvas& canvas);
  int driven_ = 0;
  char drawn_ = 0;
};
