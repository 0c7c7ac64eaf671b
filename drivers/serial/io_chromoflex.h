#pragma once
// ChromoFlex LED controllers on a COM port: a falling clock pin sends one USP3 frame made of the
// address, command and data-text pins; nothing is read back.
#include <cstdint>
#include <string>
#include <vector>

#include "comm/Io_srial.h"

class TChromoFlexOutPort : public TSerialPort {
public:
  TChromoFlexOutPort();
  void MachEsJetzt() override;
};

class TChromoFlex : public TSerialInterface {
public:
  static const TDeviceClass Row;
  TChromoFlex();
  void InitComm() override;
  TChromoFlexOutPort& OutPort() { return static_cast<TChromoFlexOutPort&>(*Ports[0]); }
};

// The frame as it goes on the line: start byte, then the escaped address, length, command,
// data and CRC. A data text longer than the 16-bit length field is cut to 65535 bytes.
std::vector<uint8_t> Usp3Frame(uint32_t address, uint8_t command, const std::string& data);
