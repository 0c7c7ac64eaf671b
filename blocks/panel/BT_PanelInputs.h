#pragma once
// Blocks that feed the circuit from the numeric input, the thumbwheel, the joystick, the keyboard
// field, the selection list and the setting list of a front panel.
#include <string>

#include "blocks/panel/BT_Front.h"

class TNumEingabe;
class TFPRaendel;
class TFPJoystick;
class TTastatur;
class TAuswahlliste;
class TSetliste;

// A fixed picture of the element, or a caption in a box.
class TPanelInputSymbol : public TBTFront {
public:
  enum TPicture : uint8_t { WheelPicture, StickPicture, KeyboardPicture, ListPicture };
  void Paint(TCanvas& canvas) override;

protected:
  TPanelInputSymbol(const TBlockClass& row, TPicture picture, const char* caption)
      : TBTFront(row), picture_(picture), caption_(caption) {}

private:
  TPicture picture_;
  const char* caption_;
};

// "A" := the element's value each time the user accepts one, and once at start.
class TBTNumEingabe : public TBTFront {
public:
  static const TBlockClass Row;
  TBTNumEingabe() : TBTFront(Row) {}
  ~TBTNumEingabe() override;
  TNumEingabe* Input() const;
  void SetElement(TFP_Element* element) override;
  void SimStart() override;
  void Paint(TCanvas& canvas) override;
  void PaintLiveState(TCanvas& canvas) override;

private:
  std::string SymbolText() const;
  void PaintText(TCanvas& canvas);
  std::string drawn_;
};

// Each queued wheel step becomes one pulse on "|CLK" (six steps high, six low) with its
// direction on "U/D".
class TBTRaendel : public TPanelInputSymbol {
public:
  static const TBlockClass Row;
  TBTRaendel() : TPanelInputSymbol(Row, WheelPicture, nullptr) {}
  TFPRaendel* Wheel() const;
  void SimStart() override;
  void Calculate() override;

private:
  bool high_ = false;
  int hold_ = 0;
};

// "X" and "Y" in axis units, "MOV" high while the knob is held.
class TBTJoyst : public TPanelInputSymbol {
public:
  static const TBlockClass Row;
  TBTJoyst() : TPanelInputSymbol(Row, StickPicture, nullptr) {}
  TFPJoystick* Stick() const;
  void Calculate() override;
};

// The last character typed on "D7".."D0", "CLK" while a key is held; a falling edge of "/CLR"
// empties the field.
class TBTTastatur : public TPanelInputSymbol {
public:
  static const TBlockClass Row;
  TBTTastatur() : TPanelInputSymbol(Row, KeyboardPicture, "ASCII") {}
  TTastatur* Keyboard() const;
  void SimStart() override;
  void Calculate() override;

private:
  bool lastClear_ = true;
};

// "$" the chosen text; then "Z" the index (two outputs) or the index's bits "D<n-2>".."D0".
class TBTAuswahlliste : public TPanelInputSymbol {
public:
  static const TBlockClass Row;
  TBTAuswahlliste();
  ~TBTAuswahlliste() override;
  TAuswahlliste* List() const;
  bool Analog() const { return OutputCount == 2; }
  void SetElement(TFP_Element* element) override;
  void NameOutputs() override;
  bool AcceptsPinCounts(int inputs, int outputs) const override;
  void SimStart() override;
  void Calculate() override;
  const TBlockFields* ClassFields() const override;
  // Digital: as many bits as the element's items need, two at least.
  void AdjustBitCount();

private:
  int driven_ = -1;
};

// "$" the chosen settings file's name (empty when none), "i" its index (-1 when none).
class TBTSetliste : public TPanelInputSymbol {
public:
  static const TBlockClass Row;
  TBTSetliste() : TPanelInputSymbol(Row, ListPicture, "SET") {}
  TSetliste* List() const;
  void SimPrepare() override;
  void Calculate() override;
};
