#pragma once
// The WCH CH341 USB bridge through "CH341DLL.dll": the calls of the bridge library, and the
// general block that runs one library function on every falling edge of its clock input, its
// arguments from the block's inputs ("wa".."wd", the text "$w") and its results on the outputs
// ("ra".."rd", the text "$r", "Error").
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "drivers/libraries/VendorLibraries.h"
#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"

// The library's calls by name; a call the library does not export fails (false) and touches
// nothing. `index` is the CH341 device index.
namespace ch341 {
TVendorLibrary& Library();
// The loader, called silently by every driver of the family.
bool Load();
void* OpenDevice(TVendorLibrary& lib, uint32_t index);
void CloseDevice(TVendorLibrary& lib, uint32_t index);
bool SetOutput(TVendorLibrary& lib, uint32_t index, uint32_t enable, uint32_t direction,
               uint32_t data);
bool Set_D5_D0(uint32_t index, uint32_t direction, uint32_t data);
bool SetStream(uint32_t index, uint32_t mode);
bool StreamI2C(uint32_t index, uint32_t writeLength, const void* write, uint32_t readLength,
               void* read);
bool BitStreamSPI(uint32_t index, uint32_t length, void* buffer);
}  // namespace ch341

class TCH341APort : public TIOPort {
public:
  TCH341APort();
  enum { wa, wb, wc, wd, w1, Clock, ra, rb, rc, rd, r1, Error };
};

class TCH341A : public TIOInterface {
public:
  static const TDeviceClass Row;
  static constexpr size_t kBufferSize = 1001;
  TCH341A();
  static const TFieldTable<TCH341A>& Fields();
  const TDriverFields* ClassFields() const override { return DriverFields<TCH341A>(); }
  void RecordFields(TRecordFields& f) override;
  void SimStart() override;
  void SimStop() override;
  void MachEsJetzt() override;
  // Runs `Function` once with the present inputs.
  void Execute();

  TCH341APort* Port;
  int Function = 0;
  std::array<uint8_t, kBufferSize> Buffer{};
};

// The names of the functions, index = TCH341A::Function.
const std::vector<std::string>& CH341FunctionNames();
