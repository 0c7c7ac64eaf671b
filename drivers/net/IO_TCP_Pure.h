#pragma once
// Texts over a raw TCP connection, as client or server: a falling send clock sends the text
// input between a prefix and a suffix byte sequence; a falling receive clock arms one reception
// (ended by a terminator or a fixed length), whose text goes to the string output. The base of
// the AVR-NET-IO board and of the Modbus TCP master, which reuse its connection and record.
#include "drivers/net/NetPools.h"
#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"

class TPureTCPPort : public TIOPort {
public:
  uint8_t LastSend = 0;
  uint8_t LastReceive = 0;
};

class TPureTCPOutPort : public TPureTCPPort {
public:
  TPureTCPOutPort();
};
class TPureTCPInPort : public TPureTCPPort {
public:
  TPureTCPInPort();
};

class TPureTCP : public TIOInterface {
public:
  static const TDeviceClass Row;
  // The server-role devices share one send clock; this forgets its last sample (a new time
  // source starts afresh).
  static void ResetSendClock();
  TPureTCP();
  explicit TPureTCP(const TDeviceClass& row);

  uint8_t Mode = 0;  // receive mode: 0 terminator, 1 fixed length, 2 Modbus TCP frame
  std::string PrefixText, SuffixText, TerminatorText = "13";
  std::string PrefixBytes, SuffixBytes, TerminatorBytes;  // parsed at start
  int FrameLength = 1;
  uint8_t LinkType = 0;  // 0 client, 1 server
  std::string Host = "127.0.0.1";
  Word Port = 31000;
  int TimeoutMs = 1000;
  bool Reconnecting = false;
  int AttemptMinute = 0;
  net::TPureServer* Server = nullptr;
  net::TPureClient* Client = nullptr;

  TPureTCPPort& TransmitPort() { return static_cast<TPureTCPPort&>(*Ports[0]); }
  TPureTCPPort& ReceivePort() { return static_cast<TPureTCPPort&>(*Ports[1]); }

  void getKonfigData() override;
  void setKonfigData() override;
  void RecordFields(TRecordFields& f) override;
  static const TFieldTable<TPureTCP>& Fields();
  void WriteIni(TIniFile& ini, const std::string& section) override;
  void ReadIni(TIniFile& ini, const std::string& section) override;
  void SimStart() override;
  void SimStop() override;
  void MachEsJetzt() override;

  // The receive settings of this device.
  net::RxSettings RxSettings() const;
  // The reception's time limit: the read time-out, or TimeoutMs in the Modbus mode.
  int RxTimeout() const;

protected:
  // Client: the pooled client, connected (asynchronously) when it is not.
  void ConnectClient(int timeoutMs);
  // Reconnection in the seconds 0 and 30 of the clock.
  void ReconnectCheck(int timeoutMs);

private:
  void UpdateDialog();
  void ClientStep();
  void ServerStep();
  TProp *hostRow_ = nullptr, *terminatorRow_ = nullptr, *lengthRow_ = nullptr;
  TComboProp* syncRow_ = nullptr;
};
