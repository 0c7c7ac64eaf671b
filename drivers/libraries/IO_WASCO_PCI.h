#pragma once
// One register of a WASCO PCI card through the vendor library "Wasco.dll": the board (as the
// library lists them, 1, 2, ...), one of six accesses (read or write a byte, word or double
// word) and the register by name. Each falling edge of the clock pin performs one access.
#include <array>
#include <string>
#include <vector>

#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"

class TWascoFunctionPort : public TIOPort {
public:
  TWascoFunctionPort();
  // Rebuilds the data pins of an access function (0..5) and the clock pin after them; a value
  // above 5 adds no data pins and keeps the direction.
  void SetFunction(int function);
  // The register offset of an index of the register table; 0 above 128.
  static Word RegisterOffset(int index);
  void SimStart() override;
  void MachEsJetzt() override;

  int AccessFunction = 0;
  int RegisterIndex = 15;  // "OPTO_IN_A"
  bool LastClock = false;
};

class TWasco : public TIOInterface {
public:
  static const TDeviceClass Row;
  TWasco();

  static const TFieldTable<TWasco>& Fields();
  void getKonfigData() override;
  void RecordFields(TRecordFields& f) override;
  void SimStart() override;

  TWascoFunctionPort* FunctionPort;
};

namespace wasco {
// The library's 16-bit handle of every board number opened so far (0: not open); one table
// for the program, never cleared.
extern std::array<Word, 256> BoardHandles;
// The handle of a board number; 0 for numbers beyond the table.
Word HandleOf(Word board);
// "Kein", then the names of the boards the library reports (only when it is loaded).
std::vector<std::string> BoardList();
// The access functions' texts and the register names, in dialog order.
extern const char* const kFunctionTexts[6];
const std::vector<std::string>& RegisterNames();
}  // namespace wasco
