// The meter framework against a scripted meter in another process on a pseudo-terminal.
#include <gtest/gtest.h>

#include <fstream>

#include "drivers/DriverHarness.h"
#include "drivers/meters/Io_dmm.h"
#include "drivers/serial/PtyPeer.h"
#include "support/TempDir.h"

namespace {

// Answers each "D" with one display line of a type-0 meter, as the mode says: "normal",
// "silent" (after two answers), "garbage" (after two answers), "split" (each line in two writes),
// "hangup" (closes the line at the third request, once the file named by the second argument
// exists: a step preempted right after sending that request must not see the hang-up early).
const char* kMeterPeer = R"(
import os, sys, time
fd = 3
mode = sys.argv[1]
frame = b"DC -1.234V   \r"
n = 0
while True:
    data = os.read(fd, 64)
    if not data:
        break
    for ch in data:
        if ch != 0x44:
            continue
        n += 1
        if mode == "silent" and n > 2:
            continue
        if mode == "hangup" and n > 2:
            while not os.path.exists(sys.argv[2]):
                time.sleep(0.001)
            sys.exit(0)
        if mode == "garbage" and n > 2:
            os.write(fd, bytes((i * 37 + 5) & 0xFF for i in range(40)))
            continue
        if mode == "split":
            os.write(fd, frame[:5])
            time.sleep(0.05)
            os.write(fd, frame[5:])
            continue
        os.write(fd, frame)
)";

constexpr int kCom = 11;

struct PtyMeter {
  PtyPeer peer;
  DriverHarness h;
  explicit PtyMeter(const char* mode, const std::string& arg = "")
      : peer(kCom, kMeterPeer, {mode, arg}), h([] {
          auto d = std::make_unique<TDMMInterface>();
          d->SelectCom(kCom);
          return d;
        }()) {}
  TSerialMultimeter& P() { return h.DeviceAs<TDMMInterface>().Parser(); }
  long double Value() { return h.DeviceInput(0); }
  long double Error() { return h.DeviceInput(2); }
  // One frame: wait for its first bytes, let `bytes` arrive in all, then the collect interval.
  bool Cycle(size_t bytes = 14) {
    if (!PtyPeer::WaitFor([&] {
          h.Step();
          return P().CollectTimer.Enabled();
        }))
      return false;
    PtyPeer::WaitFor([&] { return P().Frame.size() + (size_t)P().Port->PendingInput() >= bytes; });
    h.Clock.AdvanceMs(200);
    h.Step();
    return true;
  }
};

}  // namespace

TEST(MeterOnPty, ReadsFramesAndWatchdogCatchesASilentMeter) {
  PtyMeter m("silent");
  ASSERT_TRUE(m.peer.Running());
  m.h.Start();
  ASSERT_TRUE(m.P().Port->IsOpen()) << m.P().OpenProblem();
  EXPECT_TRUE(m.h.Status.empty());
  ASSERT_TRUE(m.Cycle());
  EXPECT_EQ(m.Value(), (long double)-1.234);
  EXPECT_EQ(m.Error(), 0);
  ASSERT_TRUE(m.Cycle());
  EXPECT_EQ(m.Value(), (long double)-1.234);
  // No more answers.
  m.h.Clock.AdvanceMs(2000);
  m.h.Step();
  EXPECT_EQ(m.Error(), 0);
  m.h.Clock.AdvanceMs(2000);
  m.h.Step();
  EXPECT_EQ(m.Error(), 5.0L);
  EXPECT_EQ(m.Value(), (long double)-1.234);
  m.h.Clock.AdvanceMs(2000);
  m.h.Step();
  EXPECT_EQ(m.Value(), 0);
}

// Garbage is bytes from the meter: "Error" stays low (only silence raises it), the values stay.
TEST(MeterOnPty, GarbageLeavesTheValuesAndCountsAsData) {
  PtyMeter m("garbage");
  m.h.Start();
  ASSERT_TRUE(m.Cycle());
  ASSERT_TRUE(m.Cycle());
  EXPECT_EQ(m.Value(), (long double)-1.234);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(m.Cycle(40));
    EXPECT_EQ(m.Value(), (long double)-1.234);
    EXPECT_EQ(m.Error(), 0);
  }
}

TEST(MeterOnPty, FramesSplitAcrossReadsAreJoined) {
  PtyMeter m("split");
  m.h.Start();
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(m.Cycle());
    EXPECT_EQ(m.Value(), (long double)-1.234) << i;
    EXPECT_EQ(m.Error(), 0);
  }
}

TEST(MeterOnPty, ALineThatHangsUpIsReportedOncePerRun) {
  TempDir dir;
  const std::string go = dir.File("hang-up");
  PtyMeter m("hangup", go);
  m.h.Start();
  ASSERT_TRUE(m.Cycle());
  ASSERT_TRUE(m.Cycle());
  EXPECT_TRUE(m.h.Status.empty());
  // The third request ends the peer (once told to): the line hangs up, and the status line says
  // so once.
  { std::ofstream(go).put('x'); }
  ASSERT_TRUE(PtyPeer::WaitFor([&] {
    m.h.Clock.AdvanceMs(100);
    m.h.Step();
    return !m.h.Status.empty();
  }));
  for (int i = 0; i < 50; ++i) {
    m.h.Clock.AdvanceMs(100);
    m.h.Step();
  }
  ASSERT_EQ(m.h.Status.size(), 1u);
  EXPECT_NE(m.h.Status[0].find("COM" + std::to_string(kCom)), std::string::npos) << m.h.Status[0];
  EXPECT_NE(m.h.Status[0].find("getrennt"), std::string::npos) << m.h.Status[0];
}
