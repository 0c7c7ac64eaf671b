#pragma once
// The ELV IO88: eight digital outputs and eight digital inputs on STX/ETX frames with escaped
// data bytes. Steps alternate between reading the inputs and writing the outputs (only when
// they changed); each exchange is followed by a 10 ms wait in which the board keeps stepping
// and no window messages run.
#include <string>

#include "drivers/meters/Mm_srial.h"
#include "drivers/serial/SerialDevice.h"

class TIO88DOutPort : public TSerialDOutPort {
public:
  TIO88DOutPort();
  int LastPattern = -1;
  void MachEsJetzt() override;
  void SimStart() override;
};

// The pins of a received frame (STX "I" data ETX, the data byte possibly escaped).
TFrameValues Io88InputPins(std::string_view frame, size_t pins);

// Asks every turn and takes what came in its 10 ms wait; a frame may end in a later turn.
class TIO88DInPort : public TExchangePort {
public:
  TIO88DInPort();
};

class TIO88 : public TSerialInterface {
public:
  static const TDeviceClass Row;
  TIO88();
  bool OutputTurn = false;
  void InitComm() override;
  void SimStart() override;
  void MachEsJetzt() override;
};

// Waits `ms` with the board stepping and window messages off.
void QuietDelay(TIOPort& port, double ms);
