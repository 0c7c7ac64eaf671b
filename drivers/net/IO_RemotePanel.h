#pragma once
// One block bound to one control of a remote control-panel application reached as a TCP
// server: a changed text on the block's input goes to the control as a line "kind number;text",
// and lines the application sends for that control appear on the block's output. All devices
// of a run share one pooled connection per host and port; every received line is offered to
// every device, and each takes the lines whose key begins its own.
#include <vector>

#include "drivers/net/NetPools.h"
#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"

// "flButton", "flCheckBox", ...: the stored Kind is the position.
const std::vector<std::string>& RemoteControlKinds();

class TflTCP : public TIOInterface {
public:
  static const TDeviceClass Row;
  TflTCP();

  std::string LastSent;
  uint64_t ConnectTick = 0;
  bool Connecting = false;
  net::TPureClient* Client = nullptr;
  std::string Host = "127.0.0.1";
  Word Port = 31000;
  int Kind = 0;
  int Number = 0;
  std::string LastReceived;

  TIOPort& TransmitPort() { return *Ports[0]; }
  TIOPort& ReceivePort() { return *Ports[1]; }
  // Kind name + number: the control's key.
  std::string Key() const;

  const TDriverFields* ClassFields() const override;
  static const TFieldTable<TflTCP>& Fields();
  void SimStart() override;
  void SimStop() override;
  void MachEsJetzt() override;

  void Connect();
  void Dispatch();

private:
  void ReconnectCheck();
};

// The devices started in the current run, in start order (emptied by the first that stops).
std::vector<TflTCP*>& RunningLinks();
