#pragma once
// One 8254 counter of a Meilhaus ME-1400, ME-4600 or ME-8100 card: a falling edge of the load
// pin loads the start value, and the count is read back in every step. The counter calls come
// from the library of the chosen card type.
#include <cstdint>

#include "drivers/libraries/Meilhaus.h"
#include "hardware/DeviceClass.h"

class TME8254Port : public TIOPort {
public:
  int CardType = 0, CounterNumber = 0, CounterMode = 0;
  // The mode as the card type's write call takes it.
  int32_t CounterModeWord() const;
  bool Loaded() const;
};

class TME8254LadeRegister : public TME8254Port {
public:
  TME8254LadeRegister();
  void MachEsJetzt() override;
  uint8_t LastLoad = 0;
};

class TME8254CounterRegister : public TME8254Port {
public:
  TME8254CounterRegister();
  void MachEsJetzt() override;
};

class TME8254 : public TIOInterface {
public:
  static const TDeviceClass Row;
  TME8254();
  static const TFieldTable<TME8254>& Fields();
  void RecordFields(TRecordFields& f) override;
  const TDriverFields* ClassFields() const override;
  void setKonfigData() override;
  void SimStart() override;
  void PropagateBaseAddress() override;
  // The counter library of the card type.
  bool LoadLibrary() override;

  int CardType = 0;       // 0 ME-1400, 1 ME-4600, 2 ME-8100
  int CounterNumber = 0;  // 0..29
  int CounterMode = 0;    // 0..5
  int ClockSource = 0;    // 0 SUB D, 1 1 MHz, 2 10 MHz, 3 the previous counter
};
