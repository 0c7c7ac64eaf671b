#pragma once
// Kolter's mini USB modules: a virtual COM port whose modem lines carry a clocked protocol of
// their own (no data bytes). RTS frames a write, DTR carries the bits out and gives the load
// pulse before a read, the break state of TxD is the clock, CTS brings the bits in; least
// significant bit first. One port is served per step, in turn.
#include <cstdint>

#include "comm/Io_srial.h"

class TKolterUSBPort : public TSerialPort {
public:
  TKolterUSBPort();
  // Count + 1 bits of value out, in one RTS frame.
  virtual void SendBits(Word value, uint8_t count);
  // Count + 1 bits in, after a load pulse.
  virtual Word ReceiveBits(uint8_t count);
  virtual void DataHigh();
  virtual void DataLow();
  virtual void ClockPulse();

protected:
  bool LineOpen() const { return Comm && Comm->IsOpen(); }
};

class TKolterUSBInterface : public TSerialInterface {
public:
  explicit TKolterUSBInterface(const TDeviceClass& row);
  int NextPort = 0;
  void InitComm() override;
  void SimStart() override;
  void MachEsJetzt() override;
  virtual void ResetModule();
};

// An output port that sends its pattern when it changed (armed at start, except the DAC).
class TKolterUSBOutPort : public TKolterUSBPort {
public:
  Word LastBits = 0;
};

class TOpto4InInPort : public TKolterUSBPort {
public:
  TOpto4InInPort();
  void MachEsJetzt() override;
};
class TOpto4OutOutPort : public TKolterUSBOutPort {
public:
  TOpto4OutOutPort();
  void SimStart() override;
  void MachEsJetzt() override;
};
class TMini_ProtoOutPort : public TKolterUSBOutPort {
public:
  TMini_ProtoOutPort();
  void SimStart() override;
  void MachEsJetzt() override;
};
class TMini_ProtoInPort : public TKolterUSBPort {
public:
  TMini_ProtoInPort();
  void MachEsJetzt() override;
};
class TMini_IOOutPort : public TKolterUSBOutPort {
public:
  TMini_IOOutPort();
  void SimStart() override;
  void MachEsJetzt() override;
};
class TMini_IOInPort : public TKolterUSBPort {
public:
  TMini_IOInPort();
  void MachEsJetzt() override;
};
// LastBits is never re-armed: a value equal to the last one sent, in any run, is not sent.
class TMini_DACOutPort : public TKolterUSBOutPort {
public:
  TMini_DACOutPort();
  void MachEsJetzt() override;
};
class TMini_CounterInPort : public TKolterUSBPort {
public:
  TMini_CounterInPort();
  uint32_t ReadCount();
  void MachEsJetzt() override;
};
class TMini_CounterOutPort : public TKolterUSBPort {
public:
  TMini_CounterOutPort();
  bool LastReset = false;
  void SimStart() override;
  void MachEsJetzt() override;
};

#define QD_KOLTER_USB_MODULE(Name)          \
  class Name : public TKolterUSBInterface { \
  public:                                   \
    static const TDeviceClass Row;          \
    Name();                                 \
  };
QD_KOLTER_USB_MODULE(TOpto4In)
QD_KOLTER_USB_MODULE(TOpto4Out)
QD_KOLTER_USB_MODULE(TMini_Proto)
QD_KOLTER_USB_MODULE(TMini_IO)
QD_KOLTER_USB_MODULE(TMini_DAC)
QD_KOLTER_USB_MODULE(TMini_Counter)
#undef QD_KOLTER_USB_MODULE
