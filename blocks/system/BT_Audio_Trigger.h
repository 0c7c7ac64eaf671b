#pragma once
// The audio input block: the left and right input channel in percent of full scale, one sample a
// step, taken from the most recently recorded quarter second (platform/Audio.h records into four
// rotating buffers; the block polls their flags on the GUI thread).
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/BlockClass.h"
#include "core/GrundBT.h"
#include "platform/Audio.h"
#include "services/FieldBinding.h"

// The recording device: lists the devices, opens one in the fixed format, starts and stops it.
class TAudioInput {
public:
  TAudioInput();
  ~TAudioInput();

  int DeviceCount = 0;
  std::vector<std::string> DeviceNames;  // a none entry first, then the devices
  bool IsOpen = false;
  audio::Handle Handle = 0;

  void ListDevices();
  // Nothing when open or the device is out of range; a refusal is shown ("Audio Device").
  void Open();
  void Close();
  void Start();
  void Stop();
  int DeviceID() const { return deviceId_; }
  void SetDeviceID(int id);

private:
  int deviceId_ = 0;
};

class TBTAudioTrigger : public TGrundBT {
public:
  static const TBlockClass Row;
  static constexpr uint32_t kBufferBytes = 200000;
  static constexpr uint32_t kFramesPerBuffer = 11025;  // a quarter second

  TBTAudioTrigger();
  ~TBTAudioTrigger() override;

  std::unique_ptr<TAudioInput> Audio;
  int DeviceIndex = 0;  // 0 none, n device n - 1
  std::array<audio::WaveBuffer, 4> Buffers;
  Extended LeftSample = 0, RightSample = 0;
  int CurrentBuffer = 0;
  int64_t BufferStart = 0;

  void QueueBuffer(int i);
  void ReadSample();

  void SimPrepare() override;
  void Calculate() override;
  void SimStop() override;
  void Paint(TCanvas& canvas) override;
  int EditProperties() override;
  const TBlockFields* ClassFields() const override;
  static const TFieldTable<TBTAudioTrigger>& Fields();
};
