// quandrel-cli holds a circuit's DDE conversations on the session bus as the program does: on a
// private bus (dbus-run-session), a python3-dbus peer serves a topic, the tool runs a circuit
// whose client reads the peer's item, whose poke client writes it back, and whose server block
// announces it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/ClassRegistration.h"
#include "blocks/logic/BT_Gates.h"
#include "comm/dde/BT_DDE.h"
#include "core/CircuitStream.h"
#include "core/Schaltung.h"
#include "services/ValueStream.h"
#include "support/BoardRig.h"
#include "support/CliRun.h"
#include "support/TempDir.h"

namespace {

void Link(TPlatine& board, TBauteilPin& a, TBauteilPin& b) {
  board.AddSegment({a.X, a.Y}, {b.X, a.Y});
  if (a.Y != b.Y) board.AddSegment({b.X, a.Y}, {b.X, b.Y});
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(DdeCli, ClientPokeAndServerBlocksTalkToAPeerOnTheSessionBus) {
  RegisterAllClasses();
  TempDir tmp;
  TPlatine board;
  // Clock of the poke: an inverter fed back on itself, high in step 1, low in step 2.
  auto& inv = PlaceBlock(board, new TBTInverter, 200, 1400);
  board.AddSegment({inv.Outputs[0].X, inv.Outputs[0].Y},
                   {inv.Outputs[0].X, inv.Outputs[0].Y + 200});
  board.AddSegment({inv.Outputs[0].X, inv.Outputs[0].Y + 200},
                   {inv.Inputs[0].X, inv.Outputs[0].Y + 200});
  board.AddSegment({inv.Inputs[0].X, inv.Outputs[0].Y + 200}, {inv.Inputs[0].X, inv.Inputs[0].Y});
  auto& client = PlaceBlock(board, new TBT_DDE_Client, 1000, 200);
  client.Server = "Peer";
  client.Topic = "Topic";
  client.ItemName = "Value";
  auto& poke = PlaceBlock(board, new TBT_DDE_Client_Poke, 2000, 600);
  poke.Server = "Peer";
  poke.Topic = "Topic";
  poke.ItemName = "Poked";
  auto& server = PlaceBlock(board, new TBT_DDE_Server, 2000, 1600);
  server.SetInputCount(1);
  board.PinsChangedHandler(server);
  Link(board, client.Outputs[0], poke.Inputs[0]);
  Link(board, inv.Outputs[0], poke.Inputs[1]);
  board.AddSegment({client.Outputs[0].X, client.Outputs[0].Y},
                   {client.Outputs[0].X, server.Inputs[0].Y});
  board.AddSegment({client.Outputs[0].X, server.Inputs[0].Y},
                   {server.Inputs[0].X, server.Inputs[0].Y});
  TMemoryStream s;
  {
    TWriter w(s, kClipboardBufferSize);
    board.SaveCircuit(s, w, false);
  }
  std::vector<uint8_t> bytes = s.Bytes();
  std::ofstream(tmp.File("dde.qdc"), std::ios::binary)
      .write((const char*)bytes.data(), (std::streamsize)bytes.size());

  CliRun r =
      RunProgram("/usr/bin/dbus-run-session",
                 {"--", "/usr/bin/python3", std::string(QD_TEST_SUPPORT_DIR) + "/dde_peer.py",
                  "Peer", "Topic", "Value=42", "Poked=", "--", QD_CLI_PATH, "sim",
                  tmp.File("dde.qdc"), "3", "--step-time", "10"},
                 tmp.Path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("status 0\n"), std::string::npos) << r.out << r.err;
  // The peer's item from the first step on, through the client to the output.
  EXPECT_NE(r.out.find("MAIN.DDEC1 42\n"), std::string::npos) << r.out;
  // One falling clock edge: one poke with the client's text.
  EXPECT_EQ(Count(r.out, "set Poked 42\n"), 1u) << r.out;
  // The server block's item took the text and announced it (once: it did not change again).
  EXPECT_EQ(Count(r.out, "announced MAIN_DDES1_S0 42\n"), 1u) << r.out;
}
