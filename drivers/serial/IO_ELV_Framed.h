#pragma once
// Two ELV modules on framed commands with byte stuffing (SOH, letter, data, XOR check, EOT):
// the CSI 7002 (eight relays, eight inputs) and the PC-IO 16 (sixteen outputs, sixteen
// inputs). Each alternates between its output and its input exchange, so that only one is open
// at a time; every exchange ends with EOT from the module, read one byte per step.
#include "drivers/meters/Mm_srial.h"
#include "drivers/serial/Framing.h"
#include "drivers/serial/SerialDevice.h"

// What the two modules differ in.
struct TElvFramedModule {
  const TFraming* Framing;
  uint8_t SetLetter, ReadLetter;
  int OutputBytes;  // 1: CSI 7002, 2: PC-IO 16
};

// The outputs go out when they changed; the module's EOT ends the exchange.
class TElvFramedOutPort : public TExchangePort {
public:
  explicit TElvFramedOutPort(const TElvFramedModule& module);
  int LastWord = -1;
  // The set-outputs frame of a word.
  std::vector<uint8_t> Frame(int word) const;

protected:
  std::string BuildRequest() override;
  const TElvFramedModule& module_;
};

// The read command; the answer (start byte, stuffed data, EOT) sets the inputs.
class TElvFramedInPort : public TExchangePort {
public:
  explicit TElvFramedInPort(const TElvFramedModule& module);
  // The pins of a complete answer (start byte first, EOT last); none when it is not one.
  TFrameValues Decode(std::string_view answer) const override;

protected:
  std::string BuildRequest() override;
  const TElvFramedModule& module_;
};

class TCSI7002DOutPort : public TElvFramedOutPort {
public:
  TCSI7002DOutPort();
};
class TCSI7002DInPort : public TElvFramedInPort {
public:
  TCSI7002DInPort();
};
class TELVInterfaceDOutPort : public TElvFramedOutPort {
public:
  TELVInterfaceDOutPort();
  void SimStart() override;
};
class TELVInterfaceDInPort : public TElvFramedInPort {
public:
  TELVInterfaceDInPort();
};

class TElvFramedDevice : public TSerialInterface {
public:
  int Phase = 0;  // 0 output port, 1 input port
  TElvFramedOutPort& OutPort() { return static_cast<TElvFramedOutPort&>(*Ports[0]); }
  TElvFramedInPort& InPort() { return static_cast<TElvFramedInPort&>(*Ports[1]); }
  void InitComm() override;
  void MachEsJetzt() override;

protected:
  using TSerialInterface::TSerialInterface;
};

class TCSI7002 : public TElvFramedDevice {
public:
  static const TDeviceClass Row;
  TCSI7002();
  void SimStart() override;
  void ResetPins() override;
};

class TELVInterface : public TElvFramedDevice {
public:
  static const TDeviceClass Row;
  TELVInterface();
  void SimStart() override;
  void ResetPins() override {}
  void MachEsJetzt() override;
};
