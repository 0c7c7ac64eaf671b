#pragma once
// The port-I/O permission service: a permission map with one bit per I/O port (a set bit denies,
// a clear bit allows) that devices edit when they start, applied to the process by ActivateIopm,
// and the four register accesses.
//
// Where the map is applied: the platform's port-I/O layer (platform/PortIo.h) enables every
// allowed port through the first back end that can serve it (ppdev, ioperm/iopl, /dev/port);
// the register accesses go there and are refused for a port that is not enabled, so a device
// without permission never crashes the program: its block reports it (D44).
//
// The service's own calls keep their result codes: 0 success, an errno value when a system call
// failed, 9997 for a call while the device is not open, 9998 when the service manager cannot be
// opened. There is no service to install on Linux: the install, start, stop and remove calls
// succeed and do nothing.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TNT40 {
public:
  static constexpr int kNotOpen = 9997;
  static constexpr int kNoServiceManager = 9998;
  static constexpr uint32_t kFnSetIopmByte = 0x911;
  static constexpr uint32_t kFnGetIopmByte = 0x912;
  static constexpr uint32_t kFnActivateIopm = 0x920;
  // The control code of a function: device type $F100, buffered, any access.
  static constexpr uint32_t ControlCode(uint32_t function) {
    return (0xF100u << 16) | (function << 2);
  }

  TNT40();

  std::string ProgramDir;
  std::string DriverDir;
  std::string DriverName = "gwiopm";
  std::string DriverPath;
  bool ServiceManager = false;
  int DeviceHandle = -1;

  int OpenServiceManager();
  int CloseServiceManager();
  int InstallDriver();
  int StartDriver();
  int StopDriver();
  int RemoveDriver();
  int DeviceOpen();
  int DeviceClose();
  int DeviceCall(int32_t& out, uint32_t function);
  int DeviceCallByte(uint16_t index, uint8_t& value, uint32_t function);
  int SetIopmByte(uint16_t index, uint8_t value);
  int GetIopmByte(uint16_t index, uint8_t& value);
  int ActivateIopm();
  int GrantPortRange(uint16_t first, uint16_t last, bool allow);

  // The ranges granted (allow) since the last call: the device framework asks after a device's
  // SetPortAccess which ports that device wants, to tell whether they are served.
  std::vector<std::pair<uint16_t, uint16_t>> TakeGrants();
  // Counts of map reads and writes since the start (tests check "read once, written once").
  int MapReads = 0, MapWrites = 0;
  // The map as it stands (8192 bytes).
  const std::array<uint8_t, 8192>& Map() const { return map_; }
  // Back to the state of a new program: map all denied, device closed.
  void Reset();

private:
  std::array<uint8_t, 8192> map_;
  std::vector<std::pair<uint16_t, uint16_t>> grants_;
};

// The one instance.
TNT40& NT40();

// One access of that width; refused (portio::EPortIoError) for a port that is not enabled.
uint8_t ReadIoPort8(uint16_t port);
void WriteIoPort8(uint16_t port, uint8_t value);
uint16_t ReadIoPort16(uint16_t port);
void WriteIoPort16(uint16_t port, uint16_t value);

// Program start and close: install and start the service, stop and remove it (results ignored).
void InstallPortDriver();
void RemovePortDriver();
