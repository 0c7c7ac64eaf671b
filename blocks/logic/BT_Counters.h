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
  void Calculate() override;
  void SimStart() override;
  void NameInputs() override;
  void NameOutputs() override;

protected:
  TCounterBlock(int bits, int32_t maximum, bool loadable, const char* prefix);
  // The vertical title of the current language.
  virtual std::string Title() = 0;
  // Drives "Q0".."Q(n-1)" with the low n bits of v, bit 0 first.
  void DriveCount(int64_t v);
  // Retained count "Z" (the classes that keep their count across runs).
  void SaveCount(TIniFile& ini, const std::string& section);
  void LoadCount(TIniFile& ini, const std::string& section);

private:
  int bits_;
  int32_t maximum_;
  bool loadable_;
};

#define QD_COUNTER_CLASS(Name, Retained)                                          \
  class Name : public TCounterBlock {                                           \
  public:                                                                       \
    Name();                                                                     \
    std::string_view ClassName() const override { return #Name; }               \
    std::string GetTypeName() override;                                         \
    QD_COUNTER_STATE_##Retained                                                 \
  protected:                                                                    \
    std::string Title() override;                                              \
  };
#define QD_COUNTER_STATE_1                                                        \
  void SaveState(TIniFile& ini, const std::string& section) override {          \
    SaveCount(ini, section);                                                    \
  }                                                                             \
  void LoadState(TIniFile& ini, const std::string& section, int) override {     \
    LoadCount(ini, section);                                                    \
  }
#define QD_COUNTER_STATE_0

QD_COUNTER_CLASS(TBTCNT4, 1)
QD_COUNTER_CLASS(TBTCNT8, 1)
QD_COUNTER_CLASS(TBTCNT16, 1)
QD_COUNTER_CLASS(TBTCNT4D, 1)
// The loadable 4-bit counter starts every run at 0: it keeps no state.
QD_COUNTER_CLASS(TBTCNTL, 0)
QD_COUNTER_CLASS(TBTCNTL8, 1)
QD_COUNTER_CLASS(TBTCNTL16, 1)
QD_COUNTER_CLASS(TBTCNTLD, 1)

#undef QD_COUNTER_CLASS
#undef QD_COUNTER_STATE_1
#undef QD_COUNTER_STATE_0
