// quandrel-cli runs TCP and Modbus devices against the peers their records name: a value-channel
// client against a peer of this test, a Modbus TCP master against a pymodbus server.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <thread>

#include "app/ClassRegistration.h"
#include "blocks/logic/BT_Gates.h"
#include "core/CircuitStream.h"
#include "core/Schaltung.h"
#include "drivers/net/IO_Modbus.h"
#include "drivers/net/IO_TCP.h"
#include "drivers/net/IO_TCP_Pure.h"
#include "hardware/BT_Hardware.h"
#include "services/ValueStream.h"
#include "support/CliRun.h"
#include "support/LoopbackPeer.h"
#include "support/PeerProcess.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct NetCli : ::testing::Test {
  void SetUp() override { RegisterAllClasses(); }
  std::string Path(const std::string& name) const { return tmp.File(name); }
  CliRun Cli(const std::vector<std::string>& args) {
    return RunProgram(QD_CLI_PATH, args, tmp.Path());
  }
  void Write(const std::string& name, TPlatine& board) {
    TMemoryStream s;
    {
      TWriter w(s, kClipboardBufferSize);
      board.SaveCircuit(s, w, false);
    }
    Bytes b = s.Bytes();
    std::ofstream(Path(name), std::ios::binary)
        .write((const char*)b.data(), (std::streamsize)b.size());
  }
  // The printed line of a block.
  static std::string Line(const std::string& out, const std::string& designator) {
    size_t at = out.find(designator + " ");
    if (at == std::string::npos) return {};
    return out.substr(at, out.find('\n', at) - at);
  }
  TempDir tmp;
};

template <class T>
T* Put(TPlatine& board, T* block, int x, int y) {
  block->X = x;
  block->Y = y;
  block->UpdateGeometry();
  board.AddItem(block);
  board.CreatePinStubs(*block);
  board.RenumberClass(typeid(*block));
  return block;
}

void Link(TPlatine& board, TBauteilPin& a, TBauteilPin& b) {
  board.AddSegment({a.X, a.Y}, {b.X, a.Y});
  if (a.Y != b.Y) board.AddSegment({b.X, a.Y}, {b.X, b.Y});
}

}  // namespace

// A peer slower than sim's 10 ms of quiet (a loaded machine) is still waited for: the answer
// to the channel request is due, so sim does not go on without it.
TEST_F(NetCli, AValueClientGetsItsAnswerFromThePeerTheProjectNames) {
  for (int delayMs : {0, 120}) {
    SCOPED_TRACE("answer after " + std::to_string(delayMs) + " ms");
    loopback::Server peer;
    std::atomic<int> values{0}, requests{0};
    peer.OnAccept = [&](loopback::Link& link) {
      link.OnData = [&, delayMs](loopback::Link& l, std::string& in) {
        while (in.size() >= net::kPacketSize) {
          net::ChannelPacket p = net::DecodePacket((const uint8_t*)in.data());
          in.erase(0, net::kPacketSize);
          ++(p.Kind == 1 ? requests : values);
          if (p.Kind != 1) continue;
          // The slow peer: its answer comes late, on the peer's own thread.
          if (delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
          auto r = net::EncodePacket({3.25L, 0, p.Channel});
          l.Send(std::string((const char*)r.data(), r.size()));
        }
      };
    };
    TPlatine board;
    auto device = std::make_unique<TTCP>();
    device->Port = peer.Port();
    device->Channel = 4;
    Put(board, new TBTHardware(std::move(device)), 400, 400);
    Write("tcp.qdc", board);
    CliRun r = Cli({"sim", Path("tcp.qdc"), "20"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Outputs from the top: "CN", then "RX".
    EXPECT_EQ(Line(r.out, "MAIN.TCP1"), "MAIN.TCP1 5 3.25") << r.out;
    // The value once (it did not change) and the request at the connection.
    EXPECT_EQ(values, 1);
    EXPECT_EQ(requests, 1);
  }
}

TEST_F(NetCli, AModbusTcpMasterReadsAServerOnTheLoopback) {
  uint16_t port = loopback::FreePortForPeer();
  PeerProcess server({"/usr/bin/python3", std::string(QD_TEST_SUPPORT_DIR) + "/modbus_peer.py",
                      "tcp", std::to_string(port)});
  ASSERT_TRUE(loopback::ConnectWhenUp(port, 20.0)) << "the Modbus server did not start";
  TPlatine board;
  // An inverter fed back on itself toggles in every step: the master's send clock.
  auto* inv = Put(board, new TBTInverter, 200, 1000);
  auto device = std::make_unique<TModbus_ReadRegs>();
  device->Port = port;
  device->UnitID = 1;
  device->DataPort().Rebuild(3, 3);
  device->RebuildPinList();
  auto* hw = Put(board, new TBTHardware(std::move(device)), 1000, 400);
  Link(board, inv->Outputs[0], hw->Inputs[0]);
  board.AddSegment({inv->Outputs[0].X, inv->Outputs[0].Y},
                   {inv->Outputs[0].X, inv->Outputs[0].Y + 200});
  board.AddSegment({inv->Outputs[0].X, inv->Outputs[0].Y + 200},
                   {inv->Inputs[0].X, inv->Outputs[0].Y + 200});
  board.AddSegment({inv->Inputs[0].X, inv->Outputs[0].Y + 200},
                   {inv->Inputs[0].X, inv->Inputs[0].Y});
  Write("modbus.qdc", board);
  CliRun r = Cli({"sim", Path("modbus.qdc"), "40"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Outputs from the top: the three registers, "BSY", "CN", "ERR".
  std::string line = Line(r.out, "MAIN.MBTCP-1");
  EXPECT_EQ(line.rfind("MAIN.MBTCP-1 65535 513 100 ", 0), 0u) << r.out;
  EXPECT_EQ(line.substr(line.size() - 4), " 5 0") << line;
}

// The clients connect in the start, all at once, and the run waits for them: against peers that
// accept at once, a value channel, a text device and a Modbus TCP master are connected in the
// first step of every run, and a send clock that rises in the second step and falls in the third
// is never lost.
TEST_F(NetCli, EveryClientIsConnectedInTheFirstStep) {
  loopback::Server valuePeer, textPeer, modbusPeer;
  std::mutex lock;
  std::string got;
  textPeer.OnAccept = [&](loopback::Link& link) {
    link.OnData = [&](loopback::Link&, std::string& in) {
      std::lock_guard<std::mutex> l(lock);
      got += in;
      in.clear();
    };
  };
  auto received = [&] {
    std::lock_guard<std::mutex> l(lock);
    return got;
  };
  TPlatine board;
  // An inverter fed back on itself: low in step 1, high in step 2, low in step 3.
  auto* inv = Put(board, new TBTInverter, 200, 1000);
  auto value = std::make_unique<TTCP>();
  value->Port = valuePeer.Port();
  Put(board, new TBTHardware(std::move(value)), 2000, 400);
  auto text = std::make_unique<TPureTCP>();
  text->Port = textPeer.Port();
  text->PrefixText = "\"GO\"";
  text->SuffixText = "13 10";
  auto* textBlock = Put(board, new TBTHardware(std::move(text)), 1000, 400);
  Link(board, inv->Outputs[0], textBlock->Inputs[1]);  // "|SND"
  board.AddSegment({inv->Outputs[0].X, inv->Outputs[0].Y},
                   {inv->Outputs[0].X, inv->Outputs[0].Y + 200});
  board.AddSegment({inv->Outputs[0].X, inv->Outputs[0].Y + 200},
                   {inv->Inputs[0].X, inv->Outputs[0].Y + 200});
  board.AddSegment({inv->Inputs[0].X, inv->Outputs[0].Y + 200},
                   {inv->Inputs[0].X, inv->Inputs[0].Y});
  auto modbus = std::make_unique<TModbus_ReadRegs>();
  modbus->Port = modbusPeer.Port();
  Put(board, new TBTHardware(std::move(modbus)), 3000, 400);
  Write("clients.qdc", board);
  std::string sent;
  for (int run = 1; run <= 5; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    CliRun r = Cli({"sim", Path("clients.qdc"), "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    // "CN", then "RX".
    EXPECT_EQ(Line(r.out, "MAIN.TCP1"), "MAIN.TCP1 5 0") << r.out;
    // "$RX", "CN", "BSY".
    EXPECT_EQ(Line(r.out, "MAIN.$TCP2"), "MAIN.$TCP2 0 5 0") << r.out;
    // The register, then "BSY", "CN", "ERR" (768: no connection).
    EXPECT_EQ(Line(r.out, "MAIN.MBTCP-3"), "MAIN.MBTCP-3 0 0 5 0") << r.out;
    // Three steps: the clock falls once, in step 3, and the line goes out.
    r = Cli({"sim", Path("clients.qdc"), "3"});
    ASSERT_EQ(r.status, 0) << r.err;
    sent += "GO\r\n";
    EXPECT_TRUE(loopback::WaitFor([&] { return received() == sent; }, 10.0)) << received() << r.out;
  }
}
