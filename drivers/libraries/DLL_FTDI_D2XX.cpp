/*
 * Gives the D2XX entry points typed methods: each turns its arguments into what the entry point
 * takes, calls it through the library object chosen by lib_, and returns the status as it came.
 * Results travel through reference arguments that start from zero or empty, so nothing from an
 * earlier call is left in them. On top of this sit one shared object per library, listing helpers
 * that ask for the count first and then read descriptions by index, and the turning of a status
 * into a message. The listing helpers accept a count only up to 1024.
 */
#include "drivers/libraries/DLL_FTDI_D2XX.h"

#include <cstring>
#include <vector>

#include "hardware/Io_ports.h"

namespace {
namespace ft = dll::d2xx;
constexpr size_t kTextBuffer = 64;

// The calls take and hand back handles as pointer-sized numbers.
uint64_t Num(FT_HANDLE h) { return uint64_t(reinterpret_cast<uintptr_t>(h)); }
FT_HANDLE Handle(uint64_t n) { return reinterpret_cast<FT_HANDLE>(uintptr_t(n)); }
// FT_ListDevices and FT_OpenEx have a pointer parameter that carries a plain number in some modes.
// The number is put into the pointer itself and is no address to read from.
void* AsPointer(uint32_t n) { return reinterpret_cast<void*>(uintptr_t(n)); }
}  // namespace

// Passes the arguments on by value and unwraps the optional result: an empty one, from an entry
// point that could not be called, becomes kMissingEntry. Callers therefore handle a single status
// type and need no separate test for a missing function.
template <class E, class... A>
FT_STATUS TD2xx::Call(const E& entry, A... args) const {
  return Library().Call(entry, args...).value_or(d2xx::kMissingEntry);
}

FT_STATUS TD2xx::ListCount(uint32_t& count) const {
  count = 0;
  return Call(ft::FT_ListDevices, &count, nullptr, d2xx::kListNumberOnly);
}

FT_STATUS TD2xx::ListText(uint32_t index, uint32_t what, std::string& text) const {
  text.clear();
  char buf[kTextBuffer + 1] = {};
  FT_STATUS s = Call(ft::FT_ListDevices, AsPointer(index), buf, d2xx::kListByIndex | what);
  buf[kTextBuffer] = 0;  // a library that fills the whole buffer still ends in a zero here
  // Only a successful call fills the text; on any other status it stays empty. The length stops at
  // the first zero byte, so a buffer holding "AB", a zero and leftovers gives "AB".
  if (s == d2xx::kOk) text.assign(buf, strnlen(buf, kTextBuffer));
  return s;
}

FT_STATUS TD2xx::ListLocation(uint32_t index, uint32_t& location) const {
  location = 0;
  // The 4 asks for the location instead of a text, so the library writes a number straight into
  // the 32-bit variable and no character buffer is needed.
  return Call(ft::FT_ListDevices, AsPointer(index), &location, d2xx::kListByIndex | 4);
}

FT_STATUS TD2xx::Open(int32_t index, FT_HANDLE& handle) const {
  // The library writes the handle as a number into h. Starting from 0 means that a call which
  // writes nothing hands back a null handle, not the caller's old one.
  uint64_t h = 0;
  FT_STATUS s = Call(ft::FT_Open, index, &h);
  handle = Handle(h);
  return s;
}

FT_STATUS TD2xx::OpenByLocation(uint32_t location, FT_HANDLE& handle) const {
  uint64_t h = 0;
  FT_STATUS s = Call(ft::FT_OpenEx, AsPointer(location), d2xx::kOpenByLocation, &h);
  handle = Handle(h);
  return s;
}

FT_STATUS TD2xx::OpenBySerial(const std::string& serial, FT_HANDLE& handle) const {
  uint64_t h = 0;
  // The parameter is a non-const pointer because the same argument can also carry a location
  // number. The string belongs to the caller and outlives the call.
  FT_STATUS s =
      Call(ft::FT_OpenEx, const_cast<char*>(serial.c_str()), d2xx::kOpenBySerialNumber, &h);
  handle = Handle(h);
  return s;
}

FT_STATUS TD2xx::Close(FT_HANDLE h) const { return Call(ft::FT_Close, Num(h)); }

FT_STATUS TD2xx::ResetDevice(FT_HANDLE h) const { return Call(ft::FT_ResetDevice, Num(h)); }

FT_STATUS TD2xx::SetBaudRate(FT_HANDLE h, uint32_t baud) const {
  return Call(ft::FT_SetBaudRate, Num(h), baud);
}

FT_STATUS TD2xx::SetDataCharacteristics(FT_HANDLE h, uint8_t bits, uint8_t stop,
                                        uint8_t parity) const {
  return Call(ft::FT_SetDataCharacteristics, Num(h), bits, stop, parity);
}

FT_STATUS TD2xx::SetFlowControl(FT_HANDLE h, uint16_t flow, uint8_t xon, uint8_t xoff) const {
  return Call(ft::FT_SetFlowControl, Num(h), flow, xon, xoff);
}

FT_STATUS TD2xx::SetChars(FT_HANDLE h, uint8_t ev, uint8_t evOn, uint8_t err, uint8_t errOn) const {
  return Call(ft::FT_SetChars, Num(h), ev, evOn, err, errOn);
}

FT_STATUS TD2xx::SetTimeouts(FT_HANDLE h, uint32_t readMs, uint32_t writeMs) const {
  return Call(ft::FT_SetTimeouts, Num(h), readMs, writeMs);
}

FT_STATUS TD2xx::Purge(FT_HANDLE h, uint32_t mask) const {
  return Call(ft::FT_Purge, Num(h), mask);
}

FT_STATUS TD2xx::Write(FT_HANDLE h, const void* data, uint32_t size, uint32_t& written) const {
  written = 0;
  return Call(ft::FT_Write, Num(h), data, size, &written);
}

FT_STATUS TD2xx::Read(FT_HANDLE h, void* data, uint32_t size, uint32_t& got) const {
  got = 0;
  // The status is returned unchanged even when the count had to be cut: with a size of 16 and a
  // reported 20, got becomes 16.
  FT_STATUS s = Call(ft::FT_Read, Num(h), data, size, &got);
  if (got > size) got = size;  // never trust a count beyond the buffer
  return s;
}

FT_STATUS TD2xx::GetQueueStatus(FT_HANDLE h, uint32_t& waiting) const {
  waiting = 0;
  return Call(ft::FT_GetQueueStatus, Num(h), &waiting);
}

const TD2xx& FTD2XX() {
  // Built on first use, so code that runs during static initialisation can call this too. The two
  // functions below work the same way.
  static const TD2xx lib(TVendorLib::FTD2XX);
  return lib;
}
const TD2xx& UAD8D2xx() {
  static const TD2xx lib(TVendorLib::UAD8D2xx);
  return lib;
}
const TD2xx& UIO88D2xx() {
  static const TD2xx lib(TVendorLib::UIO88);
  return lib;
}

int FTDeviceCount = 0;
std::string FTDeviceDescription;

// Stores the count for the family and reports a failure to the user. A status of 0 with a count of
// 1025 stores 0 devices, shows no message and still returns 0, so callers should look at
// FTDeviceCount as well as the status.
FT_STATUS GetFTDeviceCount() {
  uint32_t n = 0;
  FT_STATUS s = FTD2XX().ListCount(n);
  // A count no bus can hold is a fault of the library: take none.
  FTDeviceCount = s == d2xx::kOk && n <= 1024 ? int(n) : 0;
  ShowFTStatus("GetFTDeviceCount", s);
  return s;
}

FT_STATUS GetFTDeviceDescription(int index) {
  std::string text;
  FT_STATUS s = FTD2XX().ListText(uint32_t(index), 2, text);
  // On failure the description of the last successful call stays in place, so the returned status
  // tells whether it belongs to this index.
  if (s == d2xx::kOk) FTDeviceDescription = text;
  else ShowFTStatus("GetFTDeviceDescription", s);
  return s;
}

std::string FTStatusText(FT_STATUS status) {
  // The position in the table is the status number, so the order must not change. The last entry
  // is number 17, which is also kMissingEntry: a missing entry point reads as " - Other error
  // ...".
  static const char* const texts[] = {"",
                                      " - Invalid handle...",
                                      " - Device not found...",
                                      " - Device not opened...",
                                      " - General IO error...",
                                      " - Insufficient resources...",
                                      " - Invalid parameter...",
                                      " - Invalid baud rate...",
                                      " Device not opened for erase...",
                                      " Device not opened for write...",
                                      " - Failed to write...",
                                      " - EEPROM read failed...",
                                      " - EEPROM write failed...",
                                      " - EEPROM erase failed...",
                                      " - EEPROM not present...",
                                      " - EEPROM not programmed...",
                                      " - Invalid arguments...",
                                      " - Other error ..."};
  return status < std::size(texts) ? texts[status] : "";
}

void ShowFTStatus(const std::string& caption, FT_STATUS status) {
  if (status == d2xx::kOk) return;
  ShowDeviceMessage("FTD2XX.DLL", caption + FTStatusText(status));
}

std::vector<int> BridgesWithDescription(const TD2xx& lib, const std::string& description) {
  std::vector<int> out;
  uint32_t n = 0;
  if (lib.ListCount(n) != d2xx::kOk || n > 1024) return out;
  for (uint32_t i = 0; i < n; ++i) {
    std::string d;
    // A device whose text cannot be read is skipped and does not end the search. The comparison is
    // exact, including case and spaces.
    if (lib.ListText(i, 2, d) == d2xx::kOk && d == description) out.push_back(int(i));
  }
  return out;
}

std::vector<std::string>& BridgeDialogChoices() {
  static std::vector<std::string> choices;
  return choices;
}

int NthBridgeWithDescription(const TD2xx& lib, const std::string& description, int n) {
  uint32_t count = 0;
  if (n <= 0 || lib.ListCount(count) != d2xx::kOk || count > 1024) return -1;
  int k = 0;
  for (uint32_t i = 0; i < count; ++i) {
    std::string d;
    // The counter moves only on a match, because && stops before ++k otherwise. With descriptions
    // A, B, A and n = 2, index 0 makes k 1, index 1 leaves it, and index 2 makes it 2 and is
    // returned.
    if (lib.ListText(i, 2, d) == d2xx::kOk && d == description && ++k == n) return int(i);
  }
  return -1;
}
