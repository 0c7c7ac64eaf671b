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
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void PaintLiveState(TCanvas& canvas) override;
  // The linked switch element, or null.
  TSchalter* Switch() const;

protected:
  TSwitchBlockBase(bool pushButton, bool logic);
  // The element's state, false without an element.
  bool ElementOn() const;
  void PaintContact(TCanvas& canvas);
  bool pushButton_;
  bool logic_;
  uint8_t drawnState_ = 0;
};

class TBTSchalter : public TSwitchBlockBase {
public:
  TBTSchalter();
  std::string_view ClassName() const override { return "TBTSchalter"; }
  std::string GetTypeName() override;
  void SimStart() override;
  void Calculate() override;

protected:
  TBTSchalter(bool pushButton);
  uint8_t driven_ = 0;
};

class TBTTaster : public TBTSchalter {
public:
  TBTTaster();
  std::string_view ClassName() const override { return "TBTTaster"; }
  std::string GetTypeName() override;
};

// Output := E1 while the element is on, else E0.
class TBTAnalogSchalter : public TSwitchBlockBase {
public:
  TBTAnalogSchalter();
  std::string_view ClassName() const override { return "TBTAnalogSchalter"; }
  std::string GetTypeName() override;
  void Calculate() override;

protected:
  explicit TBTAnalogSchalter(bool pushButton);
};

class TBTAnalogTaster : public TBTAnalogSchalter {
public:
  TBTAnalogTaster();
  std::string_view ClassName() const override { return "TBTAnalogTaster"; }
  std::string GetTypeName() override;
};

// The input goes to "A1" while the element is on, to "A0" while it is off; the other output 0.
class TBTAnalogSchalter2 : public TSwitchBlockBase {
public:
  TBTAnalogSchalter2();
  std::string_view ClassName() const override { return "TBTAnalogSchalter2"; }
  std::string GetTypeName() override;
  void NameOutputs() override;
  void Calculate() override;

protected:
  explicit TBTAnalogSchalter2(bool pushButton);
};

class TBTAnalogTaster2 : public TBTAnalogSchalter2 {
public:
  TBTAnalogTaster2();
  std::string_view ClassName() const override { return "TBTAnalogTaster2"; }
  std::string GetTypeName() override;
};
