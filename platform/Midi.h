#pragma once
// MIDI devices: listing, opening inputs and outputs by device number, short messages out,
// short messages in through a callback, and direct routing of an input to an output.
//
// A short message is packed as the devices' layer packs it: bits 0-7 status, 8-15 the first data
// byte, 16-23 the second. Handles are positive integers; 0 is "none", and every call on handle 0
// fails quietly. The real back end is ALSA's sequencer: inputs are the ports other programs and
// devices offer for reading, outputs those that accept writing. Input callbacks run on the back
// end's own thread; they must return quickly and never touch the model. Tests install `FakeMidi`.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ScopedBackend.h"

namespace midi {

using Handle = int;

// Kinds of input notices (the callback's `kind`): only kData carries a short message.
enum : int { kInOpen = 961, kInClose = 962, kInData = 963, kInLongData = 964, kInError = 965 };

// kind, the instance value given to OpenIn, the packed message (kData).
using InCallback = std::function<void(int kind, intptr_t instance, uint32_t message)>;

class Backend {
public:
  virtual ~Backend() = default;
  // Product names (at most 32 characters), in device-number order.
  virtual std::vector<std::string> InDevices() = 0;
  virtual std::vector<std::string> OutDevices() = 0;
  // 0 when the device cannot be opened (no such number, no MIDI system).
  virtual Handle OpenIn(int device, InCallback callback, intptr_t instance) = 0;
  virtual void StartIn(Handle in) = 0;
  virtual void StopIn(Handle in) = 0;
  virtual void CloseIn(Handle in) = 0;
  virtual Handle OpenOut(int device) = 0;
  virtual void CloseOut(Handle out) = 0;
  virtual bool ShortMsg(Handle out, uint32_t message) = 0;
  // Everything arriving at `in` goes on to the device of `out`, without the callback's help.
  virtual bool Connect(Handle in, Handle out) = 0;
  virtual bool Disconnect(Handle in, Handle out) = 0;
};

// status + data1 * 256 + data2 * 65536.
constexpr uint32_t Pack(uint8_t status, uint8_t data1, uint8_t data2) {
  return uint32_t(status) | uint32_t(data1) << 8 | uint32_t(data2) << 16;
}
// The bytes a status byte is followed by (0, 1 or 2); -1 for status bytes without a short form.
int DataBytes(uint8_t status);

// The back end in use (ALSA unless a test installed another).
Backend& Current();
// Where the back end in use is kept; a ScopedBackend puts a test's there for its scope.
Backend*& BackendSlot();
using ScopedBackend = TScopedBackend<Backend, &BackendSlot>;

// ALSA's sequencer. Without /dev/snd/seq (or permission for it) it lists no devices and opens
// nothing; `Problem` then says why.
class AlsaMidi : public Backend {
public:
  AlsaMidi();
  ~AlsaMidi() override;
  std::string Problem();

  std::vector<std::string> InDevices() override;
  std::vector<std::string> OutDevices() override;
  Handle OpenIn(int device, InCallback callback, intptr_t instance) override;
  void StartIn(Handle in) override;
  void StopIn(Handle in) override;
  void CloseIn(Handle in) override;
  Handle OpenOut(int device) override;
  void CloseOut(Handle out) override;
  bool ShortMsg(Handle out, uint32_t message) override;
  bool Connect(Handle in, Handle out) override;
  bool Disconnect(Handle in, Handle out) override;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Devices in memory. Messages sent are logged per output device; `Receive` plays a message into
// an input device as the system would (on the caller's thread), and routed inputs pass it on.
class FakeMidi : public Backend {
public:
  struct Sent {
    int Device;
    uint32_t Message;
    bool Routed;  // came through a Connect, not ShortMsg
  };
  std::vector<std::string> Inputs, Outputs;
  std::vector<Sent> Log;
  std::map<int, int> InOpens, OutOpens;  // opens per device number
  bool RefuseConnect = false;

  // Delivers `message` (kind kData unless given) to every started handle of input `device`.
  // Returns how many callbacks ran.
  int Receive(int device, uint32_t message, int kind = kInData);
  int OpenInCount() const;
  int OpenOutCount() const;
  std::vector<uint32_t> SentTo(int device) const;

  std::vector<std::string> InDevices() override { return Inputs; }
  std::vector<std::string> OutDevices() override { return Outputs; }
  Handle OpenIn(int device, InCallback callback, intptr_t instance) override;
  void StartIn(Handle in) override;
  void StopIn(Handle in) override;
  void CloseIn(Handle in) override;
  Handle OpenOut(int device) override;
  void CloseOut(Handle out) override;
  bool ShortMsg(Handle out, uint32_t message) override;
  bool Connect(Handle in, Handle out) override;
  bool Disconnect(Handle in, Handle out) override;

private:
  struct In {
    int Device;
    InCallback Callback;
    intptr_t Instance;
    bool Started = false;
    std::vector<Handle> Routes;
  };
  mutable std::mutex mutex_;
  std::map<Handle, In> ins_;
  std::map<Handle, int> outs_;
  Handle next_ = 1;
};

}  // namespace midi
