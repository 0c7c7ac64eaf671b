// The Modbus masters: their frames byte for byte, and every function against a pymodbus server
// (TCP on loopback, RTU on a pseudo-terminal pair); exception answers, wrong CRCs and units,
// short answers and silent servers against scripted peers.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "drivers/net/IO_Modbus.h"
#include "drivers/net/NetDrivers.h"
#include "hardware/BT_Hardware.h"
#include "hardware/DeviceClass.h"
#include "services/ValueStream.h"
#include "drivers/serial/PtyPeer.h"
#include "platform/SerialPort.h"
#include "support/PeerProcess.h"
#include "support/TempDir.h"
#include "NetRig.h"
#include "support/RecordBytes.h"

using namespace net;
using Bytes = std::vector<uint8_t>;

namespace {

const std::string kPeer = std::string(QD_TEST_SUPPORT_DIR) + "/modbus_peer.py";

// Device inputs: ERR, CN, BSY, then the data channels of the read functions.
constexpr int kErr = 0, kCn = 1, kBsy = 2;

// Builds a master ready for a harness. Nothing here sets the function code, so it comes from D
// itself. The data port is rebuilt for that function and channel count first, and the device's pin
// list after it, so that the list matches the new pins.
template <class D>
std::unique_ptr<D> Master(int channels, int start = 1) {
  auto d = std::make_unique<D>();
  d->StartAddress = start;
  d->ChannelCount = channels;
  d->DataPort().Rebuild(d->Function, channels);
  d->RebuildPinList();
  return d;
}

// One transaction: a falling send clock, then steps until the answer is read ("BSY" rose and
// fell again). The clock is block input 0 of the TCP master, input 1 (after "UID") of the RTU
// master.
bool Transact(DriverHarness& h, int clockInput) {
  // The high level gets a step of its own, otherwise the master would see no change when the clock
  // falls. The falling edge is taken up in the steps StepUntil makes.
  h.In[(size_t)clockInput] = 5.0;
  h.Step();
  h.In[(size_t)clockInput] = 0.0;
  // "BSY" is also low before the request begins, so a low level alone proves nothing. Only after
  // it was seen high does low mean that the transaction has ended, with an answer or with a
  // time-out.
  bool busy = false;
  return StepUntil(h, [&] {
    if (h.DeviceInput(kBsy) == 5.0L) busy = true;
    return busy && h.DeviceInput(kBsy) == 0.0L;
  });
}

}  // namespace

// Start addresses count from 1 in the device and from 0 on the wire: 1 becomes 00 00, 10 becomes
// 00 09. The RTU frame puts the unit in front and the CRC behind, low byte first. The TCP frame
// has no CRC but a header whose length field counts the unit and the PDU.
TEST(ModbusFrames, RequestsAreBuiltByteForByte) {
  TModbusRTU_ReadRegs regs;
  regs.UnitID = 1;
  regs.DataPort().Rebuild(3, 2);
  EXPECT_EQ(ModbusRtuFrame(1, ModbusRequestPdu(3, 1, regs.DataPort())),
            (Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x02, 0xC4, 0x0B}));

  TModbus_ReadInputRegs in;
  in.DataPort().Rebuild(4, 3);
  EXPECT_EQ(ModbusTcpFrame(1, ModbusRequestPdu(4, 10, in.DataPort())),
            (Bytes{0, 0, 0, 0, 0, 6, 0x01, 0x04, 0x00, 0x09, 0x00, 0x03}));

  // Length 0x0B is 11: the unit, then function (1), address (2), count (2), byte count (1) and two
  // registers (4). Registers go high byte first, so 513 is 02 01.
  TModbus_WriteRegs w;
  w.DataPort().Rebuild(16, 2);
  w.DataPort().Pins[0]->SetValue(1);
  w.DataPort().Pins[1]->SetValue(513);
  EXPECT_EQ(ModbusTcpFrame(255, ModbusRequestPdu(16, 1, w.DataPort())),
            (Bytes{0, 0, 0, 0, 0, 0x0B, 0xFF, 0x10, 0x00, 0x00, 0x00, 0x02, 0x04, 0x00, 0x01, 0x02,
                   0x01}));

  // Coils are packed from the lowest bit up. Ten coils need two bytes: pin 0 is bit 0 of the first
  // (0x01), pin 9 is bit 1 of the second (0x02).
  TModbus_WriteCoils c;
  c.DataPort().Rebuild(15, 10);
  c.DataPort().Pins[0]->SetValue(5.0);
  c.DataPort().Pins[9]->SetValue(5.0);
  EXPECT_EQ(ModbusRequestPdu(15, 1, c.DataPort()), (Bytes{0x0F, 0, 0, 0, 10, 2, 0x01, 0x02}));

  // Single writes: a coil as FF 00 or 00 00, a register rounded and clamped.
  TModbus_WriteSingleCoil sc;
  // The port is not rebuilt here: a new single-write master already has its one data pin.
  sc.DataPort().Pins[0]->SetValue(5.0);
  EXPECT_EQ(ModbusRequestPdu(5, 3, sc.DataPort()), (Bytes{0x05, 0, 2, 0xFF, 0x00}));
  TModbus_WriteSingleReg sr;
  // 70000 does not fit into 16 bits and is sent as 65535 (FF FF). Start address 65536 is the
  // highest one, FF FF on the wire.
  sr.DataPort().Pins[0]->SetValue(70000);
  EXPECT_EQ(ModbusRequestPdu(6, 65536, sr.DataPort()), (Bytes{0x06, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(ModbusFunctionText(7), "Unsupported function 7");
  EXPECT_EQ(sr.Name, "Modbus/TCP-Write Single Register");
  EXPECT_EQ(regs.Name, "Modbus/RTU-Read Holding Registers");
}

// ModbusApplyAnswer returns the value for "ERR": 0 when the channels were set, 256 plus the
// exception code when the server refused, 512 when the bytes are no usable answer.
TEST(ModbusFrames, AnswersSetChannelsOnlyFromTheBytesThatCame) {
  TModbusDataPort regs;
  regs.Rebuild(3, 2);
  const uint8_t ok[] = {0x03, 4, 0x00, 0x64, 0x02, 0x01};
  EXPECT_EQ(ModbusApplyAnswer(3, 2, ok, sizeof ok, regs), 0);
  EXPECT_EQ(regs.Pins[0]->GetValue(), 100);
  EXPECT_EQ(regs.Pins[1]->GetValue(), 513);
  struct Case {
    const char* what;
    Bytes pdu;
    int error;
  };
  // All cases work on the same port, which still holds 100 and 513 from the good answer. The bad
  // answers carry other values, so one that was applied even in part would show. 0x83 is function
  // 3 with the top bit set, and its code 2 gives 256 + 2 = 258.
  const Case cases[] = {
      {"exception", {0x83, 0x02}, 258},
      {"exception without its code", {0x83}, 512},
      {"another function", {0x04, 4, 0, 1, 0, 2}, 512},
      {"byte count short of the channels", {0x03, 2, 0, 1}, 512},
      {"fewer bytes than the count says", {0x03, 4, 0, 1, 0}, 512},
      {"nothing", {}, 512},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ModbusApplyAnswer(3, 2, c.pdu.data(), c.pdu.size(), regs), c.error);
    EXPECT_EQ(regs.Pins[0]->GetValue(), 100);
    EXPECT_EQ(regs.Pins[1]->GetValue(), 513);
  }
  TModbusDataPort coils;
  coils.Rebuild(1, 10);
  // 0x0D is 1101 in binary; read from the lowest bit it gives 1, 0, 1, 1 and four zeros. The
  // second byte, 0x02, adds 0 and 1 for channels 9 and 10.
  const uint8_t bits[] = {0x01, 2, 0x0D, 0x02};
  EXPECT_EQ(ModbusApplyAnswer(1, 10, bits, sizeof bits, coils), 0);
  std::string levels;
  for (auto& p : coils.Pins) levels += p->GetValue() > 2.5L ? '1' : '0';
  EXPECT_EQ(levels, "1011000001");
}

// ---- TCP against pymodbus ----------------------------------------------------------------------

class ModbusTcp : public ::testing::Test {
protected:
  void SetUp() override {
    // The port number is chosen first because the server gets it on its command line. The
    // interpreter takes a while to start, hence the wait of up to 20 s. A failed ASSERT in SetUp
    // keeps the test body from running.
    port_ = loopback::FreePortForPeer();
    server_ = std::make_unique<PeerProcess>(
        std::vector<std::string>{"/usr/bin/python3", kPeer, "tcp", std::to_string(port_)});
    ASSERT_TRUE(loopback::ConnectWhenUp(port_, 20.0)) << "the Modbus server did not start";
  }
  template <class D>
  std::unique_ptr<D> Tcp(int channels, int start = 1, int unit = 1) {
    auto d = Master<D>(channels, start);
    d->Port = port_;
    d->UnitID = unit;
    return d;
  }
  // Members are destroyed in reverse order, so the server process goes first and the net run last.
  NetRun run_;
  Word port_ = 0;
  std::unique_ptr<PeerProcess> server_;
};

// One server process serves all the calls and keeps what is written to it, so the order counts:
// the first reads expect its initial data, the last two expect the writes in between.
TEST_F(ModbusTcp, EveryFunctionReadsAndWritesTheServer) {
  // Takes the device over and runs it for one transaction. An ASSERT inside a lambda leaves only
  // the lambda, so after a failure the remaining calls still run.
  auto read = [&](auto device, std::vector<long double> want, int error = 0) {
    DriverHarness h(std::move(device));
    h.Start();
    ASSERT_TRUE(StepUntil(h, [&] { return h.DeviceInput(kCn) == 5.0L; }));
    ASSERT_TRUE(Transact(h, 0));
    EXPECT_EQ(h.DeviceInput(kErr), error);
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(h.DeviceInput(3 + (int)i), want[i]) << i;
    h.Stop();
    NetRunStopped();
  };
  read(Tcp<TModbus_ReadCoils>(10), {5, 0, 5, 5, 0, 0, 0, 0, 0, 5});
  read(Tcp<TModbus_ReadDiscreteInputs>(4), {0, 5, 5, 0});
  read(Tcp<TModbus_ReadRegs>(3), {100, 513, 65535});
  read(Tcp<TModbus_ReadInputRegs>(2, 3), {9, 10});
  // Past the end of the server's registers: exception 2.
  read(Tcp<TModbus_ReadInputRegs>(3, 10), {0, 0, 0}, 258);

  auto write = [&](auto device, std::vector<long double> values) {
    DriverHarness h(std::move(device));
    // Block input 0 is the clock, so the data inputs start at 1. They are set before the clock
    // falls, since the request carries the values present then.
    for (size_t i = 0; i < values.size(); ++i) h.In[1 + i] = values[i];
    h.Start();
    ASSERT_TRUE(StepUntil(h, [&] { return h.DeviceInput(kCn) == 5.0L; }));
    ASSERT_TRUE(Transact(h, 0));
    EXPECT_EQ(h.DeviceInput(kErr), 0);
    h.Stop();
    NetRunStopped();
  };
  write(Tcp<TModbus_WriteSingleReg>(1, 5), {4242});
  write(Tcp<TModbus_WriteRegs>(2, 6), {7, 65535});
  write(Tcp<TModbus_WriteSingleCoil>(1, 2), {5.0});
  write(Tcp<TModbus_WriteCoils>(3, 5), {5.0, 0.0, 5.0});
  // Register 5 comes from the single write, 6 and 7 from the block write.
  read(Tcp<TModbus_ReadRegs>(3, 5), {4242, 7, 65535});
  // Coils 1 to 7 began as 1 0 1 1 0 0 0. The single write raised coil 2 and the block write set 5
  // to 7 to 1 0 1, which makes 1 1 1 1 1 0 1.
  read(Tcp<TModbus_ReadCoils>(7), {5, 5, 5, 5, 5, 0, 5});
}

TEST_F(ModbusTcp, AnotherUnitGetsNoAnswerAndTheTimeOutSays512) {
  DriverHarness h(Tcp<TModbus_ReadRegs>(1, 1, 9));
  // Shortened so that the test does not sit through the default time-out; it has to be set before
  // the run starts.
  h.DeviceAs<TModbusTCP>().TimeoutMs = 200;
  h.Start();
  ASSERT_TRUE(StepUntil(h, [&] { return h.DeviceInput(kCn) == 5.0L; }));
  ASSERT_TRUE(Transact(h, 0));
  EXPECT_EQ(h.DeviceInput(kErr), 512);
  EXPECT_EQ(h.DeviceInput(3), 0.0L);
}

TEST(ModbusTcpPeers, WrongAndShortAnswersAreNoAnswerAndAnAbsentServerIs768) {
  NetRun run;
  struct Case {
    const char* what;
    std::string answer;
    int error;
  };
  // Transaction 0 and protocol 0. A fixed header is enough because each case starts a new run and
  // sends a single request, which has transaction 0. The lengths are given explicitly since the
  // literals contain zero bytes.
  const std::string header("\0\0\0\0", 4);
  // After the header come the length, unit, function, byte count and data; 0x2A is the 42 expected
  // in the channel. The "short" answer is consistent in its length field (4) but has one data byte
  // where its byte count promises two. Exception 4 gives 256 + 4 = 260.
  const Case cases[] = {
      {"right", header + std::string("\0\5\1\3\2\0\x2A", 7), 0},
      {"another unit", header + std::string("\0\5\2\3\2\0\x2A", 7), 512},
      {"another protocol", std::string("\0\0\0\1\0\5\1\3\2\0\x2A", 11), 512},
      {"short of its channel", header + std::string("\0\4\1\3\2\0", 6), 512},
      {"exception", header + std::string("\0\3\1\x83\4", 5), 260},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    loopback::Server peer;
    peer.OnAccept = [&](loopback::Link& link) {
      link.OnData = [&](loopback::Link& l, std::string& in) {
        // A read request is 12 bytes: 7 of header with the unit, 5 of PDU. A shorter piece is left
        // in the buffer until the rest has come.
        if (in.size() < 12) return;
        in.clear();
        l.Send(c.answer);
      };
    };
    auto d = Master<TModbus_ReadRegs>(1);
    d->Port = peer.Port();
    d->UnitID = 1;
    d->TimeoutMs = 300;
    DriverHarness h(std::move(d));
    h.Start();
    ASSERT_TRUE(StepUntil(h, [&] { return h.DeviceInput(kCn) == 5.0L; }));
    ASSERT_TRUE(Transact(h, 0));
    EXPECT_EQ(h.DeviceInput(kErr), c.error);
    EXPECT_EQ(h.DeviceInput(3), c.error == 0 ? 42.0L : 0.0L);
    h.Stop();
    NetRunStopped();
  }
  // Nobody listens: 768, and "CN" low.
  auto d = Master<TModbus_ReadRegs>(1);
  d->Port = loopback::FreePort();
  DriverHarness h(std::move(d));
  h.Start();
  // No send clock is given here: 768 comes from the failed connection alone, not from a request.
  h.Step(5);
  Flush();
  h.Step(5);
  EXPECT_EQ(h.DeviceInput(kErr), 768);
  EXPECT_EQ(h.DeviceInput(kCn), 0.0L);
}

// Each request carries its own transaction identifier; an answer with another one (a late answer
// to an earlier request) is not taken, and the master waits on for its own within the time-out.
TEST(ModbusTcpPeers, AnAnswerToAnotherTransactionIsNotTaken) {
  NetRun run;
  // A complete answer of unit 1 to function 3 with one register. The character list keeps the zero
  // bytes, at which a plain literal would end.
  auto answer = [](uint8_t hi, uint8_t lo, uint8_t value) {
    return std::string{(char)hi, (char)lo, 0, 0, 0, 5, 1, 3, 2, 0, (char)value};
  };
  struct Case {
    const char* what;
    bool ownAnswerFollows;
    int error;
    long double value;
  };
  const Case cases[] = {
      {"a stale answer, then the right one", true, 0, 42},
      {"only a stale answer", false, 512, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::mutex m;
    std::vector<std::string> requests;
    loopback::Server peer;
    peer.OnAccept = [&](loopback::Link& link) {
      link.OnData = [&](loopback::Link& l, std::string& in) {
        // Takes whole requests off the front and leaves any remainder for the next call.
        while (in.size() >= 12) {
          std::string req = in.substr(0, 12);
          in.erase(0, 12);
          {
            std::lock_guard<std::mutex> lock(m);
            requests.push_back(req);
          }
          uint8_t hi = (uint8_t)req[0], lo = (uint8_t)req[1];
          // XOR with 0x55 always gives a different identifier, here 0x55 for request 0 and 0x54
          // for request 1. The value 7 would betray that the stale answer was taken. Both answers
          // go out in one send, so the master must find its own behind the stale one.
          std::string out = answer(hi, (uint8_t)(lo ^ 0x55), 7);
          if (c.ownAnswerFollows) out += answer(hi, lo, 42);
          l.Send(out);
        }
      };
    };
    auto d = Master<TModbus_ReadRegs>(1);
    d->Port = peer.Port();
    d->UnitID = 1;
    d->TimeoutMs = 300;
    DriverHarness h(std::move(d));
    h.Start();
    ASSERT_TRUE(StepUntil(h, [&] { return h.DeviceInput(kCn) == 5.0L; }));
    // Both rounds belong to one run, without a stop between them, so that the identifier is seen
    // to count up and a stale answer from round one cannot disturb round two.
    for (int round = 0; round < 2; ++round) {
      ASSERT_TRUE(Transact(h, 0));
      EXPECT_EQ(h.DeviceInput(kErr), c.error) << "round " << round;
      EXPECT_EQ(h.DeviceInput(3), c.value) << "round " << round;
    }
    {
      std::lock_guard<std::mutex> lock(m);
      // Exactly two requests for two rounds: the master does not repeat a request by itself, even
      // when it times out.
      ASSERT_EQ(requests.size(), 2u);
      // The first request of a run is transaction 0, the next one 1.
      EXPECT_EQ(requests[0].substr(0, 2), std::string("\0\0", 2));
      EXPECT_EQ(requests[1].substr(0, 2), std::string("\0\1", 2));
    }
    h.Stop();
    NetRunStopped();
  }
}

// ---- RTU on a pseudo-terminal ------------------------------------------------------------------

namespace {
constexpr int kCom = 27;

// A socat pair: the program opens one end as COM27, the peer the other.
struct PtyPair {
  // The directory is declared first because the two paths are made from it, and it is therefore
  // removed last, after socat has been stopped.
  TempDir dir;
  std::unique_ptr<PeerProcess> socat;
  std::string app = dir.File("app"), peer = dir.File("peer");
  PtyPair() {
    socat = std::make_unique<PeerProcess>(std::vector<std::string>{
        "/usr/bin/socat", "pty,raw,echo=0,link=" + app, "pty,raw,echo=0,link=" + peer});
    // socat creates the links a moment after it starts. Both ends have to exist before the program
    // or the peer opens them.
    loopback::WaitFor(
        [&] { return std::filesystem::exists(app) && std::filesystem::exists(peer); });
    serial::SetComPathOverride(kCom, app);
  }
  ~PtyPair() { serial::SetComPathOverride(kCom, ""); }
};

// The unit is no parameter here: the RTU master takes it from block input 0, so each test sets it
// on the harness.
template <class D>
std::unique_ptr<D> Rtu(int channels, int start = 1, int timeout = 2000) {
  auto d = Master<D>(channels, start);
  d->SelectCom(kCom);
  d->ResponseTimeout = timeout;
  return d;
}
}  // namespace

TEST(ModbusRtu, EveryFunctionReadsAndWritesAServerOnTheLine) {
  PtyPair line;
  // Declared after the pair, so the server is stopped before the line under it goes away.
  PeerProcess server({"/usr/bin/python3", kPeer, "rtu", line.peer});
  auto run = [&](auto device, std::vector<long double> values, std::vector<long double> want,
                 int error = 0) {
    DriverHarness h(std::move(device));
    PatientWaits waits(h);
    h.In[0] = 1;  // UID
    // Inputs 0 and 1 are "UID" and the clock, so data starts at 2, one further than with TCP.
    for (size_t i = 0; i < values.size(); ++i) h.In[2 + i] = values[i];
    h.Start();
    ASSERT_TRUE(Transact(h, 1));
    EXPECT_EQ(h.DeviceInput(kErr), error);
    // Checked only after the transaction, where the TCP tests wait for it beforehand: on a serial
    // line "CN" tells that something answered. An exception answer counts too.
    EXPECT_EQ(h.DeviceInput(kCn), 5.0L);
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(h.DeviceInput(3 + (int)i), want[i]) << i;
    h.Stop();
  };
  // The server needs a moment to open its end: the first request is repeated until answered.
  {
    bool answered = false;
    // Up to 20 attempts with a time-out of 500 ms, each with a new device. Transact also succeeds
    // when the request times out, so "ERR" has to decide whether the server answered.
    for (int i = 0; i < 20 && !answered; ++i) {
      DriverHarness h(Rtu<TModbusRTU_ReadRegs>(1, 1, 500));
      PatientWaits waits(h);
      h.In[0] = 1;
      h.Start();
      ASSERT_TRUE(Transact(h, 1));
      answered = h.DeviceInput(kErr) == 0;
      h.Stop();
    }
    ASSERT_TRUE(answered) << "the Modbus RTU server did not answer";
  }
  // The same sequence as over TCP. This server process is a new one, so the initial data is there
  // again and the writes must come before the last two reads.
  run(Rtu<TModbusRTU_ReadCoils>(10), {}, {5, 0, 5, 5, 0, 0, 0, 0, 0, 5});
  run(Rtu<TModbusRTU_ReadDiscreteInputs>(4), {}, {0, 5, 5, 0});
  run(Rtu<TModbusRTU_ReadRegs>(3), {}, {100, 513, 65535});
  run(Rtu<TModbusRTU_ReadInputRegs>(2, 3), {}, {9, 10});
  run(Rtu<TModbusRTU_ReadInputRegs>(3, 10), {}, {0, 0, 0}, 258);
  run(Rtu<TModbusRTU_WriteSingleReg>(1, 5), {4242}, {});
  run(Rtu<TModbusRTU_WriteRegs>(2, 6), {7, 65535}, {});
  run(Rtu<TModbusRTU_WriteSingleCoil>(1, 2), {5.0}, {});
  run(Rtu<TModbusRTU_WriteCoils>(3, 5), {5.0, 0.0, 5.0}, {});
  run(Rtu<TModbusRTU_ReadRegs>(3, 5), {}, {4242, 7, 65535});
  run(Rtu<TModbusRTU_ReadCoils>(7), {}, {5, 5, 5, 5, 5, 0, 5});
}

// A scripted slave on the line: it reads one request and writes the answer it is given (hex).
const char* kRtuResponder = R"PY(
import os, select, sys
fd = 3
answer = bytes.fromhex(sys.argv[1])
while True:
    req = b""
    while len(req) < 8:
        r, _, _ = select.select([fd], [], [], 5)
        if not r: sys.exit(0)
        chunk = os.read(fd, 64)
        if not chunk: sys.exit(0)
        req += chunk
    if answer: os.write(fd, answer)
)PY";

TEST(ModbusRtu, WrongCrcUnitOrLengthAndSilenceGive512AndChangeNoChannel) {
  // Appends the CRC as the line carries it: started at 0xFFFF, run over all bytes, low byte first.
  auto crc = [](Bytes b) {
    Word c = 0xFFFF;
    for (uint8_t x : b) Crc16Update(x, c);
    b.push_back((uint8_t)c);
    b.push_back((uint8_t)(c >> 8));
    return b;
  };
  auto hex = [](const Bytes& b) {
    std::string s;
    // Two hex digits and the terminating zero.
    char buf[3];
    for (uint8_t x : b) snprintf(buf, sizeof buf, "%02x", x), s += buf;
    return s;
  };
  Bytes good = crc({1, 3, 2, 0, 42});
  Bytes badCrc = good;
  badCrc.back() ^= 0xFF;
  struct Case {
    const char* what;
    Bytes answer;
    int error;
    // "CN" follows whether bytes came, not whether they were right: it is low only for the silent
    // slave.
    long double cn;
  };
  // The answers with another unit or function have a correct CRC, so it is the unit or the
  // function that gets them refused. The short one is the first four bytes of the good answer.
  const Case cases[] = {
      {"right", good, 0, 5.0L},
      {"wrong CRC", badCrc, 512, 5.0L},
      {"another unit", crc({2, 3, 2, 0, 42}), 512, 5.0L},
      {"another function", crc({1, 4, 2, 0, 42}), 512, 5.0L},
      {"short", Bytes(good.begin(), good.begin() + 4), 512, 5.0L},
      {"exception 01 83 02", crc({1, 0x83, 2}), 258, 5.0L},
      {"silent", {}, 512, 0.0L},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The responder waits for 8 bytes, a full read request: unit, function, address, count and
    // CRC. Only then does it write the case's answer.
    PtyPeer peer(kCom, kRtuResponder, {hex(c.answer)});
    ASSERT_TRUE(peer.Running());
    DriverHarness h(Rtu<TModbusRTU_ReadRegs>(1, 1, 300));
    PatientWaits waits(h);
    h.In[0] = 1;
    h.Start();
    ASSERT_TRUE(Transact(h, 1));
    EXPECT_EQ(h.DeviceInput(kErr), c.error);
    EXPECT_EQ(h.DeviceInput(kCn), c.cn);
    EXPECT_EQ(h.DeviceInput(3), c.error == 0 ? 42.0L : 0.0L);
    h.Stop();
  }
}

// Unit 0 addresses all slaves and none of them answers, so the master must not wait. The steps are
// counted by hand instead of using Transact, to look at the state right after sending: no error,
// not busy, nothing awaited.
TEST(ModbusRtu, ABroadcastIsSentWithoutWaiting) {
  PtyPeer peer(kCom, kRtuResponder, {""});
  DriverHarness h(Rtu<TModbusRTU_WriteSingleReg>(1));
  h.In[0] = 0;  // unit 0
  h.In[2] = 7;
  h.Start();
  h.In[1] = 5.0;
  h.Step();
  h.In[1] = 0.0;
  h.Step();  // the edge
  h.Step();  // sent
  EXPECT_EQ(h.DeviceInput(kErr), 0);
  EXPECT_EQ(h.DeviceInput(kBsy), 0.0L);
  EXPECT_FALSE(h.DeviceAs<TModbusRTU>().Waiting);
}

// ---- the masters themselves, as files name them ------------------------------------------------

namespace {
// A hardware block read from the record of a block holding a new device of the named class.
std::unique_ptr<TBTHardware> ReadBackMaster(const char* name, std::vector<uint8_t>& record) {
  // The classes must be registered before Create can find one by name. Doing it on each call lets
  // every test run on its own.
  RegisterNetDrivers(DeviceClasses());
  TBTHardware first(DeviceClasses().Create(name));
  // Handed back to the caller as the reference for comparing a second save.
  record = RecordBytes(first);
  auto back = std::make_unique<TBTHardware>();
  TMemoryStream in(record);
  TReader r(in);
  back->LoadFromStream(in, r, kNewestRecordVersion);
  return back;
}
}  // namespace

TEST(ModbusMasters, TheMastersThemselvesReadAsFunction5WithOneChannelAndResaveByteForByte) {
  for (const char* name : {"TModbusRTU", "TModbusTCP"}) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> record;
    auto block = ReadBackMaster(name, record);
    ASSERT_NE(block->Device, nullptr);
    EXPECT_EQ(block->Device->ClassName(), name);
    EXPECT_EQ(RecordBytes(*block), record);
    const std::string family = std::string(name) == "TModbusRTU" ? "Modbus/RTU" : "Modbus/TCP";
    EXPECT_EQ(block->Device->Name, family);
    // The two families have no shared type here that offers Function and DataPort, so each is cast
    // to its own. The reference cast in the other branch throws if the device is neither.
    if (auto* rtu = dynamic_cast<TModbusRTU*>(block->Device.get())) {
      EXPECT_EQ(rtu->Function, 5);
      EXPECT_EQ(rtu->DataPort().Pins.size(), 1u);
    } else {
      auto& tcp = dynamic_cast<TModbusTCP&>(*block->Device);
      EXPECT_EQ(tcp.Function, 5);
      EXPECT_EQ(tcp.DataPort().Pins.size(), 1u);
    }
    // The function classes keep their own names and functions.
    auto sub =
        DeviceClasses().Create(family == "Modbus/RTU" ? "TModbusRTU_ReadRegs" : "TModbus_ReadRegs");
    EXPECT_EQ(sub->Name, family + "-Read Holding Registers");
  }
}

TEST(ModbusRtu, TheMasterReadFromARecordWritesItsCoilOnTheLine) {
  PtyPair line;
  PeerProcess server({"/usr/bin/python3", kPeer, "rtu", line.peer});
  std::vector<uint8_t> record;
  auto block = ReadBackMaster("TModbusRTU", record);
  // The reference stays valid when the pointer is moved into the harness below, because only
  // ownership changes and not the object.
  auto& rtu = dynamic_cast<TModbusRTU&>(*block->Device);
  rtu.SelectCom(kCom);
  rtu.ResponseTimeout = 500;
  rtu.StartAddress = 2;
  // The server needs a moment to open its end: the request is repeated until answered.
  bool answered = false;
  std::unique_ptr<TIOInterface> device = std::move(block->Device);
  DriverHarness h(std::move(device));
  PatientWaits waits(h);
  h.In[0] = 1;    // UID
  h.In[2] = 5.0;  // the coil
  h.Start();
  // Unlike the read test, this one keeps a single device and repeats the clock. Writing the same
  // coil value again changes nothing, so repeats do no harm.
  for (int i = 0; i < 20 && !answered; ++i) {
    ASSERT_TRUE(Transact(h, 1));
    answered = h.DeviceInput(kErr) == 0;
  }
  EXPECT_TRUE(answered) << "the Modbus RTU server did not take the coil";
  h.Stop();
}

TEST_F(ModbusTcp, TheMasterReadFromARecordWritesItsCoil) {
  std::vector<uint8_t> record;
  auto block = ReadBackMaster("TModbusTCP", record);
  // Only the connection and the address are set. Function 5 and its single data pin come from the
  // record, so the port is not rebuilt as in Master.
  auto& tcp = dynamic_cast<TModbusTCP&>(*block->Device);
  tcp.Port = port_;
  tcp.UnitID = 1;
  tcp.StartAddress = 2;
  std::unique_ptr<TIOInterface> device = std::move(block->Device);
  DriverHarness h(std::move(device));
  h.In[1] = 5.0;  // the coil
  h.Start();
  ASSERT_TRUE(StepUntil(h, [&] { return h.DeviceInput(kCn) == 5.0L; }));
  ASSERT_TRUE(Transact(h, 0));
  EXPECT_EQ(h.DeviceInput(kErr), 0);
  h.Stop();
  NetRunStopped();
}
