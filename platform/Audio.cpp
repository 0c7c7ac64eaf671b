/*
 * Records through ALSA into queued buffers, plays WAV files on a thread of their own, and has an
 * in-memory back end with the same interface. Each ALSA input owns a reader thread that sleeps in
 * poll until the device or an eventfd wakes it. Start, Stop, Reset and CloseIn change the shared
 * flags or queue under the input's lock and then signal that eventfd. Where both locks are held,
 * the back end's is taken before the input's; the reader takes only the input's own.
 */
#include "platform/Audio.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <thread>

namespace audio {

namespace {
// Null means that no other back end is installed, and Current falls back to ALSA.
Backend* g_current = nullptr;

// Byte order is spelled out, so the result does not depend on the host. The bytes 44 AC 00 00
// (hex) give 0xAC44 = 44100. The top byte is cast first because shifting it as an int could run
// into the sign bit.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
}  // namespace

// The ALSA object is built on the first call that finds no installed back end, so a program that
// always installs one never creates it.
Backend& Current() {
  if (g_current) return *g_current;
  static AlsaAudio alsa;
  return alsa;
}

Backend*& BackendSlot() { return g_current; }

// Walks the RIFF chunks from offset 12 and stops at the first data chunk; chunks of other kinds
// are skipped. The format fields go into `out` before they are checked, so after a false return
// `out` may be partly filled.
bool ReadWav(const std::string& path, WavData& out, std::string& error) {
  std::ifstream f(std::filesystem::path(path), std::ios::binary);
  if (!f) {
    error = "cannot open " + path;
    return false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) ||
      std::memcmp(bytes.data() + 8, "WAVE", 4)) {
    error = "no WAV file";
    return false;
  }
  bool haveFormat = false;
  size_t pos = 12;
  while (pos + 8 <= bytes.size()) {
    uint32_t size = Le32(&bytes[pos + 4]);
    size_t body = pos + 8;
    // A chunk may claim more bytes than the file holds; avail is what is really there. The loop
    // condition keeps body within the file, so the subtraction cannot wrap.
    size_t avail = std::min<size_t>(size, bytes.size() - body);
    if (!std::memcmp(&bytes[pos], "fmt ", 4)) {
      // Format tag 1 is plain PCM, and its fields take the first 16 bytes of the chunk.
      if (avail < 16 || Le16(&bytes[body]) != 1) {
        error = "not PCM";
        return false;
      }
      out.Channels = Le16(&bytes[body + 2]);
      out.Rate = (int)Le32(&bytes[body + 4]);
      out.Bits = Le16(&bytes[body + 14]);
      if (out.Channels < 1 || out.Channels > 8 || out.Rate < 1000 || out.Rate > 384000 ||
          (out.Bits != 8 && out.Bits != 16)) {
        error = "unsupported PCM format";
        return false;
      }
      haveFormat = true;
    } else if (!std::memcmp(&bytes[pos], "data", 4)) {
      // The frame size comes from the format chunk, so sample data cannot be cut to whole frames
      // before that has been read.
      if (!haveFormat) {
        error = "data before format";
        return false;
      }
      size_t frame = (size_t)out.Channels * (out.Bits / 8);
      // An incomplete last frame is dropped: with 16-bit stereo a frame is 4 bytes, so 4099
      // available bytes give 1024 frames, or 4096 bytes.
      out.Samples.assign(bytes.begin() + (long)body,
                         bytes.begin() + (long)(body + avail / frame * frame));
      return true;
    }
    // RIFF pads chunks to an even length, and the pad byte is not counted in size: a chunk of 5
    // bytes moves pos by 8 + 5 + 1 = 14.
    pos = body + size + (size & 1);
  }
  error = "no sample data";
  return false;
}

// ---- ALSA ---------------------------------------------------------------------------------

namespace {
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

struct InputDef {
  std::string Name, Pcm, Config;
};

// Without Config the name is looked up in ALSA's normal configuration. With it, the text is loaded
// into a private tree and the name is resolved there. Each step runs only if the ones before it
// succeeded, while the input and the tree are released either way.
snd_pcm_t* OpenPcm(const InputDef& def, snd_pcm_stream_t stream, int mode, std::string& error) {
  snd_pcm_t* pcm = nullptr;
  int err;
  if (def.Config.empty()) {
    err = snd_pcm_open(&pcm, def.Pcm.c_str(), stream, mode);
  } else {
    snd_config_t* top = nullptr;
    snd_input_t* in = nullptr;
    err = snd_config_top(&top);
    if (err >= 0) err = snd_input_buffer_open(&in, def.Config.data(), (ssize_t)def.Config.size());
    if (err >= 0) err = snd_config_load(top, in);
    if (in) snd_input_close(in);
    if (err >= 0) err = snd_pcm_open_lconf(&pcm, def.Pcm.c_str(), stream, mode, top);
    if (top) snd_config_delete(top);
  }
  if (err < 0) {
    error = snd_strerror(err);
    return nullptr;
  }
  return pcm;
}

// One open input: a thread reads the device into the queued buffers.
struct Capture {
  // Mutex guards Queue, Started and Quit, which the control calls share with the reader thread.
  // Queue holds the callers' buffers without owning them.
  snd_pcm_t* Pcm = nullptr;
  int Wake = -1;
  std::mutex Mutex;
  std::deque<WaveBuffer*> Queue;
  bool Started = false;
  bool Quit = false;
  std::thread Reader;

  // The eventfd adds up writes until it is read, so several signals before the reader wakes cost
  // it one pass. No command is lost, because the reader looks at the flags and not at the number
  // of signals.
  void Signal() {
    uint64_t one = 1;
    if (write(Wake, &one, sizeof one) < 0) {}
  }

  // Reader loop: copy the flags under the lock, sleep without it, then handle a command or read
  // sound. It ends on Quit, or when poll or the device fails beyond recovery.
  void Run() {
    int n = snd_pcm_poll_descriptors_count(Pcm);
    std::vector<pollfd> fds((size_t)std::max(n, 0) + 1);
    snd_pcm_poll_descriptors(Pcm, fds.data(), (unsigned)std::max(n, 0));
    // The wake descriptor takes the last slot, so that while stopped the poll can be given that
    // one entry alone and sound arriving does not wake the thread.
    fds.back() = pollfd{Wake, POLLIN, 0};
    std::vector<uint8_t> scratch(4096);
    for (;;) {
      bool started;
      {
        std::lock_guard lock(Mutex);
        if (Quit) return;
        started = Started;
      }
      // Stopped: wait for the next command only.
      if (poll(started ? fds.data() : &fds.back(), started ? fds.size() : 1, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // Commands go before sound: the loop starts over and reads the flags again, so a Stop or
      // Quit takes effect before the next read.
      if (fds.back().revents) {
        uint64_t v;
        if (read(Wake, &v, sizeof v) < 0) {}
        fds.back().revents = 0;
        continue;
      }
      if (!started) continue;
      WaveBuffer* b = nullptr;
      {
        std::lock_guard lock(Mutex);
        if (!Queue.empty()) b = Queue.front();
      }
      // With no buffer queued the device is still read, into scratch, so that its own buffer does
      // not fill up and overrun.
      uint8_t* dst = scratch.data();
      size_t room = scratch.size();
      if (b) {
        dst = b->Data.data() + b->Recorded;
        room = b->Length - b->Recorded;
      }
      // ALSA counts in frames, not bytes, hence the division here and the multiplication when
      // Recorded grows.
      snd_pcm_sframes_t got = snd_pcm_readi(Pcm, dst, room / kFrameBytes);
      if (got == -EAGAIN) continue;
      if (got < 0) {
        // Recovery from an overrun leaves the stream prepared but not running, so capture has to
        // be started again explicitly.
        if (snd_pcm_recover(Pcm, (int)got, 1) < 0) return;
        snd_pcm_start(Pcm);
        continue;
      }
      if (!b) continue;  // no buffer queued: what was recorded is lost
      std::lock_guard lock(Mutex);
      if (Queue.empty() || Queue.front() != b) continue;  // reset meanwhile
      b->Recorded += (uint32_t)got * kFrameBytes;
      // The buffer is full once another whole frame no longer fits. With Length 4096, Recorded
      // 4092 leaves room for one more frame, and 4096 completes it.
      if (b->Recorded + kFrameBytes > b->Length) {
        Queue.pop_front();
        // The release store comes after Recorded and the data are written, so a caller that loads
        // Done with acquire and sees true also sees both.
        b->Done.store(true, std::memory_order_release);
        b->Done.notify_all();
      }
    }
  }
};
}  // namespace

// Mutex guards Extra, Ins and Next. The sound members are not under it: Player is started and
// joined by the calling thread, and StopSound is atomic.
struct AlsaAudio::Impl {
  std::string Playback;
  std::vector<InputDef> Extra;
  std::mutex Mutex;
  std::map<Handle, std::unique_ptr<Capture>> Ins;
  Handle Next = 1;
  // The sound playing.
  std::thread Player;
  std::atomic<bool> StopSound{false};

  // The position in this list is the device number OpenIn takes: the cards' capture devices first,
  // then those from AddInput. It is built anew on each call, so numbers can shift when cards come
  // or go. The caller must hold Mutex.
  std::vector<InputDef> Inputs() {
    static bool quiet = (snd_lib_error_set_handler(&QuietAlsa), true);
    (void)quiet;
    std::vector<InputDef> list;
    int card = -1;
    // snd_card_next sets card to -1 after the last card, which ends the loop; the device loop
    // below works the same way.
    while (snd_card_next(&card) >= 0 && card >= 0) {
      snd_ctl_t* ctl;
      std::string hw = "hw:" + std::to_string(card);
      if (snd_ctl_open(&ctl, hw.c_str(), 0) < 0) continue;
      snd_ctl_card_info_t* info;
      snd_ctl_card_info_alloca(&info);
      std::string name = snd_ctl_card_info(ctl, info) >= 0 ? snd_ctl_card_info_get_name(info) : hw;
      int dev = -1;
      while (snd_ctl_pcm_next_device(ctl, &dev) >= 0 && dev >= 0) {
        snd_pcm_info_t* pi;
        snd_pcm_info_alloca(&pi);
        snd_pcm_info_set_device(pi, (unsigned)dev);
        snd_pcm_info_set_stream(pi, SND_PCM_STREAM_CAPTURE);
        // Fails for a device that has no capture side, so playback-only devices are not listed.
        if (snd_ctl_pcm_info(ctl, pi) < 0) continue;
        std::string shown = name;
        if (shown.size() > 32) shown.resize(32);
        list.push_back({shown, "plughw:" + std::to_string(card) + "," + std::to_string(dev), {}});
      }
      snd_ctl_close(ctl);
    }
    list.insert(list.end(), Extra.begin(), Extra.end());
    return list;
  }

  // Joining is also needed when the sound has already ended, because assigning to a thread object
  // that is still joinable terminates the program. The flag is cleared afterwards, or the next
  // sound would stop at once.
  void EndSound() {
    StopSound = true;
    if (Player.joinable()) Player.join();
    StopSound = false;
  }
};

AlsaAudio::AlsaAudio(std::string playback) : impl_(std::make_unique<Impl>()) {
  impl_->Playback = std::move(playback);
}

AlsaAudio::~AlsaAudio() {
  impl_->EndSound();
  // The handles are copied first because CloseIn erases from the map, which would break a loop
  // running over it.
  std::vector<Handle> open;
  for (auto& [h, c] : impl_->Ins) open.push_back(h);
  for (Handle h : open) CloseIn(h);
}

void AlsaAudio::AddInput(std::string name, std::string pcm, std::string config) {
  std::lock_guard lock(impl_->Mutex);
  impl_->Extra.push_back({std::move(name), std::move(pcm), std::move(config)});
}

std::vector<std::string> AlsaAudio::InputDevices() {
  std::lock_guard lock(impl_->Mutex);
  std::vector<std::string> names;
  for (const auto& d : impl_->Inputs()) names.push_back(d.Name);
  return names;
}

Handle AlsaAudio::OpenIn(int device, std::string& error) {
  std::lock_guard lock(impl_->Mutex);
  std::vector<InputDef> list = impl_->Inputs();
  if (device < 0 || device >= (int)list.size()) {
    error = "no such recording device";
    return 0;
  }
  // Opened non-blocking, so the reader waits in poll, where a command can wake it, and not inside
  // a read.
  snd_pcm_t* pcm = OpenPcm(list[(size_t)device], SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK, error);
  if (!pcm) return 0;
  // The 1 allows ALSA to resample, and the latency is in microseconds: 100000 is 0.1 s, or 4410
  // frames at 44100 per second.
  int err = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, kChannels,
                               kRate, 1, 100000);
  if (err < 0) {
    error = snd_strerror(err);
    snd_pcm_close(pcm);
    return 0;
  }
  auto c = std::make_unique<Capture>();
  c->Pcm = pcm;
  c->Wake = eventfd(0, EFD_CLOEXEC);
  // Moving the unique_ptr into the map does not move the Capture itself, so the thread's raw
  // pointer stays valid until CloseIn, which joins the thread before freeing it.
  Capture* raw = c.get();
  c->Reader = std::thread([raw] { raw->Run(); });
  Handle h = impl_->Next++;
  impl_->Ins[h] = std::move(c);
  return h;
}

namespace {
Capture* Find(std::map<Handle, std::unique_ptr<Capture>>& ins, Handle h) {
  auto it = ins.find(h);
  return it == ins.end() ? nullptr : it->second.get();
}
}  // namespace

bool AlsaAudio::AddBuffer(Handle h, WaveBuffer& buffer) {
  std::lock_guard lock(impl_->Mutex);
  Capture* c = Find(impl_->Ins, h);
  if (!c) return false;
  std::lock_guard q(c->Mutex);
  // Length is cut to the size of Data and then to whole frames: a Length of 10 with enough Data
  // becomes 8.
  buffer.Length =
      std::min<uint32_t>(buffer.Length, (uint32_t)buffer.Data.size()) / kFrameBytes * kFrameBytes;
  buffer.Recorded = 0;
  buffer.Done = false;
  buffer.Prepared = true;
  c->Queue.push_back(&buffer);
  return true;
}

void AlsaAudio::Start(Handle h) {
  std::lock_guard lock(impl_->Mutex);
  if (Capture* c = Find(impl_->Ins, h)) {
    {
      // Started is set before the signal, so the woken reader finds it and adds the device to its
      // poll.
      std::lock_guard q(c->Mutex);
      c->Started = true;
    }
    snd_pcm_start(c->Pcm);
    c->Signal();
  }
}

void AlsaAudio::Stop(Handle h) {
  std::lock_guard lock(impl_->Mutex);
  if (Capture* c = Find(impl_->Ins, h)) {
    std::lock_guard q(c->Mutex);
    // The queue is left alone: a partly filled front buffer keeps its Recorded count and is filled
    // further after the next Start.
    c->Started = false;
    c->Signal();
  }
}

void AlsaAudio::Reset(Handle h) {
  std::lock_guard lock(impl_->Mutex);
  if (Capture* c = Find(impl_->Ins, h)) {
    std::lock_guard q(c->Mutex);
    c->Started = false;
    // A buffer handed back here may be partly filled or empty; Recorded tells how many bytes
    // count.
    for (WaveBuffer* b : c->Queue) {
      b->Done.store(true, std::memory_order_release);
      b->Done.notify_all();
    }
    c->Queue.clear();
    c->Signal();
  }
}

void AlsaAudio::CloseIn(Handle h) {
  // Taking the input out of the map first makes its handle unknown to other calls, and the join
  // then runs without holding up the other inputs.
  std::unique_ptr<Capture> c;
  {
    std::lock_guard lock(impl_->Mutex);
    auto it = impl_->Ins.find(h);
    if (it == impl_->Ins.end()) return;
    c = std::move(it->second);
    impl_->Ins.erase(it);
  }
  {
    std::lock_guard q(c->Mutex);
    c->Quit = true;
    for (WaveBuffer* b : c->Queue) b->Done.store(true, std::memory_order_release);
    c->Queue.clear();
  }
  // The reader uses both the PCM and the eventfd, so they are closed only after it has been woken
  // and joined.
  c->Signal();
  c->Reader.join();
  snd_pcm_close(c->Pcm);
  close(c->Wake);
}

bool AlsaAudio::PlaySound(const std::string& path) {
  WavData wav;
  std::string error;
  // The file is read before the old sound is ended, so an unreadable file leaves that sound
  // playing. A device that fails to open does not: the old sound has stopped by then.
  if (!ReadWav(path, wav, error)) return false;
  impl_->EndSound();
  snd_pcm_t* pcm = OpenPcm({"", impl_->Playback, {}}, SND_PCM_STREAM_PLAYBACK, 0, error);
  if (!pcm) return false;
  if (snd_pcm_set_params(pcm, wav.Bits == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE,
                         SND_PCM_ACCESS_RW_INTERLEAVED, (unsigned)wav.Channels, (unsigned)wav.Rate,
                         1, 200000) < 0) {
    snd_pcm_close(pcm);
    return false;
  }
  // The thread takes over the samples and the PCM and closes the PCM itself, so PlaySound returns
  // at once.
  impl_->Player = std::thread([this, pcm, wav = std::move(wav)] {
    size_t frame = (size_t)wav.Channels * (wav.Bits / 8);
    size_t frames = wav.Samples.size() / frame, done = 0;
    while (done < frames && !impl_->StopSound) {
      // Short chunks let StopSound be checked often: 4096 frames at 44100 per second are about 93
      // ms.
      snd_pcm_uframes_t chunk = std::min<size_t>(frames - done, 4096);
      snd_pcm_sframes_t n = snd_pcm_writei(pcm, wav.Samples.data() + done * frame, chunk);
      if (n < 0) {
        if (snd_pcm_recover(pcm, (int)n, 1) < 0) break;
        // `done` has not moved, so the same chunk is written again after a recovery.
        continue;
      }
      done += (size_t)n;
    }
    // Drop discards what is still buffered, for a quick cut-off; drain waits until it has been
    // played.
    if (impl_->StopSound) snd_pcm_drop(pcm);
    else snd_pcm_drain(pcm);
    snd_pcm_close(pcm);
  });
  return true;
}

// Joins without setting StopSound, so the sound plays to its end.
void AlsaAudio::WaitSound() {
  if (impl_->Player.joinable()) impl_->Player.join();
}

// ---- fake ---------------------------------------------------------------------------------

int FakeAudio::OpenCount() const {
  std::lock_guard lock(mutex_);
  return (int)ins_.size();
}

bool FakeAudio::Recording(Handle h) const {
  std::lock_guard lock(mutex_);
  auto it = ins_.find(h);
  return it != ins_.end() && it->second.Started;
}

size_t FakeAudio::Queued(Handle h) const {
  std::lock_guard lock(mutex_);
  auto it = ins_.find(h);
  return it == ins_.end() ? 0 : it->second.Queue.size();
}

// Handles are given out in rising order and the map sorts by them, which puts the oldest first.
std::vector<Handle> FakeAudio::Handles() const {
  std::lock_guard lock(mutex_);
  std::vector<Handle> out;
  for (auto& [h, in] : ins_) out.push_back(h);
  return out;
}

bool FakeAudio::Fill(Handle h, const std::vector<std::pair<int16_t, int16_t>>& frames) {
  std::lock_guard lock(mutex_);
  auto it = ins_.find(h);
  if (it == ins_.end() || !it->second.Started || it->second.Queue.empty()) return false;
  WaveBuffer* b = it->second.Queue.front();
  it->second.Queue.erase(it->second.Queue.begin());
  // Frames beyond the buffer's Length are dropped. Fewer frames still complete the buffer, with a
  // smaller Recorded.
  size_t n = std::min<size_t>(frames.size(), b->Length / kFrameBytes);
  for (size_t i = 0; i < n; ++i) {
    uint8_t* p = b->Data.data() + i * kFrameBytes;
    auto [l, r] = frames[i];
    // Low byte first, as in the real recordings: -2 is 0xFFFE and is stored as FE, FF.
    p[0] = uint8_t(l);
    p[1] = uint8_t(uint16_t(l) >> 8);
    p[2] = uint8_t(r);
    p[3] = uint8_t(uint16_t(r) >> 8);
  }
  b->Recorded = (uint32_t)(n * kFrameBytes);
  b->Done = true;
  return true;
}

Handle FakeAudio::OpenIn(int device, std::string& error) {
  std::lock_guard lock(mutex_);
  // A set refusal text wins over the device check, and Opens counts successful opens only.
  if (!RefuseWith.empty()) {
    error = RefuseWith;
    return 0;
  }
  if (device < 0 || device >= (int)Inputs.size()) {
    error = "no such recording device";
    return 0;
  }
  ++Opens[device];
  Handle h = next_++;
  ins_[h] = In{device};
  return h;
}

bool FakeAudio::AddBuffer(Handle h, WaveBuffer& buffer) {
  std::lock_guard lock(mutex_);
  auto it = ins_.find(h);
  if (it == ins_.end()) return false;
  buffer.Recorded = 0;
  buffer.Done = false;
  buffer.Prepared = true;
  it->second.Queue.push_back(&buffer);
  return true;
}

void FakeAudio::Start(Handle h) {
  std::lock_guard lock(mutex_);
  if (auto it = ins_.find(h); it != ins_.end()) it->second.Started = true;
}

void FakeAudio::Stop(Handle h) {
  std::lock_guard lock(mutex_);
  if (auto it = ins_.find(h); it != ins_.end()) it->second.Started = false;
}

void FakeAudio::Reset(Handle h) {
  std::lock_guard lock(mutex_);
  auto it = ins_.find(h);
  if (it == ins_.end()) return;
  it->second.Started = false;
  for (WaveBuffer* b : it->second.Queue) b->Done = true;
  it->second.Queue.clear();
}

void FakeAudio::CloseIn(Handle h) {
  std::lock_guard lock(mutex_);
  ins_.erase(h);
}

bool FakeAudio::PlaySound(const std::string& path) {
  std::lock_guard lock(mutex_);
  // The path is logged even when the file does not exist; the result tells only whether it does,
  // not whether it is a playable WAV.
  Sounds.push_back(path);
  return std::filesystem::exists(std::filesystem::path(path));
}

}  // namespace audio
