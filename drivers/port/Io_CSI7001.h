#pragma once
// Two devices on a parallel port's three registers (data +0, status +1, control +2), with the
// parallel port's address row, info lines, port grant and settings keys:
//  - the ELV CSI 7001 card: 8 relays on the data lines, 8 opto inputs shifted in through the
//    status line (bit 6, active low) clocked by the control lines;
//  - the ELV analyser interface: 12 outputs and 12 inputs multiplexed over the data lines with
//    strobes on the control register, inputs and outputs served in alternate steps.
#include "drivers/port/Io_lpt.h"

class TCSI7001DOutPort : public TDOutPort {
public:
  TCSI7001DOutPort();
  void MachEsJetzt() override;
  // Drops a strobe channel ("STR") of an older layout when reading.
  void RecordFields(TRecordFields& f) override;
};

class TCSI7001DInPort : public TDInPort {
public:
  TCSI7001DInPort();
  void MachEsJetzt() override;

private:
  void Control(uint8_t orMask, uint8_t andMask);
};

class TCSI7001 : public TLPTInterface {
public:
  static const TDeviceClass Row;
  TCSI7001();
};

class TELVAnalyserDOutPort : public TDOutPort {
public:
  TELVAnalyserDOutPort();
  void MachEsJetzt() override;
};

class TELVAnalyserDInPort : public TDInPort {
public:
  TELVAnalyserDInPort();
  void MachEsJetzt() override;
  // The select byte of input n (0..11).
  static uint8_t SelectByte(int n) { return n < 8 ? uint8_t(0x80 + n) : uint8_t(16 * (n - 8) + 8); }
};

class TELVAnalyser : public TLPTInterface {
public:
  static const TDeviceClass Row;
  TELVAnalyser();
  // 0: the inputs are read in the next step, 1: the outputs are written. Not reset at start, so a
  // run continues the alternation where the last one stopped.
  uint8_t Phase = 0;
  void MachEsJetzt() override;
  void SimStop() override;
  void ResetPins() override;
};
