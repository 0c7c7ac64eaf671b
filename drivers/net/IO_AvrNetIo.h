#pragma once
// The AVR-NET-IO Ethernet board through its ASCII commands: 4 analog inputs, 8 digital outputs,
// 4 digital inputs. Each command is written and its one line of answer awaited before the next
// (the circuit keeps stepping meanwhile); a step serves at most one of the three ports, in
// turn, and not more often than the request delay allows.
#include "drivers/net/IO_TCP_Pure.h"

class TNetAVRTCP;

class TNetAVRPort : public TIOPort {
public:
  int RequestDelay = 0;
  net::TPureClient* Client = nullptr;
  TNetAVRTCP* Device = nullptr;
  // One command and its answer line; false when the connection failed.
  bool Exchange(const std::string& command, std::string& answer);
  // The port's share of a device step; false when the connection failed.
  virtual bool Serve() { return true; }
};

class TNetAVRAINPort : public TNetAVRPort {
public:
  TNetAVRAINPort();
  static constexpr int kMaxVref = 6000;
  int Vref = 5000;  // mV, 0..kMaxVref
  bool Serve() override;
  const TDriverFields* ClassFields() const override;
  static const TFieldTable<TNetAVRAINPort>& Fields();
};

class TNetAVRDOUTPort : public TNetAVRPort {
public:
  TNetAVRDOUTPort();
  bool Serve() override;
};

class TNetAVRDINPort : public TNetAVRPort {
public:
  TNetAVRDINPort();
  bool Serve() override;
};

class TNetAVRTCP : public TPureTCP {
public:
  static const TDeviceClass Row;
  TNetAVRTCP();

  int NextPort = 0;
  int RequestDelay = 0;  // ms, 0..1000
  uint64_t LastRequestTick = 0;

  TNetAVRAINPort& AnalogPort() { return static_cast<TNetAVRAINPort&>(*Ports[0]); }
  TNetAVRDOUTPort& OutPort() { return static_cast<TNetAVRDOUTPort&>(*Ports[1]); }
  TNetAVRDINPort& InPort() { return static_cast<TNetAVRDINPort&>(*Ports[2]); }

  void getKonfigData() override;
  const TDriverFields* ClassFields() const override;
  static const TFieldTable<TNetAVRTCP>& Fields();
  void SimStart() override;
  void MachEsJetzt() override;
};
