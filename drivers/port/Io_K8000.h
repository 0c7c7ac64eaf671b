#pragma once
// The Velleman K8000 interface card: I2C chips on a printer port (16 digital lines, 4 A/D
// inputs, 8 six-bit DACs and one eight-bit DA output), up to four cards on one port told apart
// by a card number 0..3. The vendor library "K8D.dll" does the I2C traffic itself; the driver
// grants it the port's registers and calls it once per channel, at most every 500 ms.
// Without the library the device stays idle, silently.
//
// `TK8000` chooses LPT1..LPT3 and keeps port and card in BaseAddress (low nibble: 0 LPT1,
// 1 LPT2, 2 LPT3; bits 4..7: the card); `TK8000N` takes any port address and keeps the card
// number apart (in memory only: a loaded device starts with card 0).
#include <array>

#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"

// What the four ports share: the card number their channels count from.
struct TK8000Card {
  int CardNumber = 0;
};

class TK8000_DOutPort : public TDOutPort, public TK8000Card {
public:
  TK8000_DOutPort();
  void SimStart() override;
  void MachEsJetzt() override;
  Word Kept = 0xFFFF;  // the pattern last sent
};

class TK8000_DInPort : public TDInPort, public TK8000Card {
public:
  TK8000_DInPort();
  void MachEsJetzt() override;
};

class TK8000_AInPort : public TAInPort, public TK8000Card {
public:
  TK8000_AInPort();
  void MachEsJetzt() override;
};

class TK8000_AOutPort : public TAOutPort, public TK8000Card {
public:
  TK8000_AOutPort();
  void MachEsJetzt() override;
  // The raw value last sent per output (not reset at start).
  std::array<Word, 9> LastSentValues{};
};

class TK8000Base : public TIOInterface {
public:
  explicit TK8000Base(const TDeviceClass& row);
  uint64_t K8000Tick = 0;
  void SimStart() override;
  void SimStop() override;
  void MachEsJetzt() override;
  virtual int Card() const = 0;

protected:
  // Chooses the printer port in the library.
  virtual void SelectPort() = 0;
  void SetCard(int card);
  // The library is there: the card is driven in this run.
  bool Started() const { return started_; }

private:
  bool started_ = false;
};

class TK8000 : public TK8000Base {
public:
  static const TDeviceClass Row;
  TK8000();
  static const TFieldTable<TK8000>& Fields();
  int Card() const override { return (BaseAddress >> 4) & 0x0F; }
  int Port() const { return BaseAddress & 0x0F; }
  void PropagateBaseAddress() override;
  const TDriverFields* ClassFields() const override;
  int SetPortAccess() override;
  void WriteIni(TIniFile& ini, const std::string& section) override;
  void ReadIni(TIniFile& ini, const std::string& section) override;

protected:
  void SelectPort() override;
};

class TK8000N : public TK8000Base {
public:
  static const TDeviceClass Row;
  TK8000N();
  int CardNumber = 0;
  static const TFieldTable<TK8000N>& Fields();
  int Card() const override { return CardNumber; }
  void PropagateBaseAddress() override;
  const TDriverFields* ClassFields() const override;
  void setKonfigData() override;
  int SetPortAccess() override;

protected:
  void SelectPort() override;
};
