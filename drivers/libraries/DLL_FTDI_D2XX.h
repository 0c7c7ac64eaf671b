#pragma once
// The D2XX calls of the FTDI USB bridges, through one of the loaders that fetch them ("FTD2XX.DLL"
// for the bridge family, "FTD2XX.dll" of the ELV converters, "UIO88.DLL"). Each call goes through
// the loader's pointer; an entry point the library lacks answers with a failing status and
// touches nothing, so a driver never calls through a nil pointer.
//
// The family's routines: the device count and the description of a device by index, kept in
// FTDeviceCount and FTDeviceDescription, and the status message of a failed listing.
#include <cstdint>
#include <string>
#include <vector>

#include "drivers/libraries/VendorLibraries.h"

using FT_HANDLE = void*;
using FT_STATUS = uint32_t;

// The D2XX constants the drivers pass.
namespace d2xx {
constexpr uint32_t kListNumberOnly = 0x80000000u;
constexpr uint32_t kListByIndex = 0x40000000u;
constexpr uint32_t kOpenBySerialNumber = 1;
constexpr uint32_t kOpenByDescription = 2;
constexpr uint32_t kOpenByLocation = 4;
constexpr uint32_t kPurgeRx = 1;
constexpr uint32_t kPurgeTx = 2;
constexpr FT_STATUS kOk = 0;
constexpr FT_STATUS kMissingEntry = 17;  // what a call the library does not export answers
}  // namespace d2xx

class TD2xx {
public:
  explicit TD2xx(TVendorLib lib) : lib_(lib) {}
  TVendorLibrary& Library() const { return VendorLibrary(lib_); }

  FT_STATUS ListCount(uint32_t& count) const;
  // What=2 description, 1 serial number: the zero-terminated text of device `index`.
  FT_STATUS ListText(uint32_t index, uint32_t what, std::string& text) const;
  FT_STATUS ListLocation(uint32_t index, uint32_t& location) const;
  FT_STATUS Open(int32_t index, FT_HANDLE& handle) const;
  FT_STATUS OpenByLocation(uint32_t location, FT_HANDLE& handle) const;
  FT_STATUS OpenBySerial(const std::string& serial, FT_HANDLE& handle) const;
  FT_STATUS Close(FT_HANDLE h) const;
  FT_STATUS ResetDevice(FT_HANDLE h) const;
  FT_STATUS SetBaudRate(FT_HANDLE h, uint32_t baud) const;
  FT_STATUS SetDataCharacteristics(FT_HANDLE h, uint8_t bits, uint8_t stop, uint8_t parity) const;
  FT_STATUS SetFlowControl(FT_HANDLE h, uint16_t flow, uint8_t xon, uint8_t xoff) const;
  FT_STATUS SetChars(FT_HANDLE h, uint8_t ev, uint8_t evOn, uint8_t err, uint8_t errOn) const;
  FT_STATUS SetTimeouts(FT_HANDLE h, uint32_t readMs, uint32_t writeMs) const;
  FT_STATUS Purge(FT_HANDLE h, uint32_t mask) const;
  FT_STATUS Write(FT_HANDLE h, const void* data, uint32_t size, uint32_t& written) const;
  FT_STATUS Read(FT_HANDLE h, void* data, uint32_t size, uint32_t& got) const;
  FT_STATUS GetQueueStatus(FT_HANDLE h, uint32_t& waiting) const;

private:
  // The call through this loader; kMissingEntry when the library lacks it.
  template <class E, class... A>
  FT_STATUS Call(const E& entry, A... args) const;
  TVendorLib lib_;
};

// The bridge family's library "FTD2XX.DLL".
const TD2xx& FTD2XX();
// The library of the ELV converters ("FTD2XX.dll", its own loader).
const TD2xx& UAD8D2xx();
// "UIO88.DLL" beside the program.
const TD2xx& UIO88D2xx();

// The count of the last GetFTDeviceCount and the description of the last successful
// GetFTDeviceDescription.
extern int FTDeviceCount;
extern std::string FTDeviceDescription;
FT_STATUS GetFTDeviceCount();
FT_STATUS GetFTDeviceDescription(int index);
// Status 0 shows nothing; any other an error box: caption + the status's text.
void ShowFTStatus(const std::string& caption, FT_STATUS status);
// The text ShowFTStatus appends for a status (empty above 17).
std::string FTStatusText(FT_STATUS status);

// The D2XX indexes of the attached bridges with that description, in index order (the ELV
// converters' listing: number first, then each description).
std::vector<int> BridgesWithDescription(const TD2xx& lib, const std::string& description);

// The device choices of the bridge dialog that is open (one dialog at a time, on the GUI
// thread): the dialog's device row shows them.
std::vector<std::string>& BridgeDialogChoices();
// The D2XX index of the n-th (from 1) bridge with that description, the listing stopping there;
// -1 when there is none.
int NthBridgeWithDescription(const TD2xx& lib, const std::string& description, int n);
