#pragma once
// Two circuits exchange numbers over TCP: a device is the client or the server of one of 256
// channels; its block input goes out on the channel and its block output shows what arrives on
// it, as 16-byte records (drivers/net/NetPools.h). Digital values travel as a 16-bit pattern n
// sent as n + 0.1.
#include "drivers/net/NetPools.h"
#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"

class TTCPOutPort : public TIOPort {
public:
  TTCPOutPort();
  void Rebuild(bool digital);
  Extended LastSent = 0;
};

class TTCPInPort : public TIOPort {
public:
  TTCPInPort();
  void Rebuild(bool digital);
};

class TTCP : public TIOInterface {
public:
  static const TDeviceClass Row;
  TTCP();

  uint8_t Signal = 0;    // 0 analog, 1 digital
  uint8_t LinkType = 0;  // 0 client, 1 server
  std::string Host = "127.0.0.1";
  Word Port = 30000;
  uint8_t Channel = 0;
  bool SendNow = false;
  int AttemptMinute = 0;
  net::TQDServer* Server = nullptr;
  net::TQDClient* Client = nullptr;

  TTCPOutPort& TransmitPort() { return static_cast<TTCPOutPort&>(*Ports[0]); }
  TTCPInPort& ReceivePort() { return static_cast<TTCPInPort&>(*Ports[1]); }

  void SetSignal(int kind);
  void getKonfigData() override;
  void setKonfigData() override;
  const TDriverFields* ClassFields() const override;
  static const TFieldTable<TTCP>& Fields();
  void SimStart() override;
  void SimStop() override;
  void MachEsJetzt() override;

private:
  void UpdateDialog();
  void MoveLastSent();
  void ConnectClient();
  Extended TransmitValue();
  void ShowReceived(double value);
  void ClientStep();
  void ServerStep();
  TProp* hostRow_ = nullptr;
};

// The value sent for a 16-bit pattern, and the pattern of a received value (rounded; anything
// that is no number reads as 0).
Extended DigitalPatternValue(Word bits);
Word DigitalPatternOf(double value);
