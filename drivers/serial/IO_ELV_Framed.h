#pragma once
// Two ELV modules on framed commands with byte stuffing (SOH, letter, data, XOR check, EOT):
// the CSI 7002 (eight relays, eight inputs) and the PC-IO 16 (sixteen outputs, sixteen
// inputs). Each alternates between its output and its input exchange, so that only one is open
// at a time; every exchange ends with EOT from the module, read one byte per step.
#include "drivers/serial/Framing.h"
#include "drivers/serial/SerialDevice.h"

// What the two modules differ in.
struct TElvFramedModule {
  const TFraming* Framing;
  uint8_t SetLetter, ReadLetter;
  int OutputBytes;  // 1: CSI 7002, 2: PC-IO 16
};

class TElvFramedOutPort : public TSerialDOutPort {
public:
  explicit TElvFramedOutPort(const TElvFramedModule& module) : module_(module) {}
  int LastWord = -1;
  bool AckPending = false;
  void MachEsJetzt() override;
  // The set-outputs frame of a word.
  std::vector<uint8_t> Frame(int word) const;

protected:
  const TElvFramedModule& module_;
};

class TElvFramedInPort : public TSerialDInPort {
public:
  explicit TElvFramedInPort(const TElvFramedModule& module) : module_(module) {}
  bool AnswerPending = false;
  std::string Buffer;  // at most 10 characters
  void MachEsJetzt() override;
  // Decodes a complete answer (start byte first, EOT last) onto the pins; false when it is
  // not one.
  bool TakeAnswer(const std::string& answer);

protected:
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
  void RecordFields(TRecordFields& f) override;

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
