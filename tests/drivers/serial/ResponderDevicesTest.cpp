// Every request/answer serial device against the scripted responder on a pseudo-terminal: the
// bytes it received are the commands of the device, and its answers reach the block's outputs.
#include <gtest/gtest.h>

#include "drivers/serial/IO_CounterThermometer.h"
#include "drivers/serial/IO_ELV_Framed.h"
#include "drivers/serial/IO_HTronic.h"
#include "drivers/serial/IO_IO88.h"
#include "drivers/serial/IO_M232.h"
#include "drivers/serial/IO_PowerSupply.h"
#include "drivers/serial/IO_Ravar_USB_IO24.h"
#include "drivers/serial/Io_sios_clab.h"
#include "drivers/serial/SerialDeviceFixture.h"
#include "drivers/serial/io_DLP.h"
#include "drivers/serial/io_brixel.h"

using namespace responder;

namespace {

// Every device here uses this one COM number. The tests keep each OnPty in its own block, so the
// earlier line is gone before the next one claims the number.
constexpr int kCom = 21;

// One device of type T wired to a scripted responder. A test first fills the rule table in peer,
// then calls Start, and steps through Step so that answers have arrived before the next step. The
// member order matters: run holds references to peer and the harness and touches both in its
// destructor, so it is declared last and destroyed first.
template <class T>
struct OnPty {
  SerialResponder peer{kCom};
  std::unique_ptr<DriverHarness> h = SerialHarness<T>(kCom);
  std::unique_ptr<PtyRun> run;
  T& Device() { return h->DeviceAs<T>(); }
  void Start() {
    ASSERT_TRUE(peer.Ok());
    // Made before the device starts, because it takes the byte counts as its base and holds
    // answers back. Bytes sent during the start are then counted, and busy waits in the start
    // already let answers in.
    run = std::make_unique<PtyRun>(peer, *h);
    h->Start();
    ASSERT_TRUE(Device().CommOf().IsOpen()) << Device().CommOf().OpenProblem();
    // The answers to the start commands reach the port here, so the first step of a test finds
    // them waiting.
    run->Settle();
  }
  void Step(int n = 1) { run->Step(n); }
  // The first n requests the responder matched.
  std::vector<std::string> First(size_t n) {
    auto log = peer.RequestLog();
    // Only shortens. If fewer requests came, the list stays short and the comparison fails on its
    // length; a test can also ask for one more than it expects to show that nothing further was
    // sent.
    if (log.size() > n) log.resize(n);
    return log;
  }
};

}  // namespace

TEST(OnResponder, PowerSupplies) {
  {
    OnPty<TVoltcraft_Digi35CPU> t;
    t.peer.OnUntil('\r', Answer::Silence());
    // The rule before this one ends a request at the carriage return, so the line feed of
    // "V000\r\n" is left over and is logged as a request of its own.
    t.peer.On(Hex("0A"), Answer::Silence());
    t.Start();
    t.h->In = {12.34L, 0.5L, 5};
    t.Step();
    t.h->Stop();
    // Stop is called on the harness and nothing settles after it, so the test waits for the bytes.
    // Eleven requests: five from the start, five from the step and the last "E\r" from the stop.
    ASSERT_TRUE(t.peer.WaitForRequests(11));
    EXPECT_EQ(t.peer.RequestLog(),
              (std::vector<std::string>{"56 30 30 30 0D", "0A", "43 30 30 30 0D", "0A", "4C 0D",
                                        "56 31 32 33 0D", "0A", "43 30 35 30 0D", "0A", "45 0D",
                                        "45 0D"}));
  }
  {
    OnPty<TMotech_LPS305> t;
    t.peer.On("VOUT1\r", Answer().Send("12.5\r\n"));
    t.peer.On("VOUT2\r", Answer().Send("ERR").Send("OR\r\n"), 1);  // split; asked again
    t.peer.On("VOUT2\r", Answer().Send("3.25\r\n"));
    t.peer.On("STATUS\r", Answer().Send("68\r\n"));
    // Rules are tried in table order, so this catch-all stands last; placed earlier, it would
    // answer the VOUT and STATUS queries with "OK" too.
    t.peer.OnUntil('\r', Answer().Send("OK\r\n"));
    t.Start();
    EXPECT_EQ(t.First(9),
              (std::vector<std::string>{
                  "56 53 45 54 31 20 30 0D", "56 53 45 54 32 20 30 0D", "4F 55 54 30 0D",
                  "49 53 45 54 31 20 30 0D", "49 53 45 54 32 20 30 0D", "54 52 41 43 4B 30 0D",
                  "56 44 44 30 0D", "42 45 45 50 30 0D", "4C 4F 57 41 30 0D"}));
    // The "OK" answers of the start are read by the first status turn and change nothing.
    t.Step(12);
    auto& d = t.Device();
    EXPECT_EQ(d.GetInputValue(0), 12.5L);
    EXPECT_EQ(d.GetInputValue(1), 3.25L);
    EXPECT_EQ(d.GetInputValue(8), 5);  // status 0x44: outputs on
    EXPECT_EQ(d.GetInputValue(4), 0);
  }
}

TEST(OnResponder, CounterAndThermometer) {
  {
    OnPty<TVoltcraft_MXG9810A> t;
    // The hold cuts the 24-character line after 17 characters, so the device has to keep quiet
    // about an incomplete line.
    t.peer.On("D", Answer().Send("12.345678 K  A 01").Hold().Send("FRQHA \r"));
    t.Start();
    t.Step();
    t.h->Clock.AdvanceMs(250);
    t.Step();  // half a line: nothing yet
    EXPECT_EQ(t.Device().GetInputValue(0), 0);
    t.peer.Release();
    t.run->Settle();
    // The device reads again only some 200 ms after its last read, so the clock must move before
    // the rest is seen. The first of the two steps decodes the line, the second sends the next
    // "D".
    t.h->Clock.AdvanceMs(250);
    t.Step(2);
    EXPECT_NEAR((double)t.Device().GetInputValue(0), 12345.678, 1e-9);
    EXPECT_EQ(t.First(2), (std::vector<std::string>{"44", "44"}));
  }
  {
    OnPty<TP500> t;
    t.peer.On("A", Answer().Send("21.5\r\n"));
    t.Start();
    t.h->Clock.AdvanceMs(1000);
    // One step sends "A" and six more take the six bytes of "21.5\r\n" one at a time, which leaves
    // one spare. The clock stands still meanwhile, so no second request goes out.
    t.Step(8);
    EXPECT_EQ(t.Device().GetInputValue(0), 21.5L);
    EXPECT_EQ(t.peer.RequestLog(), std::vector<std::string>{"41"});
  }
}

TEST(OnResponder, ElvM232AndIo88) {
  {
    OnPty<TM232> t;
    t.peer.On(Hex("01 4D 30 0D"), Answer().Send({0x06}));
    t.peer.On(Hex("01 57 ?? ?? 0D"), Answer().Send({0x06}));
    t.peer.On(Hex("01 77 0D"), Answer().Send("A5").Send({0x06}));
    t.peer.On(Hex("01 61 ?? 0D"), Answer().Send("3FF").Send({0x06}));
    t.Start();
    t.Step(16);
    // The start command's ACK ends the first output exchange.
    EXPECT_EQ(t.First(5), (std::vector<std::string>{"01 4D 30 0D", "01 77 0D", "01 61 30 0D",
                                                    "01 57 46 46 0D", "01 77 0D"}));
    auto& d = t.Device();
    // 0xA5 is 1010 0101 in binary: bit 0 is set and gives 5, bit 1 is clear and gives 0.
    EXPECT_EQ(d.GetInputValue(0), 5);  // 0xA5: line 0
    EXPECT_EQ(d.GetInputValue(1), 0);
    // "3FF" is hexadecimal text for 1023, and 1023 * 5 / 1024 is about 4.995, just below 5.
    EXPECT_NEAR((double)d.GetInputValue(8), 1023 * 5.0 / 1024, 1e-12);
    EXPECT_EQ(t.peer.Unmatched(), 0u);
  }
  {
    OnPty<TIO88> t;
    t.peer.On(Hex("02 49 03"), Answer().Send({0x02, 0x49, 0x05, 0x15, 0x03}));
    t.peer.On(Hex("02 6F 05 ?? 03"), Answer::Silence());
    t.peer.On(Hex("02 6F ?? 03"), Answer::Silence());
    t.Start();
    t.h->In[0] = t.h->In[1] = 5;
    t.Step(3);
    // Inputs 0 and 1 make the byte 03, which is also the end byte of a frame, so it travels as 05
    // 13: a marker, then the value plus 0x10. The answer's 05 15 stands for 05 in the same way,
    // and its bit 2 sets output 2.
    EXPECT_EQ(t.First(3), (std::vector<std::string>{"02 49 03", "02 6F 05 13 03", "02 49 03"}));
    EXPECT_EQ(t.Device().GetInputValue(2), 5);
  }
}

TEST(OnResponder, ElvFramedModules) {
  {
    OnPty<TCSI7002> t;
    t.peer.On(Hex("01 41 ?? ?? 04"), Answer().Send({0x04}));
    t.peer.On(Hex("01 41 10 ?? ?? 04"), Answer().Send({0x04}));
    t.peer.On(Hex("01 44 45 04"), Answer().Send({0x01, 0x10, 0x20, 0x31, 0x04}));
    t.Start();
    t.h->In[2] = 5;
    t.Step(9);
    // Input 2 makes the byte 04, the same as the end byte, so it is sent as 10 14. The check byte
    // is the XOR over the unescaped frame: 01 ^ 41 ^ 04 = 44.
    EXPECT_EQ(t.First(2), (std::vector<std::string>{"01 41 10 14 44 04", "01 44 45 04"}));
    EXPECT_EQ(t.Device().GetInputValue(4), 5);
  }
  {
    OnPty<TELVInterface> t;
    t.peer.On(Hex("01 53 52 04"), Answer().Send({0x04}));
    t.peer.On(Hex("01 46 47 04"), Answer().Send({0x01, 0x03, 0x80, 0x00, 0x04}));
    // Takes whatever the two rules above leave, up to the end byte 04, and acknowledges it; here
    // that is the output frame.
    t.peer.OnUntil(0x04, Answer().Send({0x04}));
    t.Start();
    t.h->In[0] = 5;
    t.Step(12);
    EXPECT_EQ(t.First(3),
              (std::vector<std::string>{"01 53 52 04", "01 46 47 04", "01 43 10 81 00 43 04"}));
    // The answer carries 03 and 80: bit 0 of the first byte is output 0, bit 7 of the second is
    // output 15.
    EXPECT_EQ(t.Device().GetInputValue(0), 5);
    EXPECT_EQ(t.Device().GetInputValue(15), 5);
  }
}

TEST(OnResponder, ElexolAndDlp) {
  {
    OnPty<TRavar_USB_IO24> t;
    t.peer.On(Hex("21 ?? ??"), Answer::Silence());
    t.peer.On("a", Answer().Send({0x0F}));
    t.peer.On("b", Answer().Send({0xF0}));
    t.peer.On("c", Answer().Send({0x01}));
    t.Start();
    t.Step(6);
    EXPECT_EQ(t.First(6),
              (std::vector<std::string>{"21 41 FF", "21 42 FF", "21 43 FF", "61", "62", "63"}));
    // Each port fills eight outputs: 0F sets bit 3 of the first, F0 sets bit 4 of the second (8 +
    // 4 = 12), and 01 sets bit 0 of the third (16).
    EXPECT_EQ(t.Device().GetInputValue(3), 5);
    EXPECT_EQ(t.Device().GetInputValue(12), 5);
    EXPECT_EQ(t.Device().GetInputValue(16), 5);
  }
  {
    OnPty<TDLP_IO8> t;
    t.peer.On("\\", Answer::Silence());
    for (const char* c : {"Z", "X", "C", "V", "B", "N", "M", ","})
      t.peer.On(c, Answer().Send({0x03}).Hold().Send({0xFF}));
    t.Start();
    t.Step();
    EXPECT_EQ(t.Device().GetInputValue(0), 0);
    t.Step();  // one byte of two: the channel waits
    EXPECT_EQ(t.Device().GetInputValue(0), 0);
    t.peer.Release();
    t.run->Settle();
    t.Step();
    // The bytes 03 FF, high byte first, make 1023, which is full scale and gives exactly 5.
    EXPECT_EQ(t.Device().GetInputValue(0), 5.0L);
    // Three are asked for and two came: while the answer was incomplete the channel was not asked
    // again.
    EXPECT_EQ(t.First(3), (std::vector<std::string>{"5C", "5A"}));
  }
  {
    OnPty<TDLP_IOR4> t;
    t.peer.On(Hex("??"), Answer::Silence());
    t.Start();
    t.h->In = {5, 0, 5, 0};
    t.Step(4);
    // Only the inputs that are on send a byte, "1" and "3"; the two that stayed at 0 send nothing.
    EXPECT_EQ(t.peer.RequestLog(), (std::vector<std::string>{"31", "33"}));
  }
}

TEST(OnResponder, HTronicModules) {
  {
    OnPty<THTronic_USB_Modul> t;
    Bytes a(17, 0);
    a[0] = 0x03;
    a[1] = 0xFF;
    t.peer.On(
        "s9",
        Answer().Send(Bytes(a.begin(), a.begin() + 5)).Hold().Send(Bytes(a.begin() + 5, a.end())));
    t.Start();
    t.Step(2);
    // The first five of the 17 bytes came during the two steps. The other twelve are let go here
    // and settled before the next step, so the measurement is put together from two reads.
    t.peer.Release();
    t.run->Settle();
    t.Step();
    EXPECT_NEAR((double)t.Device().GetInputValue(0), 2.047, 1e-12);
    EXPECT_EQ(t.First(1), std::vector<std::string>{"73 39"});
  }
  {
    OnPty<THTronic_HB628> t;
    // Set before Start, since the "c101" request it brings is the first one in the log.
    t.Device().Watchdog = true;
    t.peer.On("c101", Answer().Send(Bytes(6, 0)));
    t.peer.On(Hex("63 31 39 ?? ??"), Answer().Send(Bytes(6, 0)));
    t.peer.On("c09", Answer().Send(Bytes(17, 0x01)));
    t.Start();
    t.h->In[0] = t.h->In[2] = 5;
    t.Step(6);
    // Inputs 0 and 2 make 05, and the byte after it is its complement, FA.
    EXPECT_EQ(t.First(3), (std::vector<std::string>{"63 31 30 31", "63 30 39", "63 31 39 05 FA"}));
    // Two bytes of 01 make 0x0101 = 257, which comes out as 0.257.
    EXPECT_NEAR((double)t.Device().GetInputValue(0), 257 * 4.095 / 4095, 1e-12);
  }
  {
    // Silence: after more than 5 s (on the time source) the line is closed and opened again.
    OnPty<THTronic_BT_Modul> t;
    t.peer.On(Hex("63 31 39 ?? ??"), Answer().Send(Bytes(6, 0)));
    t.peer.On("c09", Answer::Silence());
    t.Start();
    t.Step(3);
    t.h->Clock.AdvanceMs(5001);
    t.Step(3);
    EXPECT_EQ(t.Device().Reconnects, 1);
    EXPECT_TRUE(t.Device().CommOf().IsOpen());
    // Started afresh: the outputs are written again before the next measurement.
    EXPECT_EQ(t.peer.RequestLog(),
              (std::vector<std::string>{"63 31 39 00 FF", "63 30 39", "63 31 39 00 FF"}));
    t.Step(2);
    EXPECT_EQ(t.peer.RequestLog().back(), "63 30 39");
  }
}

TEST(OnResponder, BrixelAndSchoolInterfaces) {
  {
    OnPty<TBrixelRelais> t;
    t.peer.On(Hex("??"), Answer::Silence());
    t.Start();
    t.h->In[2] = 5;
    t.Step(8);
    t.h->In[2] = 0;
    t.Step(8);
    // 83 is relay 3 with the top bit set for on, 03 the same relay off. Sixteen steps give just
    // these two bytes, so unchanged relays send nothing.
    EXPECT_EQ(t.peer.RequestLog(), (std::vector<std::string>{"83", "03"}));
  }
  {
    OnPty<TBrixelFreq> t;
    Bytes a(37, 0);
    // Low byte first: CE 18 is 0x18CE = 6350. With the 127 in byte 17, the expected 5000 equals
    // 6350 * 100 / 127.
    a[10] = 0xCE;  // 6350
    a[11] = 0x18;
    a[17] = 127;
    t.peer.On(Hex("?? ?? ?? ?? ?? ?? ?? ?? ?? ??"), Answer().Send(a));
    t.Start();
    t.h->In[0] = 127;
    t.Step();
    t.h->Clock.AdvanceMs(20);
    t.Step();
    EXPECT_EQ(t.Device().GetInputValue(0), 5000);
    EXPECT_EQ(t.First(1), std::vector<std::string>{"7F 00 00 00 00 00 00 00 00 00"});
  }
  {
    OnPty<TSios> t;
    t.peer.On(Hex("10 ??"), Answer::Silence());
    t.peer.On(Hex("40 ??"), Answer::Silence());
    t.peer.On(Hex("41 ??"), Answer::Silence());
    t.peer.On(Hex("20"), Answer().Send({0x81}));
    for (const char* c : {"0", "1", "2", "3"}) t.peer.On(c, Answer().Send({0xFF}));
    t.Start();
    t.h->In[0] = t.h->In[2] = 5;
    t.Step(6);
    // The answer comes after the step: the analog output's turn passes while the request is
    // outstanding, so the digital one goes out with the analog request.
    EXPECT_EQ(t.First(4), (std::vector<std::string>{"10 05", "20", "10 05", "30"}));
    // The digital answer 81 has bit 7 set, which is output 7; the analog values follow from output
    // 8 on, where FF is full scale, 5.
    EXPECT_EQ(t.Device().GetInputValue(7), 5);
    EXPECT_EQ(t.Device().GetInputValue(8), 5.0L);
  }
  {
    OnPty<TCompuLab> t;
    t.peer.On(Hex("48 ??"), Answer::Silence());
    t.peer.On(Hex("40"), Answer().Send({0x02}));
    t.peer.On(":", Answer().Send({0xFF}));
    t.peer.On("<", Answer().Send({0x80}));
    t.Start();
    t.Step(8);
    // The output byte goes out before every query in this stretch, although no input changed.
    EXPECT_EQ(t.First(6), (std::vector<std::string>{"48 00", "40", "48 00", "3A", "48 00", "40"}));
    EXPECT_EQ(t.Device().GetInputValue(1), 5);
    EXPECT_EQ(t.Device().GetInputValue(9), 5.0L);
  }
}
