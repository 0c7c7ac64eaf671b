/*
 * Brings recorded stereo sound into a circuit as two analog levels. SimPrepare opens and starts
 * the chosen device and queues four buffers; each Calculate queues the free ones again and picks
 * one frame by the time elapsed since the current buffer began. The Done and Prepared flags of the
 * buffers carry the state between the recording side and the block. SimStop stops and closes the
 * device, and the buffers must outlive it.
 */
#include "blocks/system/BT_Audio_Trigger.h"

#include "blocks/system/BT_Sound.h"
#include "core/BlockDialog.h"
#include "platform/TimeSource.h"
#include "services/Desktop.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

// ---- the recording device ----

TAudioInput::TAudioInput() { ListDevices(); }

TAudioInput::~TAudioInput() { Close(); }

// The none entry shifts the names by one against the device numbers: device 0 is DeviceNames[1].
// DeviceCount leaves that entry out, so range checks on device numbers use it directly.
void TAudioInput::ListDevices() {
  std::vector<std::string> devices = audio::Current().InputDevices();
  DeviceCount = (int)devices.size();
  static const TText3 kNone{"KEIN", "NONE", "AUCUN"};
  DeviceNames.clear();
  DeviceNames.push_back(kNone.Get());
  for (auto& d : devices) DeviceNames.push_back(std::move(d));
}

void TAudioInput::Open() {
  if (IsOpen || deviceId_ < 0 || deviceId_ >= DeviceCount) return;
  std::string error;
  Handle = audio::Current().OpenIn(deviceId_, error);
  if (!Handle) {
    Desktop().Warning("Audio Device", error);
    return;
  }
  IsOpen = true;
}

// May be called repeatedly, since a closed device returns at once; SimStop, SetDeviceID and the
// destructor rely on this. Reset has to come while the handle is still open.
void TAudioInput::Close() {
  if (!IsOpen) return;
  IsOpen = false;
  audio::Current().Reset(Handle);
  audio::Current().CloseIn(Handle);
  Handle = 0;
}

void TAudioInput::Start() {
  if (IsOpen) audio::Current().Start(Handle);
}

void TAudioInput::Stop() {
  if (IsOpen) audio::Current().Stop(Handle);
}

// Closes the old device in any case, but reopens only if one was open before and the new number is
// in range. On a closed device it just stores the number.
void TAudioInput::SetDeviceID(int id) {
  bool wasOpen = IsOpen;
  Close();
  deviceId_ = id;
  if (id >= 0 && id < DeviceCount && wasOpen) Open();
}

// ---- the block ----

namespace {
constexpr const char* kOutputs[] = {"R", "L"};

// Joins two bytes, low byte first, into a signed 16-bit sample: 0x00 0x80 gives 0x8000, which is
// -32768. The offset is 0 for left and 2 for right; the caller keeps the frame within the buffer.
int16_t SampleAt(const audio::WaveBuffer& b, uint32_t frame, int offset) {
  const uint8_t* p = b.Data.data() + frame * audio::kFrameBytes + offset;
  return (int16_t)(uint16_t)(p[0] | p[1] << 8);
}
}  // namespace

const TBlockClass TBTAudioTrigger::Row{
    .Name = "TBTAudioTrigger",
    .TypeName = {"Audioeingang", "Audio input",
                 "Entr\xE9"
                 "e Audio"},
    .LibraryPage = "diverses.bib",
    .Prefix = {"AUD"},
    .Outputs = 2,
    .OutputNames = PinList(kOutputs),
    .HelpContext = 18566,
    .HasProperties = true,
    .Create = &Construct<TBTAudioTrigger>,
};

TBTAudioTrigger::TBTAudioTrigger() : TGrundBT(Row), Audio(std::make_unique<TAudioInput>()) {
  for (auto& b : Buffers) b.Data.assign(kBufferBytes, 0);
}

TBTAudioTrigger::~TBTAudioTrigger() {
  // The device hands every buffer back before the buffers go.
  Audio.reset();
}

const TFieldTable<TBTAudioTrigger>& TBTAudioTrigger::Fields() {
  using F = TFieldOf<TBTAudioTrigger>;
  static const TFieldTable<TBTAudioTrigger> table{
      // The entries are the devices present when the dialog opens. A device number the list no
      // longer has shows no selection and stays as it was.
      F::Integer("DeviceIndex", &TBTAudioTrigger::DeviceIndex)
          .ComboRow("Eingang", std::vector<std::string_view>{}, 180)
          .RowSets<int>([](TBTAudioTrigger& b, int index) {
            if (index >= 0) b.DeviceIndex = index;
          }),
  };
  return table;
}

const TBlockFields* TBTAudioTrigger::ClassFields() const { return BlockFields<TBTAudioTrigger>(); }

// Length is in bytes. It is set even with no device open, but only an open device is given the
// buffer.
void TBTAudioTrigger::QueueBuffer(int i) {
  audio::WaveBuffer& b = Buffers[(size_t)i];
  b.Length = audio::kFrameBytes * kFramesPerBuffer;
  if (!Audio->IsOpen) return;
  audio::Current().AddBuffer(Audio->Handle, b);
}

void TBTAudioTrigger::SimPrepare() {
  TGrundBT::SimPrepare();
  BufferStart = timing::Time().Counter();
  // The devices present now (one may have come or gone since the block was made).
  Audio->ListDevices();
  // DeviceIndex 0 becomes -1, which Open rejects silently, so a block without a device still
  // simulates.
  Audio->SetDeviceID(DeviceIndex - 1);
  Audio->Open();
  if (Audio->IsOpen) Audio->Start();
  for (int i = 0; i < 4; ++i) QueueBuffer(i);
  LeftSample = 0;
}

void TBTAudioTrigger::ReadSample() {
  timing::TimeSource& clock = timing::Time();
  auto frameNow = [&] {
    // Ticks divided by the frequency give seconds. With 11025 frames to a quarter second, 0.1 s
    // gives frame 4410.
    return (int64_t)((long double)(clock.Counter() - BufferStart) / clock.Frequency() *
                     audio::kRate);
  };
  int64_t e = frameNow();
  if (e >= kFramesPerBuffer) {
    audio::WaveBuffer& cur = Buffers[(size_t)CurrentBuffer];
    // The current buffer is used up. Clearing both flags lets the next Calculate queue it again.
    cur.Prepared = false;
    cur.Done = false;
    for (int i = 0; i < 4; ++i) {
      if (Buffers[(size_t)i].Done.load(std::memory_order_acquire)) {
        // The first finished buffer in index order takes over, and its time starts now, so the new
        // frame number is close to 0.
        BufferStart = clock.Counter();
        CurrentBuffer = i;
        e = frameNow();
        break;
      }
    }
  }
  // With no finished buffer the frame stays past the end; the last samples are kept and the
  // outputs hold their level.
  if (e < 0 || e >= kFramesPerBuffer) return;
  const audio::WaveBuffer& b = Buffers[(size_t)CurrentBuffer];
  LeftSample = SampleAt(b, (uint32_t)e, 0);
  RightSample = SampleAt(b, (uint32_t)e, 2);
}

void TBTAudioTrigger::Calculate() {
  for (int i = 0; i < 4; ++i) {
    const audio::WaveBuffer& b = Buffers[(size_t)i];
    if (!b.Done.load(std::memory_order_acquire) && !b.Prepared.load()) QueueBuffer(i);
  }
  ReadSample();
  // The samples are floating point, so nothing is cut off: 16384 gives about 50.0, and -32768
  // slightly less than -100. Output 0 is the right channel, matching the order in kOutputs.
  SetAnalogOutput(0, RightSample / 32767 * 100);
  SetAnalogOutput(1, LeftSample / 32767 * 100);
}

void TBTAudioTrigger::SimStop() {
  TGrundBT::SimStop();
  Audio->Stop();
  Audio->Close();
}

void TBTAudioTrigger::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintLoudspeaker(canvas, *this);
}

int TBTAudioTrigger::EditProperties() {
  TBlockDialog dlg(*this, GetTypeName());
  Audio->ListDevices();
  // The names fetched just above fill the row that Fields leaves empty. A new choice reaches the
  // device at the next SimPrepare.
  dlg.Add(*this, Fields(), "DeviceIndex", Audio->DeviceNames);
  dlg.AddOptions();
  return dlg.Show();
}
