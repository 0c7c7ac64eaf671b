#pragma once
// PMD-1008: analog inputs as on the PMD-1208 family (converted over the pin range), two 10-bit
// analog outputs, four screw-terminal lines whose direction the circuit switches, digital ports
// A, B and C and an event counter. While any PMD-1008 is inside its step (its waits run the
// board), every PMD-1008 skips the nested steps.
#include "drivers/libraries/io_PMD1208.h"

class TPMD1008_AOutPort : public TIOPort {
public:
  TPMD1008_AOutPort();
  void MachEsJetzt() override;
};

// DI0..DI3: the four lines read every step.
class TPMD1008_IO_IN0bis3 : public TIOPort {
public:
  TPMD1008_IO_IN0bis3();
  void MachEsJetzt() override;
};

// DO0..DO3: the four lines written every step.
class TPMD1008_IO_OUT0bis3 : public TIOPort {
public:
  TPMD1008_IO_OUT0bis3();
  void MachEsJetzt() override;
};

// DR0..DR3: a low pin makes its line an output, a high one an input.
class TPMD1008_DIR0bis3 : public TIOPort {
public:
  TPMD1008_DIR0bis3();
  void MachEsJetzt() override;
  int LastMask = -1;
  uint8_t BitIsInput[4] = {1, 1, 1, 1};  // the direction last sent per line
};

class TPMD1008 : public TULModeDevice {
public:
  static const TDeviceClass Row;
  TPMD1008();
  void ApplyBoardConfig() override;
  TIOPort* DirectionPort(char letter) override;
  void MachEsJetzt() override;
  std::string Praefix() override;

  // Set while a PMD-1008 step runs (shared by all of them).
  static bool StepGuard;

private:
  TULDiffAInPort* AIn;
  TULBytePort *PortA, *PortB;
  TULNibblePort* PortC;
};
