#pragma once
// Modbus masters: on a falling send clock one request of the device's function goes to the
// unit on "UID"; the answer sets the data channels and the error code on "ERR" (0 done,
// 256 + code for an exception answer, 512 no usable answer, 768 no TCP connection). The RTU
// master sits on a serial line (CRC-16 frames), the TCP master on a pooled TCP client (MBAP
// frames). One transaction at a time runs among the RTU masters and one among the TCP masters.
//
// Our own framing, since the devices work inside the simulation step (the answer is awaited
// by the step's own wait or by the pool's reception, never by a blocking library call): an
// RTU answer is read until the length its function and quantity give (5 bytes for an
// exception) or the response time-out, and taken only with the right CRC, unit and function;
// a TCP answer is one MBAP frame (header, then exactly its length) with the right protocol,
// unit and function. Nothing is read past the bytes that arrived.
#include <cstdint>
#include <string>
#include <vector>

#include "comm/Io_srial.h"
#include "drivers/net/IO_TCP_Pure.h"

constexpr int kModbusException = 256;
constexpr int kModbusNoAnswer = 512;
constexpr int kModbusNoConnection = 768;

// "01 Read Coils" ..., or "Unsupported function " + code.
std::string ModbusFunctionText(int function);

// The data port "Transfer Data" for a function and a channel count (functions 5 and 6 have one
// channel).
class TModbusDataPort : public TIOPort {
public:
  TModbusDataPort();
  void Rebuild(int function, int channels);
};

// The request's PDU: function, start address - 1, the function's data from the channels.
std::vector<uint8_t> ModbusRequestPdu(int function, int startAddress, const TIOPort& data);
// Bytes of a normal answer's PDU (function byte first) for the request.
size_t ModbusAnswerPduLength(int function, int quantity);
// Applies an answer PDU (function byte first, `n` bytes): sets the data channels of the read
// functions and returns the error code. An answer of another function or too short for its
// channels changes no channel and gives 512.
int ModbusApplyAnswer(int function, int quantity, const uint8_t* pdu, size_t n, TIOPort& data);
// The RTU frame of a request: unit, PDU, CRC low byte first.
std::vector<uint8_t> ModbusRtuFrame(int unit, const std::vector<uint8_t>& pdu);
// The TCP frame: MBAP header (transaction, protocol 0, length), unit, PDU.
std::vector<uint8_t> ModbusTcpFrame(int unit, const std::vector<uint8_t>& pdu,
                                    Word transaction = 0);

// ---- RTU ----------------------------------------------------------------------------------------

class TRTUPort : public TIOPort {
public:
  uint8_t LastClock = 0;
};

class TModbusRTU : public TSerialInterface {
public:
  // The master itself, as files name it: function 5 with one channel and the device name
  // "Modbus/RTU" (the function classes below rebuild it and add their label to the name).
  static const TDeviceClass Row;
  TModbusRTU();
  TModbusRTU(const TDeviceClass& row, int function);

  int UnitID = 255;
  int StartAddress = 1;  // 1..65536 as entered
  int Function = 5;
  int ChannelCount = 1;
  bool SendRequested = false;
  bool Waiting = false;
  uint64_t SentAt = 0;
  int ResponseTimeout = 2000;

  TRTUPort& ControlPort() { return static_cast<TRTUPort&>(*Ports[0]); }
  TIOPort& StatusPort() { return *Ports[1]; }
  TModbusDataPort& DataPort() { return static_cast<TModbusDataPort&>(*Ports[2]); }

  void InitComm() override;
  void getKonfigData() override;
  void setKonfigData() override;
  const TDriverFields* ClassFields() const override;
  static const TFieldTable<TModbusRTU>& Fields();
  void SimStart() override;
  void MachEsJetzt() override;

private:
  void Send();
  void ReadResponse();
  std::vector<uint8_t> request_;
};

// ---- TCP ----------------------------------------------------------------------------------------

class TModbusTCP : public TPureTCP {
public:
  // As the RTU master: function 5 with one channel, named "Modbus/TCP".
  static const TDeviceClass Row;
  TModbusTCP();
  TModbusTCP(const TDeviceClass& row, int function);

  int UnitID = 255;
  int StartAddress = 1;
  int Function = 5;
  int ChannelCount = 1;
  bool SendRequested = false;

  TPureTCPPort& ControlPort() { return TransmitPort(); }
  TPureTCPPort& StatusPort() { return ReceivePort(); }
  TModbusDataPort& DataPort() { return static_cast<TModbusDataPort&>(*Ports[2]); }

  void getKonfigData() override;
  void setKonfigData() override;
  const TDriverFields* ClassFields() const override;
  static const TFieldTable<TModbusTCP>& Fields();
  void SimStart() override;
  void MachEsJetzt() override;

private:
  void Send();
  // False when what came is the answer to another request: the reception goes on for what is
  // left of the time-out.
  bool ReadResponse();
  Word transaction_ = 0;  // of the request under way
  uint64_t sentAt_ = 0;   // tick count of its sending
};

#define QD_MODBUS_CLASS(Cls, Base) \
  class Cls : public Base {        \
  public:                          \
    static const TDeviceClass Row; \
    Cls();                         \
  };

QD_MODBUS_CLASS(TModbusRTU_ReadCoils, TModbusRTU)
QD_MODBUS_CLASS(TModbusRTU_ReadDiscreteInputs, TModbusRTU)
QD_MODBUS_CLASS(TModbusRTU_ReadRegs, TModbusRTU)
QD_MODBUS_CLASS(TModbusRTU_ReadInputRegs, TModbusRTU)
QD_MODBUS_CLASS(TModbusRTU_WriteSingleCoil, TModbusRTU)
QD_MODBUS_CLASS(TModbusRTU_WriteSingleReg, TModbusRTU)
QD_MODBUS_CLASS(TModbusRTU_WriteCoils, TModbusRTU)
QD_MODBUS_CLASS(TModbusRTU_WriteRegs, TModbusRTU)
QD_MODBUS_CLASS(TModbus_ReadCoils, TModbusTCP)
QD_MODBUS_CLASS(TModbus_ReadDiscreteInputs, TModbusTCP)
QD_MODBUS_CLASS(TModbus_ReadRegs, TModbusTCP)
QD_MODBUS_CLASS(TModbus_ReadInputRegs, TModbusTCP)
QD_MODBUS_CLASS(TModbus_WriteSingleCoil, TModbusTCP)
QD_MODBUS_CLASS(TModbus_WriteSingleReg, TModbusTCP)
QD_MODBUS_CLASS(TModbus_WriteCoils, TModbusTCP)
QD_MODBUS_CLASS(TModbus_WriteRegs, TModbusTCP)
#undef QD_MODBUS_CLASS
