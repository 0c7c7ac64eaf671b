/*
 * Declares ports that each copy their pins to or from the card in one step, and the card blocks
 * that assemble them. The model passes from TME94, TME95 or TME96 through TME9x into each port,
 * where it selects the library function. A block's constructor creates the ports, SimStart
 * prepares the run, and MachEsJetzt then does the transfers.
 */
#pragma once
// Meilhaus cards with fixed ports, one block per card: the ME-94 (three opto inputs), ME-95 (two
// relay outputs) and ME-96 (one output, two inputs) on "ME9x_32.dll", and the ME-630 (16 relays,
// 8 TTL and 8 opto inputs) on "ME630.dll".
#include <cstdint>

#include "drivers/libraries/Meilhaus.h"
#include "hardware/DeviceClass.h"

enum class TME9xModel : uint8_t { ME94 = 0, ME95 = 1, ME96 = 2 };

class TME9xDIOPort : public TIOPort {
public:
  TME9xDIOPort(TME9xModel model, const char* name, char letter, bool input);
  void SimStart() override;
  TME9xModel Model;
  // Bits the output steps sent last. SimStart sets it to -1 to force the first write of a run.
  int32_t LastWritten = 0;
};

class TME9xAINPort : public TME9xDIOPort {
public:
  explicit TME9xAINPort(TME9xModel m) : TME9xDIOPort(m, "Port A", 'A', true) {}
  void MachEsJetzt() override;
};
class TME9xBINPort : public TME9xDIOPort {
public:
  explicit TME9xBINPort(TME9xModel m) : TME9xDIOPort(m, "Port B", 'B', true) {}
  void MachEsJetzt() override;
};
// Only lines 2 and 4 of port C.
class TME9xCINPort : public TME9xDIOPort {
public:
  explicit TME9xCINPort(TME9xModel m);
  void MachEsJetzt() override;
};
class TME9xAOutPort : public TME9xDIOPort {
public:
  explicit TME9xAOutPort(TME9xModel m) : TME9xDIOPort(m, "Port A", 'A', false) {}
  void MachEsJetzt() override;
};
class TME9xBOutPort : public TME9xDIOPort {
public:
  explicit TME9xBOutPort(TME9xModel m) : TME9xDIOPort(m, "Port B", 'B', false) {}
  void MachEsJetzt() override;
};

// Holds all behaviour of the three ME-9x cards; the classes derived from it add just their Row and
// model.
class TME9x : public TIOInterface {
public:
  TME9x(const TDeviceClass& row, TME9xModel model);
  static const TFieldTable<TME9x>& Fields();
  const TDriverFields* ClassFields() const override;
  void SimStart() override;
  TME9xModel Model;
};

class TME94 : public TME9x {
public:
  static const TDeviceClass Row;
  TME94() : TME9x(Row, TME9xModel::ME94) {}
};
class TME95 : public TME9x {
public:
  static const TDeviceClass Row;
  TME95() : TME9x(Row, TME9xModel::ME95) {}
};
class TME96 : public TME9x {
public:
  static const TDeviceClass Row;
  TME96() : TME9x(Row, TME9xModel::ME96) {}
};

// Needs no LastWritten, since its step compares the pins with the relay state read from the card.
class TME630Relais : public TDOutPort {
public:
  TME630Relais();
  void MachEsJetzt() override;
};
class TME630TTLIn : public TDInPort {
public:
  TME630TTLIn();
  void MachEsJetzt() override;
};
class TME630OptoIn : public TDInPort {
public:
  TME630OptoIn();
  void MachEsJetzt() override;
};

class TME630 : public TIOInterface {
public:
  static const TDeviceClass Row;
  TME630();
  static const TFieldTable<TME630>& Fields();
  const TDriverFields* ClassFields() const override;
  void SimStart() override;
};
