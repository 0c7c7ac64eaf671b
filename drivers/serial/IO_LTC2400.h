#pragma once
// A 24-bit converter read through a COM port's control lines alone: RTS starts a read, DTR
// clocks it, CTS carries the result bits (and, between reads, is on while a conversion runs);
// the transmit line is held in the break state while the simulation runs. One 32-bit word is
// read in a step whenever a conversion has finished.
#include <cstdint>

#include "comm/Io_srial.h"

class TLTC2400AInPort : public TSerialPort {
public:
  TLTC2400AInPort();
  void SimStart() override;
  void MachEsJetzt() override;
};

// The value of a result word (b31 first) for a pin whose range ends at rangeMax.
long double Ltc2400Value(uint32_t word, long double rangeMax);

class TLTC2400 : public TSerialInterface {
public:
  static const TDeviceClass Row;
  TLTC2400();
  TLTC2400AInPort& InPort() { return static_cast<TLTC2400AInPort&>(*Ports[0]); }
};
