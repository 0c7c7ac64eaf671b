// The DDE blocks on a private D-Bus session bus (the binary starts itself under dbus-run-session):
// server and client blocks of one board exchange texts, clients share conversations, a poke
// client writes into an item, and a python3-dbus peer reads and writes a server block's item.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>

#include <cstdlib>
#include <vector>

#include "comm/dde/BT_DDE.h"
#include "comm/dde/DdeBus.h"
#include "core/TestBlocks.h"
#include "platform/TimeSource.h"
#include "support/ScriptedPropDialog.h"
#include "support/BoardRig.h"

namespace {

// Lets the bus's messages in until `done` holds (or a generous bound passes).
template <class F>
bool PumpUntil(F done) {
  QDeadlineTimer bound(10000);
  // The condition is tested before any event is processed, and again after each pass. Callers may
  // therefore put work into it, such as stepping the board.
  while (!done()) {
    if (bound.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  return true;
}
void Pump() {
  // A fixed number of passes, for checks that something does not happen: there is no condition to
  // wait for, but a wrong message gets time to arrive.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A board on a clock that moves 1 ms a step; script blocks drive string inputs.
struct DdeRig {
  timing::ManualTimeSource Clock{1000000};  // a count a microsecond
  // Declared between the clock and the board, so the board is both built and destroyed while the
  // manual clock is in force.
  timing::ScopedTimeSource Scope{Clock};
  BoardRig Rig;

  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      // The clock moves first, so the board step sees the new millisecond; the bus messages are
      // handled after it.
      Clock.AdvanceMs(1);
      Rig.Step();
      QCoreApplication::processEvents();
    }
  }
  // A block's input count changed after it was placed: its pins get fresh stubs.
  void SetInputs(TIOBauteil& block, int n) {
    // Call this before wiring, since the wires must go to the fresh pins.
    block.SetInputCount(n);
    Rig.Board.PinsChangedHandler(block);
  }
  // A source whose output text is *text.
  TScriptBlock& TextSource(const std::string* text) {
    auto& s = Rig.Add<TScriptBlock>(1);
    s.Outputs[0].Name = "$";  // a string output
    // The script reads the string through the pointer at each run, so a test changes the output by
    // assigning to its variable. The string must live as long as the board is stepped.
    s.Script = [text](TScriptBlock& b, int) { b.SetOutputText(0, *text); };
    return s;
  }
};

TEST(DdeNames, ServiceTopicAndItemMapToBusNamePathAndProperty) {
  // A name that already has the dotted form passes unchanged; others get the prefix. Characters
  // not allowed on the bus become underscores, and a leading digit or an empty name gets one in
  // front, because a D-Bus name element may be neither empty nor start with a digit.
  struct Case {
    const char* service;
    const char* bus;
  } services[] = {{"Excel", "org.quandrel.dde.Excel"},
                  {"my app", "org.quandrel.dde.my_app"},
                  {"9lives", "org.quandrel.dde._9lives"},
                  {"org.example.Sheet", "org.example.Sheet"},
                  {"", "org.quandrel.dde._"}};
  for (const Case& c : services) EXPECT_EQ(dde::BusName(c.service), c.bus) << c.service;
  EXPECT_EQ(dde::ObjectPath("DDE"), "/DDE");
  // Both the space and the exclamation mark are replaced, one underscore each; the empty topic
  // below gives the root path.
  EXPECT_EQ(dde::ObjectPath("Sheet 1!"), "/Sheet_1_");
  EXPECT_EQ(dde::ObjectPath(""), "/");
}

TEST(DdeServer, ItemsAreNamedAfterBoardDesignatorAndInput) {
  DdeRig r;
  auto& server = r.Rig.Add<TBT_DDE_Server>();
  server.SetInputCount(3);
  r.Rig.Board.SetBoardName("MAIN");
  // Item names contain the board name, so the refresh has to follow SetBoardName.
  r.Rig.Board.RefreshDdeServers();
  ASSERT_NE(DdeServerConv(), nullptr);
  EXPECT_EQ(DdeServerConv()->Name(), "DDE");
  EXPECT_EQ(server.Items,
            (std::vector<std::string>{"MAIN_DDES1_S0", "MAIN_DDES1_S1", "MAIN_DDES1_S2"}));
  EXPECT_TRUE(DdeServerConv()->HasItem("MAIN_DDES1_S2"));
  EXPECT_EQ(DdeServerConv()->Text("MAIN_DDES1_S0"), "0");
  EXPECT_TRUE(DdeServerConv()->Offered());

  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  // The list starts at one input, so index 7 selects eight, S0 to S7. The caption is given in
  // Latin-1 bytes, where \xE4 is a single character.
  dlg.SetIndex("Eing\xE4nge", 7).Ok();
  server.EditProperties();
  EXPECT_EQ(server.InputCount, 8);
  EXPECT_EQ(server.Items.size(), 8u);
  EXPECT_TRUE(DdeServerConv()->HasItem("MAIN_DDES1_S7"));
  EXPECT_EQ(server.Inputs[7].Name, "S7");
  // A block not numbered yet publishes nothing.
  TBT_DDE_Server loose;
  loose.CreateItems();
  EXPECT_TRUE(loose.Items.empty());
}

TEST(DdeServer, PublicationsAlternateAtMostOneAMillisecond) {
  DdeRig r;
  std::string a = "a", b = "b";
  auto& srcA = r.TextSource(&a);
  auto& srcB = r.TextSource(&b);
  auto& s1 = r.Rig.Add<TBT_DDE_Server>();
  auto& s2 = r.Rig.Add<TBT_DDE_Server>();
  r.SetInputs(s1, 1);
  r.SetInputs(s2, 1);
  r.Rig.Wire(srcA, 0, s1, 0);
  r.Rig.Wire(srcB, 0, s2, 0);
  r.Rig.Board.RefreshDdeServers();
  r.Rig.Start();
  // Many steps within one millisecond publish nothing.
  for (int i = 0; i < 5; ++i) r.Rig.Step();
  // The loop steps the board directly and not through DdeRig, so the clock stands still and both
  // items keep their initial "0".
  EXPECT_EQ(DdeServerConv()->Text("MAIN_DDES1_S0"), "0");
  EXPECT_EQ(DdeServerConv()->Text("MAIN_DDES2_S0"), "0");
  // One millisecond allows one publication: the first server has its turn and the second still
  // waits.
  r.Step(1);
  EXPECT_EQ(DdeServerConv()->Text("MAIN_DDES1_S0"), "a");
  EXPECT_EQ(DdeServerConv()->Text("MAIN_DDES2_S0"), "0");
  r.Step(2);
  EXPECT_EQ(DdeServerConv()->Text("MAIN_DDES2_S0"), "b");
  r.Rig.Stop();
}

TEST(DdeExchange, AServerBlockAndAClientBlockExchangeTextsOnTheBus) {
  DdeRig r;
  std::string text = "hello";
  auto& src = r.TextSource(&text);
  auto& server = r.Rig.Add<TBT_DDE_Server>();
  r.SetInputs(server, 1);
  r.Rig.Wire(src, 0, server, 0);
  auto& client = r.Rig.Add<TBT_DDE_Client>();
  client.Server = dde::OwnServiceName();
  client.Topic = "DDE";
  client.ItemName = "MAIN_DDES1_S0";
  // The items must exist before Start, because the client links there and is expected to be
  // connected right after it.
  r.Rig.Board.RefreshDdeServers();
  r.Rig.Start();
  EXPECT_EQ(client.Connected, 1);
  // Each round steps the board, since the server publishes in a step and the text then returns to
  // the client over the bus.
  ASSERT_TRUE(PumpUntil([&] {
    r.Step();
    return client.Outputs[0].StrValue.str() == "hello";
  }));
  text = "3.5";
  ASSERT_TRUE(PumpUntil([&] {
    r.Step();
    return client.Outputs[0].StrValue.str() == "3.5";
  }));
  // A text that reads as a number also sets the output's numeric value; 3.5 is exact in binary, so
  // plain equality holds.
  EXPECT_EQ(client.Outputs[0].Value, 3.5L);
  r.Rig.Stop();
  EXPECT_EQ(client.Connected, 0);
  EXPECT_EQ(DdeClientConversationCount(), 0u);
}

TEST(DdeClient, SharedConversationClosesForAllAndRetriesEveryThreeSeconds) {
  // A named connection of its own makes the peer a separate participant on the bus, although it
  // lives in this process.
  QDBusConnection peer =
      QDBusConnection::connectToBus(QDBusConnection::SessionBus, "dde-test-peer");
  ASSERT_TRUE(peer.registerService("org.quandrel.dde.Peer"));
  DdeRig r;
  auto& a = r.Rig.Add<TBT_DDE_Client>();
  auto& b = r.Rig.Add<TBT_DDE_Client>();
  auto& other = r.Rig.Add<TBT_DDE_Client>();
  a.Server = b.Server = "Peer";
  a.Topic = b.Topic = "Sheet";
  other.Server = "Peer";
  other.Topic = "Other";
  r.Rig.Start();
  // Three clients but two conversations: a and b share server and topic, while the other client
  // differs in its topic.
  EXPECT_EQ(DdeClientConversationCount(), 2u);
  EXPECT_EQ(a.Conversation, b.Conversation);
  EXPECT_TRUE(a.Connected && b.Connected && other.Connected);
  peer.unregisterService("org.quandrel.dde.Peer");
  // The condition does not step the board, so the manual clock stands still however long the bus
  // takes.
  ASSERT_TRUE(PumpUntil([&] { return !a.Connected && !b.Connected && !other.Connected; }));
  // Back on the bus: the clients link again when the tick count reaches a multiple of 3000.
  ASSERT_TRUE(peer.registerService("org.quandrel.dde.Peer"));
  // Brings the tick count to 2990 within its 3000 ms period: from a remainder of 1000 it moves by
  // 1990. Five steps end at 2995, still unlinked; ten more pass 3000, where the clients link
  // again.
  r.Clock.AdvanceMs(2990 - (int64_t)(r.Clock.TickCount() % 3000));
  r.Step(5);
  EXPECT_FALSE(a.Connected);
  r.Step(10);
  EXPECT_TRUE(a.Connected && b.Connected);
  r.Rig.Stop();
  peer.unregisterService("org.quandrel.dde.Peer");
}

// A peer may announce an item's text only up to a bound: a longer announcement is dropped and the
// item keeps its text.
TEST(DdeClient, AnAnnouncementTooLongIsDropped) {
  QDBusConnection peer =
      QDBusConnection::connectToBus(QDBusConnection::SessionBus, "dde-test-long");
  ASSERT_TRUE(peer.registerService("org.quandrel.dde.Long"));
  auto announce = [&](const QString& item, const QString& text) {
    QDBusMessage signal = QDBusMessage::createSignal("/Sheet", "org.freedesktop.DBus.Properties",
                                                     "PropertiesChanged");
    QVariantMap changed;
    changed.insert(item, text);
    // The three arguments the standard signal carries: the interface, the changed properties with
    // their values, and the names of invalidated ones.
    signal << QString(dde::kInterface) << changed << QStringList();
    ASSERT_TRUE(peer.send(signal));
  };
  {
    dde::ClientConversation conv("Long", "Sheet");
    ASSERT_TRUE(conv.SetLink());
    conv.Advise("I");
    conv.Advise("J");
    announce("I", "short");
    ASSERT_TRUE(PumpUntil([&] { return conv.ItemText("I") == "short"; }));
    announce("I", QString(dde::kMaxItemText + 1, 'x'));
    announce("J", "after");  // the bus keeps the order of one sender's signals
    ASSERT_TRUE(PumpUntil([&] { return conv.ItemText("J") == "after"; }));
    EXPECT_EQ(conv.ItemText("I"), "short");
    // Exactly the bound is still accepted; only the one character more above was too long.
    announce("I", QString(dde::kMaxItemText, 'y'));
    ASSERT_TRUE(PumpUntil([&] { return conv.ItemText("I").size() == (size_t)dde::kMaxItemText; }));
  }
  peer.unregisterService("org.quandrel.dde.Long");
}

TEST(DdeClient, ServerNotRunningLeavesTheClientDisconnected) {
  DdeRig r;
  auto& c = r.Rig.Add<TBT_DDE_Client>();
  c.Server = "NobodyHere";
  c.Topic = "T";
  c.ItemName = "I";
  r.Rig.Start();
  // 3001 steps of 1 ms are sure to cross a multiple of 3000, so a retry is covered as well as the
  // first attempt.
  r.Step(3001);
  EXPECT_EQ(c.Connected, 0);
  EXPECT_EQ(c.Outputs[0].StrValue.str(), "");
  r.Rig.Stop();
}

TEST(DdePoke, PokesOncePerFallingEdgeAndNeverOnARisingOne) {
  DdeRig r;
  r.Rig.Add<TBT_DDE_Server>();  // the program's topic exists from the first server block
  // The start text "-" differs from both source texts, so a poke at the wrong time is visible.
  DdeServerConv()->AddItem("Target", "-");
  long double clock = 0;
  std::string text = "first";
  auto& src = r.TextSource(&text);
  auto& clk = r.Rig.Add<TScriptBlock>(1);
  clk.Script = [&](TScriptBlock& b, int) { b.SetAnalogOutput(0, clock); };
  auto& poke = r.Rig.Add<TBT_DDE_Client_Poke>();
  poke.Server = dde::OwnServiceName();
  poke.Topic = "DDE";
  poke.ItemName = "Target";
  r.Rig.Wire(src, 0, poke, 0);
  r.Rig.Wire(clk, 0, poke, 1);
  r.Rig.Start();
  ASSERT_EQ(poke.Connected, 1);
  r.Step(3);  // a low clock on a new block pokes nothing
  Pump();
  EXPECT_EQ(DdeServerConv()->Text("Target"), "-");
  // The rising edge, from 0 to 5, must leave the item alone; the return to 0 further down is the
  // edge that pokes.
  clock = 5;
  r.Step(2);
  Pump();
  EXPECT_EQ(DdeServerConv()->Text("Target"), "-");
  clock = 0;
  r.Step();
  ASSERT_TRUE(PumpUntil([&] { return DdeServerConv()->Text("Target") == "first"; }));
  // The new text arrives while the clock stays low, and without an edge the item keeps "first".
  text = "second";
  r.Step(3);  // no edge
  Pump();
  EXPECT_EQ(DdeServerConv()->Text("Target"), "first");
  r.Rig.Stop();
  // The server conversation is shared by the whole process, so the item added by hand is taken out
  // again.
  DdeServerConv()->RemoveItem("Target");
}

TEST(DdePeer, APython3DbusPeerReadsAndWritesAServerItem) {
  DdeRig r;
  std::string text = "from the circuit";
  auto& src = r.TextSource(&text);
  auto& server = r.Rig.Add<TBT_DDE_Server>();
  r.SetInputs(server, 1);
  r.Rig.Wire(src, 0, server, 0);
  r.Rig.Board.RefreshDdeServers();
  r.Rig.Start();
  r.Step(3);
  ASSERT_EQ(DdeServerConv()->Text("MAIN_DDES1_S0"), "from the circuit");
  // With the board stopped, no step can publish the circuit's text over what the peer is about to
  // write.
  r.Rig.Stop();
  const std::string script =
      "import dbus, sys\n"
      "bus = dbus.SessionBus()\n"
      "p = dbus.Interface(bus.get_object(sys.argv[1], '/DDE'), 'org.freedesktop.DBus.Properties')\n"
      "print(p.Get('org.quandrel.dde.Items', 'MAIN_DDES1_S0'))\n"
      "p.Set('org.quandrel.dde.Items', 'MAIN_DDES1_S0', 'from python')\n"
      "try:\n"
      "    p.Get('org.quandrel.dde.Items', 'NoSuchItem')\n"
      "except dbus.DBusException as e:\n"
      "    print(e.get_dbus_name())\n";
  QProcess py;
  py.start("/usr/bin/python3", {"-c", QString::fromStdString(script),
                                QString::fromStdString(dde::BusName(dde::OwnServiceName()))});
  ASSERT_TRUE(py.waitForStarted());
  // The peer's calls are answered from this process's event loop. A blocking wait for python would
  // leave them unanswered.
  ASSERT_TRUE(PumpUntil([&] { return py.state() == QProcess::NotRunning; }));
  QString out = QString::fromUtf8(py.readAllStandardOutput());
  EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
  EXPECT_EQ(out, "from the circuit\norg.freedesktop.DBus.Error.UnknownProperty\n");
  EXPECT_EQ(DdeServerConv()->Text("MAIN_DDES1_S0"), "from python");
}

}  // namespace

// Every run gets a bus of its own: the binary starts itself again under dbus-run-session.
int main(int argc, char** argv) {
  // The variable marks the second start, which inherits it through the environment; without it the
  // program would start itself again without end.
  if (!std::getenv("QD_PRIVATE_BUS")) {
    setenv("QD_PRIVATE_BUS", "1", 1);
    // The "--" ends the options of dbus-run-session, so the test program's own arguments pass
    // through untouched.
    std::vector<char*> args{const_cast<char*>("dbus-run-session"), const_cast<char*>("--")};
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    // Returns only on failure, for instance when dbus-run-session is not installed; on success the
    // process is replaced.
    execvp("dbus-run-session", args.data());
    perror("dbus-run-session");
    return 1;
  }
  QCoreApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
