#pragma once
// Synchronous up/down counters of 4, 8 and 16 bits, decade counters and their loadable versions.
// All count on the falling edge of "|CK", reset asynchronously on "/RST", count while "/ENT" and
// "/ENP" read high, and drive "/RCO" with the carry of the previous step.
//
// Inputs: 0 "|CK", 1 "/RST", 2 "U/D", 3 "/ENT", 4 "/ENP"; loadable: 5 "/LD", then "D0".. .
// Outputs: 0 "/RCO", then "Q(n-1)" down to "Q0" (output k carries bit n-k).
#include <cstdint>
#include <string>

#include "core/GrundBT.h"

// The behaviour the eight counters share; each class fixes width, maximum, load path, names and
// whether the count is retained.
class TCounterBlock : public TGrundBT {
public:
  int32_t CounterValue = 0;  // retained as "Z"
  uint8_t RcoState = 0;      // carry of the previous step, driven to "/RCO" one step later
  uint8_t PrevClock = 0;

  int Bits() const { return bits_; }
  int32_t Maximum() const { return maximum_; }
  bool Loadable() const { return loadable_; }

  void Paint(TCanvas& canvas) override;
  // The count "Z" of the classes that keep it across runs (all but the loadable 4-bit one).
  void SaveState(TIniFile& ini, const std::string& section) override;
  void LoadState(TIniFile& ini, const std::string& section, int mode) override;
  void Calculate() override;
  void SimStart() override;
  void NameInputs() override;
  void NameOutputs() override;

protected:
  TCounterBlock(int bits, int32_t maximum, bool loadable, bool retained, const char* prefix);
  // The vertical title of the current language.
  virtual std::string Title() = 0;
  // Drives "Q0".."Q(n-1)" with the low n bits of v, bit 0 first.
  void DriveCount(int64_t v);

private:
  int bits_;
  int32_t maximum_;
  bool loadable_;
  bool retained_;
};

class TBTCNT4 : public TCounterBlock {
public:
  TBTCNT4();
  std::string_view ClassName() const override { return "TBTCNT4"; }
  std::string GetTypeName() override;

protected:
  std::string Title() override;
};

class TBTCNT8 : public TCounterBlock {
public:
  TBTCNT8();
  std::string_view ClassName() const override { return "TBTCNT8"; }
  std::string GetTypeName() override;

protected:
  std::string Title() override;
};

class TBTCNT16 : public TCounterBlock {
public:
  TBTCNT16();
  std::string_view ClassName() const override { return "TBTCNT16"; }
  std::string GetTypeName() override;

protected:
  std::string Title() override;
};

class TBTCNT4D : public TCounterBlock {
public:
  TBTCNT4D();
  std::string_view ClassName() const override { return "TBTCNT4D"; }
  std::string GetTypeName() override;

protected:
  std::string Title() override;
};

// The loadable 4-bit counter keeps no state: it starts every run at 0.
class TBTCNTL : public TCounterBlock {
public:
  TBTCNTL();
  std::string_view ClassName() const override { return "TBTCNTL"; }
  std::string GetTypeName() override;

protected:
  std::string Title() override;
};

class TBTCNTL8 : public TCounterBlock {
public:
  TBTCNTL8();
  std::string_view ClassName() const override { return "TBTCNTL8"; }
  std::string GetTypeName() override;

protected:
  std::string Title() override;
};

class TBTCNTL16 : public TCounterBlock {
public:
  TBTCNTL16();
  std::string_view ClassName() const override { return "TBTCNTL16"; }
  std::string GetTypeName() override;

protected:
  std::string Title() override;
};

class TBTCNTLD : public TCounterBlock {
public:
  TBTCNTLD();
  std::string_view ClassName() const override { return "TBTCNTLD"; }
  std::string GetTypeName() override;

protected:
  std::string Title() override;
};
