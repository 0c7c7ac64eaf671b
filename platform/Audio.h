#pragma once
// Sound input and the simple sound service.
//
// Input records in one fixed format (PCM, 2 channels, 44100 frames per second, 16-bit signed
// little-endian, left then right) into buffers the caller queues: the device fills them in
// queue order on its own and marks each one done; the caller polls the flags, so no callback
// reaches the caller's thread. A buffer's memory belongs to the caller and is written only while
// it is queued and not done.
//
// Sound output plays a WAV file asynchronously; a new sound cuts off one still playing.
//
// The real back end is ALSA: inputs are the cards' capture devices (opened through the plug
// layer, which converts to the fixed format), sound goes to the "default" device. Without sound
// hardware it lists no inputs and sounds fail; tests install `FakeAudio` or give AlsaAudio PCMs
// of ALSA's own plug-ins (null, file).
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ScopedBackend.h"

namespace audio {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kFrameBytes = 4;

struct WaveBuffer {
  std::vector<uint8_t> Data;  // its size is the most one recording may take
  uint32_t Length = 0;        // bytes to record (a whole number of frames)
  uint32_t Recorded = 0;      // bytes the device put in
  std::atomic<bool> Prepared{false};
  std::atomic<bool> Done{false};
};

using Handle = int;

class Backend {
public:
  virtual ~Backend() = default;
  // Product names of the recording devices, in device order.
  virtual std::vector<std::string> InputDevices() = 0;
  // 0 when the device cannot be opened; `error` says why.
  virtual Handle OpenIn(int device, std::string& error) = 0;
  // Queues a buffer: Prepared set, Done and Recorded cleared. False for handle 0.
  virtual bool AddBuffer(Handle h, WaveBuffer& buffer) = 0;
  virtual void Start(Handle h) = 0;
  virtual void Stop(Handle h) = 0;
  // Stops recording and hands every queued buffer back (marked done).
  virtual void Reset(Handle h) = 0;
  virtual void CloseIn(Handle h) = 0;
  // Plays a WAV file without waiting; false when it cannot be played.
  virtual bool PlaySound(const std::string& path) = 0;
};

Backend& Current();
// Where the back end in use is kept; a ScopedBackend puts a test's there for its scope.
Backend*& BackendSlot();
using ScopedBackend = TScopedBackend<Backend, &BackendSlot>;

// The sample data of a PCM WAV file (8 or 16 bits, any rate and channel count).
struct WavData {
  int Channels = 0;
  int Rate = 0;
  int Bits = 0;
  std::vector<uint8_t> Samples;
};
// False (and `error` set) for anything that is no PCM WAV file; never reads past the data.
bool ReadWav(const std::string& path, WavData& out, std::string& error);

class AlsaAudio : public Backend {
public:
  // `playback`: the PCM sounds go to.
  explicit AlsaAudio(std::string playback = "default");
  ~AlsaAudio() override;

  // An input of ALSA's own kind after the cards' inputs: `pcm` names a PCM; `config`, when not
  // empty, is ALSA configuration text that defines it.
  void AddInput(std::string name, std::string pcm, std::string config = {});
  // Waits until the sound playing (if any) has ended.
  void WaitSound();

  std::vector<std::string> InputDevices() override;
  Handle OpenIn(int device, std::string& error) override;
  bool AddBuffer(Handle h, WaveBuffer& buffer) override;
  void Start(Handle h) override;
  void Stop(Handle h) override;
  void Reset(Handle h) override;
  void CloseIn(Handle h) override;
  bool PlaySound(const std::string& path) override;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Devices in memory: `Fill` plays frames into the oldest queued buffer of an open input, as if
// the device had recorded them; sounds played are logged.
class FakeAudio : public Backend {
public:
  std::vector<std::string> Inputs;
  std::vector<std::string> Sounds;  // paths played, in order
  std::map<int, int> Opens;         // opens per device
  std::string RefuseWith;           // when set, every open fails with this text
  int OpenCount() const;
  bool Recording(Handle h) const;
  size_t Queued(Handle h) const;
  // Fills the oldest queued buffer of `h` with these frames (left, right) and marks it done;
  // false when none is queued or the input is not recording.
  bool Fill(Handle h, const std::vector<std::pair<int16_t, int16_t>>& frames);
  // Every open handle, oldest first.
  std::vector<Handle> Handles() const;

  std::vector<std::string> InputDevices() override { return Inputs; }
  Handle OpenIn(int device, std::string& error) override;
  bool AddBuffer(Handle h, WaveBuffer& buffer) override;
  void Start(Handle h) override;
  void Stop(Handle h) override;
  void Reset(Handle h) override;
  void CloseIn(Handle h) override;
  bool PlaySound(const std::string& path) override;

private:
  struct In {
    int Device;
    bool Started = false;
    std::vector<WaveBuffer*> Queue;
  };
  mutable std::mutex mutex_;
  std::map<Handle, In> ins_;
  Handle next_ = 1;
};

}  // namespace audio
