#pragma once
// A chain of relay cards on one COM port, eight relays a card, up to 60 cards. A card whose
// relays the circuit changes gets one four-byte frame; nothing is read back.
#include <array>
#include <cstdint>

#include "comm/Io_srial.h"

class TSerRelaisOutPort : public TSerialPort {
public:
  explicit TSerRelaisOutPort(int card);
  uint8_t CardAddress;
  uint8_t LastRelays = 0;  // of the last frame sent; kept across runs
  void MachEsJetzt() override;
};

class TSerRelais : public TSerialInterface {
public:
  static const TDeviceClass Row;
  static constexpr int kMaxCards = 60;
  TSerRelais();

  static const TFieldTable<TSerRelais>& Fields();
  int KartenAnz() const { return (int)Ports.size(); }
  // Clamped to 1..60; every card port is made anew.
  void SetKartenAnz(int cards);

  void InitComm() override;
  void getKonfigData() override;
  void SimStart() override;
  void RecordFields(TRecordFields& f) override;

  TSerRelaisOutPort& Card(int k) { return static_cast<TSerRelaisOutPort&>(*Ports[(size_t)k - 1]); }
};

// command, address, data, command ^ address ^ data
std::array<uint8_t, 4> SerRelaisFrame(uint8_t command, uint8_t address, uint8_t data);
