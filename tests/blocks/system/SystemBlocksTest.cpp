// The sound, window-message and audio input blocks, on the fake sound back end and, for one
// recording and one sound, on ALSA's own plug-ins.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "blocks/system/BT_Audio_Trigger.h"
#include "blocks/system/BT_Sound.h"
#include "support/BoardRig.h"
#include "core/TestBlocks.h"
#include "platform/Audio.h"
#include "support/ScriptedDesktop.h"
#include "platform/TimeSource.h"
#include "support/ScriptedPropDialog.h"
#include "services/RecordFields.h"
#include "support/TempDir.h"

namespace {

// Most of the tests here put a block on a board, run it step by step and compare what reached the
// substituted back end, desktop or outputs; the record tests write a block into bytes and read
// them into a fresh one. The scope objects install a fake for their own lifetime, so they are
// declared after the fake and end before it. A run goes Start, Step, Stop, and inputs such as the
// value list, the file name or the device index are set before Start. The last tests use the real
// ALSA back end and the WAV reader on files in a temporary folder.
template <class T>
std::vector<uint8_t> Record(T& block) {
  TMemoryStream ms;
  {
    // The inner scope ends the writer before the bytes are taken, so whatever it writes out on
    // destruction is included.
    TWriter w(ms);
    WriteRecord(block, w);
  }
  return ms.Bytes();
}

// The bytes are taken to be in the newest record version, so this suits what Record has just
// written, not older data.
template <class T>
void Read(T& block, const std::vector<uint8_t>& bytes) {
  TMemoryStream ms(bytes);
  TReader r(ms);
  ReadRecord(block, r, kNewestRecordVersion);
}

// A block whose first input is driven by a list of values, one per step.
template <class T>
struct Driven {
  // Rig has to stay the first member, because Source and Block are references obtained from it
  // during construction.
  BoardRig Rig;
  TScriptBlock& Source = Rig.Add<TScriptBlock>(1);
  T& Block = Rig.Add<T>();
  std::vector<long double> Values;
  Driven() {
    // The script keeps a pointer to this object, so a Driven must not be copied or moved.
    Source.Script = [this](TScriptBlock& b, int call) {
      // Calls count from 1, and after the end of the list the last value repeats: with {5, 0} the
      // third call still gives 0. Values must hold at least one entry before the first step, or
      // the index falls below zero.
      b.SetAnalogOutput(0, Values[std::min((size_t)call, Values.size()) - 1]);
    };
    Rig.Wire(Source, 0, Block, 0);
  }
};

// Samples are interleaved and counted singly, not per frame: {0, 0} in stereo is one frame, giving
// 4 data bytes and a RIFF size of 40. Numbers are written in the machine's own byte order, which
// must be little-endian for a valid file.
void WriteWav(const std::string& path, const std::vector<int16_t>& samples, int channels = 2) {
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  uint32_t data = (uint32_t)samples.size() * 2;
  f.write("RIFF", 4);
  u32(36 + data);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16((uint16_t)channels);
  u32(44100);
  u32(44100u * 2 * channels);
  u16((uint16_t)(2 * channels));
  u16(16);
  f.write("data", 4);
  u32(data);
  f.write(reinterpret_cast<const char*>(samples.data()), data);
}

TEST(SoundBlock, PlaysOnEveryFallingEdgeAndBeepsForAnUnplayableFile) {
  TempDir dir;
  std::string wav = dir.File("ding.wav");
  WriteWav(wav, {0, 0});
  audio::FakeAudio fake;
  audio::ScopedBackend scope(fake);
  int beeps = 0;
  TScriptedDesktop desk;
  desk.OnBeep = [&] { ++beeps; };
  Driven<TBTSound> d;
  d.Block.FileName = wav;
  // The input drops from 5 to 0 at steps 2 and 5, hence two sounds; staying at 0 in step 3 and the
  // rises in steps 4 and 6 add none.
  d.Values = {5, 0, 0, 5, 0, 5, 5};
  d.Rig.Start();
  d.Rig.Step(7);
  EXPECT_EQ(fake.Sounds, (std::vector<std::string>{wav, wav}));
  EXPECT_EQ(beeps, 0);
  // The name is taken at start: a change during the run waits for the next one.
  d.Block.FileName = dir.File("missing.wav");
  d.Values = {5, 0};
  // The source begins at the first value again. A count carried over from the seven steps before
  // would be held at the last value, 0, and the input would never fall.
  d.Source.Calls = 0;
  d.Rig.Stop();
  d.Rig.Start();
  d.Rig.Step(2);
  // The fake notes the name even of a file that cannot be played, so the attempt and the beep are
  // both visible.
  EXPECT_EQ(fake.Sounds.back(), dir.File("missing.wav"));
  EXPECT_EQ(beeps, 1);
  d.Rig.Stop();
}

TEST(SoundBlock, RecordHoldsTheNameInAFixedField) {
  TBTSound s;
  s.FileName = "C:\\Sounds\\gong.wav";
  std::vector<uint8_t> bytes = Record(s);
  TBTSound plain;
  std::vector<uint8_t> base = Record(plain);
  ASSERT_EQ(bytes.size(), base.size());  // 256 raw bytes either way
  // The name field is the record's last 256 bytes: a length byte, here 18, and then the
  // characters.
  size_t at = bytes.size() - 256;
  EXPECT_EQ(bytes[at], 18);
  EXPECT_EQ(std::string(bytes.begin() + (long)at + 1, bytes.begin() + (long)at + 19), s.FileName);
  TBTSound back;
  Read(back, bytes);
  EXPECT_NE(back.FileName.find("gong.wav"), std::string::npos);
  EXPECT_EQ(back.GetHint().substr(back.GetHint().rfind('\r') + 1), "gong.wav");
}

TEST(WindowMessageBlock, DecidesMessagesButSendsNothing) {
  std::vector<std::pair<int, int32_t>> due;
  TScriptedDesktop desk;
  desk.OnPostWindowMessage = [&](int c, int32_t v) { due.emplace_back(c, v); };
  Driven<TBtSendMessage> d;
  d.Block.Command = 0;
  // A repeated value is not posted again and 70000 posts nothing, while the 100 after it does. 2.5
  // goes out as the whole number 2.
  d.Values = {100, 100, 101, 70000, 70000, 100, 2.5L, -30000};
  d.Rig.Start();
  d.Rig.Step(8);
  d.Rig.Stop();
  EXPECT_EQ(due, (std::vector<std::pair<int, int32_t>>{
                     {0, 100}, {0, 101}, {0, 100}, {0, 2}, {0, -30000}}));
  // The first step after a start sends unless the input is exactly -30000.
  due.clear();
  // The single value repeats for the second step, so both steps see -30000 and neither posts.
  Driven<TBtSendMessage> e;
  e.Values = {-30000};
  e.Rig.Start();
  e.Rig.Step(2);
  e.Rig.Stop();
  EXPECT_TRUE(due.empty());
}

TEST(WindowMessageBlock, RecordEndsWithTheCommandAndTheDialogListsEveryCode) {
  TBtSendMessage b;
  std::vector<uint8_t> bytes = Record(b);
  ASSERT_GE(bytes.size(), 2u);
  // The command takes two bytes, low byte first: 0x21, 0x00 is 33, the number a new block also
  // shows in its hint.
  EXPECT_EQ(bytes[bytes.size() - 2], 0x21);
  EXPECT_EQ(bytes[bytes.size() - 1], 0x00);
  EXPECT_NE(b.GetHint().find("MSG = 33"), std::string::npos);

  std::vector<std::string> names = TonvelaCommandNames();
  ASSERT_EQ(names.size(), 54u);
  EXPECT_EQ(names[0], "0 - Freq. Links +");
  EXPECT_EQ(names[18], "18 - Links  0dB");
  EXPECT_EQ(names[53], "53 - Wave Rechts");

  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  // The position in the list is the command code itself, so picking entry 44 must store 44.
  dlg.SetIndex("Funktion [wparam]", 44).Ok();
  EXPECT_EQ(b.EditProperties(), mrOk);
  EXPECT_EQ(b.Command, 44);
  TBtSendMessage back;
  Read(back, Record(b));
  EXPECT_EQ(back.Command, 44);
}

// The audio input on the fake: frames the device recorded appear one per step by the time
// elapsed since the buffer was taken.
struct AudioRig {
  // Members are built from top to bottom and destroyed in reverse: the clock and the fake must
  // stand before their scopes, and Rig after them, so that the block goes while both are still
  // installed.
  timing::ManualTimeSource Clock{44100};  // one count per frame
  timing::ScopedTimeSource TimeScope{Clock};
  audio::FakeAudio Fake;
  audio::ScopedBackend Scope{Fake};
  TScriptedDesktop Desk;
  std::vector<std::pair<std::string, std::string>> Warnings;
  BoardRig Rig;
  TBTAudioTrigger* Block = nullptr;

  explicit AudioRig(int deviceIndex) {
    Desk.OnWarning = [this](const std::string& t, const std::string& x) {
      Warnings.emplace_back(t, x);
    };
    Fake.Inputs = {"Line in"};
    Block = &Rig.Add<TBTAudioTrigger>();
    // 0 means no device; 1 is the first entry of Inputs.
    Block->DeviceIndex = deviceIndex;
  }
  // The left channel is on output 1 and the right one on output 0.
  long double L() const { return Block->Outputs[1].Value; }
  long double R() const { return Block->Outputs[0].Value; }
};

TEST(AudioInputBlock, ShowsTheLastCompletedBufferInPercent) {
  AudioRig a(1);
  a.Rig.Start();
  ASSERT_EQ(a.Fake.Handles().size(), 1u);
  audio::Handle h = a.Fake.Handles()[0];
  EXPECT_TRUE(a.Fake.Recording(h));
  EXPECT_EQ(a.Fake.Queued(h), 4u);
  std::vector<std::pair<int16_t, int16_t>> frames(11025, {0, 0});
  // The buffer being read when the run starts is given back when its quarter second has
  // passed, unread; the next completed one is read.
  ASSERT_TRUE(a.Fake.Fill(h, std::vector<std::pair<int16_t, int16_t>>(11025, {1000, 1000})));
  frames[0] = {32767, -32768};
  frames[100] = {16384, 0};
  ASSERT_TRUE(a.Fake.Fill(h, frames));
  EXPECT_EQ(a.Fake.Queued(h), 2u);
  // 11025 counts are a quarter second at 44100, exactly the length of the first buffer, so the
  // step lands on frame 0 of the second.
  a.Clock.AdvanceCounts(11025);
  a.Rig.Step();
  EXPECT_EQ(a.L(), 100);
  // Both signs are scaled by 32767, so the lowest sample, -32768, comes out slightly beyond -100.
  EXPECT_NEAR((double)a.R(), -100.003, 0.001);
  a.Clock.AdvanceCounts(100);
  a.Rig.Step();
  EXPECT_NEAR((double)a.L(), 16384.0 / 32767 * 100, 1e-9);
  // Used up, with no other buffer completed: the values are held.
  a.Clock.AdvanceCounts(20000);
  // The position is now 20100 frames in, past the buffer's 11025.
  a.Rig.Step();
  EXPECT_NEAR((double)a.L(), 16384.0 / 32767 * 100, 1e-9);
  // The used buffer goes back to the device.
  a.Rig.Step();
  EXPECT_EQ(a.Fake.Queued(h), 4u);
  a.Rig.Stop();
  EXPECT_EQ(a.Fake.OpenCount(), 0);
}

TEST(AudioInputBlock, NoneOpensNothingAndARefusalIsShownOnce) {
  AudioRig none(0);
  none.Rig.Start();
  none.Rig.Step(3);
  EXPECT_EQ(none.Fake.OpenCount(), 0);
  EXPECT_TRUE(none.Warnings.empty());
  EXPECT_EQ(none.L(), 0);
  none.Rig.Stop();

  AudioRig refused(1);
  refused.Fake.RefuseWith = "Device busy";
  refused.Rig.Start();
  refused.Rig.Step(3);
  refused.Rig.Stop();
  // Three steps follow the refused opening, yet the warning appears once, with the back end's
  // reason as its text.
  ASSERT_EQ(refused.Warnings.size(), 1u);
  EXPECT_EQ(refused.Warnings[0].first, "Audio Device");
  EXPECT_EQ(refused.Warnings[0].second, "Device busy");
}

TEST(AudioInputBlock, DialogListsNoneAndTheDevices) {
  audio::FakeAudio fake;
  fake.Inputs = {"Line in", "USB mic"};
  audio::ScopedBackend scope(fake);
  TBTAudioTrigger b;
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  dlg.SetIndex("Eingang", 2).Ok();
  EXPECT_EQ(b.EditProperties(), mrOk);
  EXPECT_EQ(b.DeviceIndex, 2);
  // KEIN sits at position 0, which shifts the devices by one: index 2 is the second input, "USB
  // mic".
  EXPECT_EQ(dlg.LastShown().Row("Eingang").Items,
            (std::vector<std::string>{"KEIN", "Line in", "USB mic"}));
  TBTAudioTrigger back;
  Read(back, Record(b));
  EXPECT_EQ(back.DeviceIndex, 2);
}

// ALSA's file plug-in reads the samples of a file as if a card had recorded them.
TEST(AlsaAudio, RecordsThroughTheFilePlugin) {
  TempDir dir;
  std::string raw = dir.File("in.raw");
  {
    std::ofstream f(raw, std::ios::binary);
    for (int i = 0; i < 11025 * 2; ++i) {
      int16_t lr[2] = {int16_t(i % 1000), int16_t(-(i % 1000))};
      f.write(reinterpret_cast<const char*>(lr), 4);
    }
  }
  audio::AlsaAudio alsa;
  // The null slave takes the place of a card, and infile supplies what is recorded.
  alsa.AddInput("Test file", "qdtest",
                "pcm.qdtest { type file slave.pcm { type null } file \"/dev/null\" infile \"" +
                    raw + "\" format raw }");
  std::vector<std::string> names = alsa.InputDevices();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.back(), "Test file");
  std::string error;
  audio::Handle h = alsa.OpenIn((int)names.size() - 1, error);
  ASSERT_NE(h, 0) << error;
  audio::WaveBuffer b;
  // The fill pattern reads as -21846 per sample, outside the file's range of -999 to 999, so bytes
  // left unwritten would fail the comparison below.
  b.Data.assign(4000, 0xAA);
  b.Length = 4000;
  ASSERT_TRUE(alsa.AddBuffer(h, b));
  alsa.Start(h);
  b.Done.wait(false);  // the plug-in delivers at the device's pace
  alsa.CloseIn(h);
  ASSERT_TRUE(b.Done);
  ASSERT_EQ(b.Recorded, 4000u);
  for (int i = 0; i < 1000; ++i) {
    // Each 4-byte frame is left then right, low byte first: 999 is stored as E7 03.
    int16_t l = (int16_t)(b.Data[(size_t)i * 4] | b.Data[(size_t)i * 4 + 1] << 8);
    int16_t r = (int16_t)(b.Data[(size_t)i * 4 + 2] | b.Data[(size_t)i * 4 + 3] << 8);
    ASSERT_EQ(l, i % 1000) << i;
    ASSERT_EQ(r, -(i % 1000)) << i;
  }
}

// A sound goes out through ALSA's file plug-in into a file, sample for sample.
TEST(AlsaAudio, PlaysAWavFileThroughTheFilePlugin) {
  TempDir dir;
  std::string wav = dir.File("tone.wav"), out = dir.File("out.raw");
  std::vector<int16_t> samples;
  // The values pass 32767 and wrap to negative at i = 4682, so samples of both signs are compared.
  for (int i = 0; i < 4410 * 2; ++i) samples.push_back(int16_t(i * 7));
  WriteWav(wav, samples);
  {
    // The back end is destroyed at the end of this scope, before the output file is read.
    audio::AlsaAudio alsa("file:FILE=" + out + ",FORMAT=raw");
    ASSERT_TRUE(alsa.PlaySound(wav));
    alsa.WaitSound();
    EXPECT_FALSE(alsa.PlaySound(dir.File("none.wav")));
  }
  std::ifstream f(out, std::ios::binary);
  std::vector<char> got((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The output may be longer than the sound; only its beginning has to match.
  ASSERT_GE(got.size(), samples.size() * 2);
  EXPECT_EQ(0, std::memcmp(got.data(), samples.data(), samples.size() * 2));
}

TEST(AlsaAudio, WithoutSoundHardwareThereAreNoCards) {
  if (std::filesystem::exists("/dev/snd")) GTEST_SKIP() << "this machine has sound devices";
  audio::AlsaAudio alsa;
  EXPECT_TRUE(alsa.InputDevices().empty());
  std::string error;
  EXPECT_EQ(alsa.OpenIn(0, error), 0);
  EXPECT_FALSE(error.empty());
  audio::ScopedBackend scope(alsa);
  TScriptedDesktop desk;
  int warnings = 0;
  desk.OnWarning = [&](const std::string&, const std::string&) { ++warnings; };
  BoardRig rig;
  auto& b = rig.Add<TBTAudioTrigger>();
  // The device list is empty here, so index 1 points past it. The run then stays silent at 0
  // without a warning, unlike a listed device that refuses to open.
  b.DeviceIndex = 1;  // a device from another computer
  rig.Start();
  rig.Step(2);
  rig.Stop();
  EXPECT_EQ(warnings, 0);
  EXPECT_EQ(b.Outputs[1].Value, 0);
}

TEST(WavFiles, RefuseWhatIsNoPcmWav) {
  TempDir dir;
  struct Case {
    const char* name;
    // Two of the cases contain zero bytes, so they are built with explicit lengths: 16 ends right
    // after the "fmt " tag, 36 after a complete format chunk with no data chunk behind it.
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"text", "hello world, this is no wave"},
      {"truncated", std::string("RIFF\x10\0\0\0WAVEfmt ", 16)},
      {"no data",
       std::string(
           "RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x02\0\x44\xAC\0\0\x10\xB1\x02\0\x04\0\x10\0",
           36)}};
  for (const Case& c : cases) {
    std::string p = dir.File(c.name);
    // The temporary stream closes at the end of this statement, so the file is complete before
    // ReadWav opens it.
    std::ofstream(p, std::ios::binary) << c.bytes;
    audio::WavData w;
    std::string error;
    EXPECT_FALSE(audio::ReadWav(p, w, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

}  // namespace
