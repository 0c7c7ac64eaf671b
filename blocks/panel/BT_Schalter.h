#pragma once
// Six blocks that put a switch or push button of a front panel into the circuit: two logic
// sources (the element drives a logic output) and four analog contacts (a changeover with two
// inputs, a distributor with two outputs). All own a "TSchalter" element; the push-button
// blocks have it made a push button when it is created.
#include "blocks/panel/BT_Front.h"

class TSchalter;

// What the six share: the element, the contact symbol and the state last drawn.
class TSwitchBlockBase : public TBTFront {
public:
  void Paint(TCanvas& canvas) override;
  void PaintLiveState(TCanvas& canvas) override;
  // The linked switch element, or null.
  TSchalter* Switch() const;
  // The push-button blocks make their switch a push button.
  void PrepareElement(TFP_Element& element) override;

protected:
  TSwitchBlockBase(const TBlockClass& row, bool pushButton, bool logic);
  // The element's state, false without an element.
  bool ElementOn() const;
  void PaintContact(TCanvas& canvas);
  bool pushButton_;
  bool logic_;
  uint8_t drawnState_ = 0;
};

class TBTSchalter : public TSwitchBlockBase {
public:
  static const TBlockClass Row;
  TBTSchalter() : TBTSchalter(Row, false) {}
  void SimStart() override;
  void Calculate() override;

protected:
  TBTSchalter(const TBlockClass& row, bool pushButton) : TSwitchBlockBase(row, pushButton, true) {}
  uint8_t driven_ = 0;
};

class TBTTaster : public TBTSchalter {
public:
  static const TBlockClass Row;
  TBTTaster() : TBTSchalter(Row, true) {}
};

// Output := E1 while the element is on, else E0.
class TBTAnalogSchalter : public TSwitchBlockBase {
public:
  static const TBlockClass Row;
  TBTAnalogSchalter() : TBTAnalogSchalter(Row, false) {}
  void Calculate() override;

protected:
  TBTAnalogSchalter(const TBlockClass& row, bool pushButton)
      : TSwitchBlockBase(row, pushButton, false) {}
};

class TBTAnalogTaster : public TBTAnalogSchalter {
public:
  static const TBlockClass Row;
  TBTAnalogTaster() : TBTAnalogSchalter(Row, true) {}
};

// The input goes to "A1" while the element is on, to "A0" while it is off; the other output 0.
class TBTAnalogSchalter2 : public TSwitchBlockBase {
public:
  static const TBlockClass Row;
  TBTAnalogSchalter2() : TBTAnalogSchalter2(Row, false) {}
  void Calculate() override;

protected:
  TBTAnalogSchalter2(const TBlockClass& row, bool pushButton)
      : TSwitchBlockBase(row, pushButton, false) {}
};

class TBTAnalogTaster2 : public TBTAnalogSchalter2 {
public:
  static const TBlockClass Row;
  TBTAnalogTaster2() : TBTAnalogSchalter2(Row, true) {}
};
