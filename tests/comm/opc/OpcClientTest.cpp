// The OPC client devices and their dialog on the fake server layer, and the OPC UA back end
// against a real OPC UA server on loopback (node-opcua, installed by scripts/install-deps).
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>

#include <cstdlib>
#include <filesystem>
#include <atomic>
#include <chrono>
#include <functional>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "comm/opc/io_OPC_DA2_Client.h"
#include "drivers/DriverHarness.h"
#include "platform/Opc.h"
#include "platform/TimeSource.h"
#include "services/Formats.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"
#include "services/ValueStream.h"
#include "support/RecordBytes.h"

namespace {

template <class D>
void Configure(D& d, std::vector<std::string> ids, int rate = 500) {
  d.ServerProgID = "Demo.Server";
  d.UpdateRate = rate;
  d.Items.clear();
  for (auto& id : ids) d.Items.push_back(TItemData{id});
  d.Port->SetItemCount((int)d.Items.size(), d.IsReader());
  d.RebuildPinList();
}

struct FakeRig {
  timing::ManualTimeSource Clock;
  timing::ScopedTimeSource TimeScope{Clock};
  opc::FakeOpc Opc;
  opc::ScopedBackend Scope{Opc};
  opc::FakeOpc::Fake& Server = Opc.Add("", "Demo.Server");
  FakeRig() {
    Server.Items["ns=1;s=Level"] = {5, "12.5"};
    Server.Items["ns=1;s=Pump"] = {11, "TRUE"};
    Server.Items["ns=1;s=Label"] = {8, "idle"};
  }
};

TEST(OpcReadClient, ShowsTextAndNumberOfEveryItemOncePerUpdatePeriod) {
  FakeRig r;
  TOPC_DA2_ReadClient d;
  Configure(d, {"ns=1;s=Level", "ns=1;s=Pump", "ns=1;s=Level"});
  d.SimStart();
  EXPECT_EQ(r.Server.GroupNames, (std::vector<std::string>{"ZavaZode"}));
  EXPECT_EQ(r.Server.GroupRate, 500);
  d.MachEsJetzt();
  EXPECT_EQ(r.Server.Reads, 0);  // not yet due
  r.Clock.AdvanceMs(499);
  d.MachEsJetzt();
  EXPECT_EQ(r.Server.Reads, 0);
  r.Clock.AdvanceMs(1);
  d.MachEsJetzt();
  EXPECT_EQ(r.Server.Reads, 3);
  EXPECT_EQ(d.GetInputValue(0), 12.5L);
  EXPECT_EQ(d.GetInputString(0), "12.5");
  EXPECT_EQ(d.GetInputValue(1), 5.0L);  // TRUE
  EXPECT_EQ(d.GetInputString(1), "TRUE");
  EXPECT_EQ(d.GetInputString(2), "12.5");  // the same item twice: both pins read it
  d.SimStop();
  EXPECT_EQ(r.Server.Groups, 0);
}

TEST(OpcReadClient, ShortPeriodsAndAWrappingTickCounter) {
  FakeRig r;
  TOPC_DA2_ReadClient d;
  Configure(d, {"ns=1;s=Level"}, 10);
  // Just below the 32-bit millisecond wrap.
  r.Clock.AdvanceMs(0xFFFFFFFFll - 15);
  d.SimStart();
  for (int i = 0; i < 40; ++i) {
    r.Clock.AdvanceMs(1);
    d.MachEsJetzt();
  }
  // 40 ms across the wrap: an exchange every 10 ms, the one at the wrap waits a period.
  EXPECT_GE(r.Server.Reads, 3);
  EXPECT_LE(r.Server.Reads, 4);
  d.SimStop();
}

TEST(OpcReadClient, AServerOutOfReachIsReportedAndDeliversNothing) {
  FakeRig r;
  r.Server.Reachable = false;
  DriverHarness h(std::make_unique<TOPC_DA2_ReadClient>());
  Configure(h.DeviceAs<TOPC_DA2_ReadClient>(), {"ns=1;s=Level"});
  h.Block->SetOutputCount(h.Device().InputPinCount());
  h.Start();
  r.Clock.AdvanceMs(1000);
  h.Step(3);
  ASSERT_EQ(h.Status.size(), 1u);
  EXPECT_NE(h.Status[0].find("Demo.Server"), std::string::npos);
  EXPECT_EQ(r.Server.Reads, 0);
}

// A server on the network is called off the step: while a read is pending the step returns at
// once and the outputs keep their last values; the values come in the step after the answer.
TEST(OpcReadClient, AReadPendingOnASlowServerHoldsNoStep) {
  FakeRig r;
  r.Server.Slow = true;
  std::mutex m;
  std::condition_variable cv;
  bool open = true;  // the server answers at once while open
  int waiting = 0;
  r.Server.BeforeCall = [&] {
    std::unique_lock<std::mutex> l(m);
    ++waiting;
    cv.notify_all();
    cv.wait(l, [&] { return open; });
    --waiting;
  };
  TOPC_DA2_ReadClient d;
  Configure(d, {"ns=1;s=Level"}, 100);
  d.SimStart();
  auto settle = [&] {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (d.ExchangePending() && std::chrono::steady_clock::now() < end) d.MachEsJetzt();
    return !d.ExchangePending();
  };
  r.Clock.AdvanceMs(100);
  d.MachEsJetzt();
  ASSERT_TRUE(settle());
  EXPECT_EQ(d.GetInputString(0), "12.5");
  // The server stops answering; the next read hangs in it.
  {
    std::lock_guard<std::mutex> l(m);
    open = false;
  }
  r.Server.Items["ns=1;s=Level"].Value = "99";
  r.Clock.AdvanceMs(100);
  d.MachEsJetzt();
  {
    std::unique_lock<std::mutex> l(m);
    ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(10), [&] { return waiting == 1; }));
  }
  for (int i = 0; i < 5; ++i) {
    r.Clock.AdvanceMs(100);
    d.MachEsJetzt();  // returns: the call waits on its own thread
  }
  EXPECT_TRUE(d.ExchangePending());
  EXPECT_EQ(d.GetInputString(0), "12.5");
  {
    std::lock_guard<std::mutex> l(m);
    open = true;
  }
  cv.notify_all();
  ASSERT_TRUE(settle());
  EXPECT_EQ(d.GetInputString(0), "99");
  EXPECT_EQ(d.GetInputValue(0), 99.0L);
  d.SimStop();
  EXPECT_EQ(r.Server.Groups, 0);
}

TEST(OpcWriteClient, EnableRisingWritesAllThenOnlyChanges) {
  FakeRig r;
  TOPC_DA2_WriteClient d;
  Configure(d, {"ns=1;s=Level", "ns=1;s=Label"}, 100);
  EXPECT_EQ(d.Pins.size(), 3u);
  d.SimStart();
  EXPECT_EQ(d.Items[1].CanonicalType, opc::kVtString);
  auto step = [&](long double level, const std::string& label, bool en) {
    r.Clock.AdvanceMs(100);
    d.SetPinValue(0, level);
    d.SetPinString(1, label);
    d.SetPinValue(2, en ? 5.0L : 0.0L);
    d.MachEsJetzt();
  };
  step(1, "on", false);
  EXPECT_TRUE(r.Server.Writes.empty());
  step(1, "on", true);  // rising enable: every item, even unchanged
  ASSERT_EQ(r.Server.Writes.size(), 2u);
  EXPECT_EQ(r.Server.Writes[0].first, "ns=1;s=Level");
  EXPECT_EQ(r.Server.Writes[1], (std::pair<std::string, std::string>{"ns=1;s=Label", "on"}));
  step(1, "on", true);  // nothing changed
  EXPECT_EQ(r.Server.Writes.size(), 2u);
  step(2.5L, "on", true);  // only the changed number
  ASSERT_EQ(r.Server.Writes.size(), 3u);
  EXPECT_EQ(r.Server.Items["ns=1;s=Level"].Value, r.Server.Writes[2].second);
  EXPECT_EQ(TextToFloat(r.Server.Writes[2].second), 2.5L);
  step(2.5L, "on", false);
  step(2.5L, "on", true);  // rising again: all once more
  EXPECT_EQ(r.Server.Writes.size(), 5u);
  d.SimStop();
}

TEST(OpcClient, RecordKeepsServerRateAndItems) {
  FakeRig r;
  TOPC_DA2_WriteClient d;
  d.Host = "plc7";
  Configure(d, {"ns=1;s=Level", "ns=1;s=Label"}, 250);
  d.Port->Pins[1]->ShortName = "$W1";
  d.Port->Pins[1]->Name = "ns=1;s=Label";
  d.RebuildPinList();
  std::vector<uint8_t> bytes = DeviceRecord(d);
  TOPC_DA2_WriteClient back;
  ReadDevice(back, bytes);
  EXPECT_EQ(back.Host, "plc7");
  EXPECT_EQ(back.ServerProgID, "Demo.Server");
  EXPECT_EQ(back.UpdateRate, 250);
  ASSERT_EQ(back.Items.size(), 2u);
  EXPECT_EQ(back.Items[1].Name, "ns=1;s=Label");
  EXPECT_EQ(back.GetPinShortName(1), "$W1");
  EXPECT_EQ(DeviceRecord(back), bytes);
  // An item count beyond the record's bytes is a read error, and nothing half read is kept.
  std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 20);
  TOPC_DA2_WriteClient broken;
  EXPECT_THROW(ReadDevice(broken, cut), EReadError);
}

TEST(OpcDialog, ButtonsListsAndCaptions) {
  FakeRig r;
  opc::FakeOpc::Fake& other = r.Opc.Add("", "Another.Server");
  other.Items["ns=2;i=7"] = {};
  TOPCclientDlg dlg;
  EXPECT_EQ(dlg.AddBtn,
            "&Hinzuf\xFC"
            "gen");
  EXPECT_EQ(dlg.CancelBtn, "Abb&rechen");
  dlg.ServerText = "Demo.Server";
  dlg.UsedItems = {"ns=1;s=Pump"};
  dlg.FormShow();
  EXPECT_EQ(dlg.Servers, (std::vector<std::string>{"Another.Server", "Demo.Server"}));
  EXPECT_EQ(dlg.ServerIndex, 1);
  EXPECT_EQ(dlg.Items.size(), 3u);
  EXPECT_EQ(dlg.UsedItems.size(), 1u);  // kept when the dialog opens
  EXPECT_FALSE(dlg.AddEnabled);
  EXPECT_FALSE(dlg.DownEnabled);  // no used item selected
  EXPECT_TRUE(dlg.ClearEnabled);
  dlg.SelectItem(0);
  dlg.AddBtnClick();
  dlg.AddBtnClick();  // the same ID twice
  EXPECT_EQ(dlg.UsedItems.size(), 3u);
  dlg.SelectUsed(0);
  EXPECT_FALSE(dlg.UpEnabled);
  EXPECT_TRUE(dlg.DownEnabled);
  dlg.DownBtnClick();
  EXPECT_EQ(dlg.UsedItems[1], "ns=1;s=Pump");
  EXPECT_EQ(dlg.UsedIndex, 1);
  dlg.SelectUsed(2);
  EXPECT_FALSE(dlg.DownEnabled);
  dlg.DelBtnClick();
  EXPECT_EQ(dlg.UsedItems.size(), 2u);
  dlg.ServerChange(0, true);  // another server chosen: the chosen items go
  EXPECT_TRUE(dlg.UsedItems.empty());
  EXPECT_EQ(dlg.Items, (std::vector<std::string>{"ns=2;i=7"}));
  dlg.SetUpdateRate(5);
  EXPECT_EQ(dlg.UpdateRate, 10);
  ProgramSettings().CurrentLanguage = 2;
  dlg.TranslateCaptions();
  EXPECT_EQ(dlg.CancelBtn, "&Annuler");
  ProgramSettings().CurrentLanguage = 0;
}

TEST(OpcDialog, OkNamesThePinsAfterTheItems) {
  FakeRig r;
  TScriptedPropDialog sheet;  // the hardware block's own row goes into the property sheet
  TDefaultDlgScope use(sheet);
  TScriptedDesktop desk;
  desk.SetDialog<TOPCclientDlg>([](TOPCclientDlg& dlg) {
    dlg.ServerChange(0, true);
    for (int i = 0; i < (int)dlg.Items.size(); ++i) {
      dlg.SelectItem(i);
      dlg.AddBtnClick();
    }
    dlg.SetUpdateRate(200);
    return (int)mrOk;
  });
  TBTHardware block(std::make_unique<TOPC_DA2_WriteClient>());
  ASSERT_EQ(block.EditProperties(), mrOk);
  auto& d = dynamic_cast<TOPC_DA2_WriteClient&>(*block.Device);
  EXPECT_EQ(d.Name, "Demo.Server");
  EXPECT_EQ(d.UpdateRate, 200);
  ASSERT_EQ(d.Items.size(), 3u);
  EXPECT_EQ(block.InputCount, 4);
  EXPECT_EQ(d.GetPinName(0), "ns=1;s=Label");
  EXPECT_EQ(d.GetPinShortName(0), "$W0");  // a string item takes text
  EXPECT_EQ(d.GetPinShortName(1), "W1");
  EXPECT_EQ(d.GetPinShortName(3), "EN");
  EXPECT_FALSE(d.Server);  // the connection made for OK is closed again
  // Cancel keeps everything.
  desk.SetDialog<TOPCclientDlg>([](TOPCclientDlg& dlg) {
    dlg.ClearBtnClick();
    return (int)mrCancel;
  });
  EXPECT_EQ(block.EditProperties(), mrCancel);
  EXPECT_EQ(d.Items.size(), 3u);
}

// ---- OPC UA on loopback ----

int FreePort() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(s);
  return ntohs(a.sin_port);
}

std::string ModulesDir() {
  if (const char* d = std::getenv("QD_OPCUA_DIR")) return std::string(d) + "/node_modules";
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "/root") + "/.cache/quandrel/opcua-server/node_modules";
}

class UaServerTest : public testing::Test {
protected:
  void SetUp() override {
    if (!std::filesystem::exists(ModulesDir() + "/node-opcua-server"))
      GTEST_SKIP() << "node-opcua-server is not installed in " << ModulesDir()
                   << " (scripts/install-deps)";
    // The server takes a port the system hands out and names it in its READY line.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("NODE_PATH", QString::fromStdString(ModulesDir()));
    node_.setProcessEnvironment(env);
    node_.setProcessChannelMode(QProcess::SeparateChannels);
    node_.start("node", {QString(QD_SOURCE_DIR) + "/tests/comm/opc/ua-server.js"});
    ASSERT_TRUE(node_.waitForStarted(10000)) << "node does not start";
    QByteArray out;
    while (!out.contains("READY")) {
      ASSERT_TRUE(node_.waitForReadyRead(60000)) << node_.readAllStandardError().toStdString();
      out += node_.readAllStandardOutput();
    }
    // "READY opc.tcp://host:PORT/UA/Quandrel"
    std::string ready = out.toStdString();
    size_t path = ready.find("/UA/Quandrel", ready.find("READY"));
    ASSERT_NE(path, std::string::npos) << ready;
    size_t colon = ready.rfind(':', path);
    ASSERT_NE(colon, std::string::npos) << ready;
    port_ = std::atoi(ready.c_str() + colon + 1);
    ASSERT_GT(port_, 0) << ready;
    url_ = "opc.tcp://localhost:" + std::to_string(port_) + "/UA/Quandrel";
  }
  void TearDown() override {
    if (node_.state() == QProcess::NotRunning) return;
    node_.closeWriteChannel();
    if (!node_.waitForFinished(10000)) node_.kill();
    node_.waitForFinished(5000);
  }
  std::string Host() const { return "localhost:" + std::to_string(port_); }
  // Whether the server printed this line (its output may come a little later than the write).
  bool Printed(const std::string& line) {
    for (int i = 0; i < 100 && writes_.find(line) == std::string::npos; ++i) {
      writes_ += node_.readAllStandardOutput().toStdString();
      if (writes_.find(line) == std::string::npos) node_.waitForReadyRead(100);
    }
    return writes_.find(line) != std::string::npos;
  }

  int port_ = 0;
  std::string url_, writes_;
  QProcess node_;
};

TEST_F(UaServerTest, ListsBrowsesReadsAndWrites) {
  opc::UaBackend ua;
  std::vector<std::string> servers = ua.ListServers(Host());
  ASSERT_FALSE(servers.empty());
  EXPECT_NE(servers[0].find("/UA/Quandrel"), std::string::npos) << servers[0];
  std::string error;
  std::unique_ptr<opc::Server> s = ua.Connect(Host(), url_, error);
  ASSERT_TRUE(s) << error;
  std::vector<std::string> ids;
  ASSERT_EQ(s->Browse(ids), opc::kOk);
  for (const char* id : {"ns=1;s=Temperature", "ns=1;s=Label", "ns=1;s=Running", "ns=1;s=Count"})
    EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
  uint32_t group = 0;
  ASSERT_EQ(s->AddGroup("ZavaZode", true, 100, group), opc::kOk);
  struct Case {
    const char* id;
    uint16_t type;
    const char* text;
  } cases[] = {{"ns=1;s=Temperature", 5, "21.5"},
               {"ns=1;s=Label", 8, "idle"},
               {"ns=1;s=Running", 11, "True"},
               {"ns=1;s=Count", 3, "7"}};
  std::vector<uint32_t> handles;
  for (const Case& c : cases) {
    uint16_t type = 0;
    uint32_t handle = 0;
    ASSERT_EQ(s->AddItem(group, c.id, type, handle), opc::kOk) << c.id;
    EXPECT_EQ(type, c.type) << c.id;
    std::string text;
    uint16_t quality = 0;
    ASSERT_EQ(s->Read(group, handle, text, quality), opc::kOk) << c.id;
    EXPECT_EQ(text, c.text) << c.id;
    EXPECT_EQ(quality, opc::kQualityGood);
    handles.push_back(handle);
  }
  uint16_t type = 99;
  uint32_t handle = 99;
  EXPECT_EQ(s->AddItem(group, "ns=1;s=NoSuchThing", type, handle), opc::kUnknownItem);
  EXPECT_EQ(type, 99);  // the outs stay on failure
  EXPECT_EQ(s->AddItem(group, "not a node id", type, handle), opc::kUnknownItem);

  EXPECT_EQ(s->Write(group, handles[0], "30,5"), opc::kOk);
  EXPECT_EQ(s->Write(group, handles[1], "running"), opc::kOk);
  EXPECT_EQ(s->Write(group, handles[2], "FALSE"), opc::kOk);
  EXPECT_EQ(s->Write(group, handles[3], "12"), opc::kOk);
  EXPECT_EQ(s->Write(group, handles[3], "many"), opc::kBadType);
  std::string text;
  uint16_t quality;
  ASSERT_EQ(s->Read(group, handles[0], text, quality), opc::kOk);
  EXPECT_EQ(text, "30.5");
  ASSERT_EQ(s->Read(group, handles[1], text, quality), opc::kOk);
  EXPECT_EQ(text, "running");
  ASSERT_EQ(s->Read(group, handles[2], text, quality), opc::kOk);
  EXPECT_EQ(text, "False");
  EXPECT_TRUE(Printed("WRITE Count=12")) << writes_;
}

TEST_F(UaServerTest, ReadAndWriteClientsRunAgainstTheServer) {
  opc::UaBackend ua;
  opc::ScopedBackend scope(ua);
  timing::ManualTimeSource clock;
  timing::ScopedTimeSource time(clock);
  TOPC_DA2_ReadClient reader;
  reader.Host = Host();
  Configure(reader, {"ns=1;s=Temperature", "ns=1;s=Running"}, 50);
  reader.ServerProgID = url_;
  TOPC_DA2_WriteClient writer;
  writer.Host = Host();
  Configure(writer, {"ns=1;s=Temperature", "ns=1;s=Label"}, 50);
  writer.ServerProgID = url_;
  reader.SimStart();
  writer.SimStart();
  EXPECT_FALSE(reader.HasFault());
  EXPECT_EQ(writer.Items[1].CanonicalType, opc::kVtString);
  clock.AdvanceMs(50);
  writer.SetPinValue(0, 42.25L);
  writer.SetPinString(1, "from the circuit");
  writer.SetPinValue(2, 5);
  // The calls go off the step; each device takes its outcome in a later step.
  auto settle = [](TOPC_DA2_Client& d) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (d.ExchangePending() && std::chrono::steady_clock::now() < end) d.MachEsJetzt();
    return !d.ExchangePending();
  };
  writer.MachEsJetzt();
  ASSERT_TRUE(settle(writer));
  reader.MachEsJetzt();
  ASSERT_TRUE(settle(reader));
  EXPECT_EQ(reader.GetInputValue(0), 42.25L);
  EXPECT_EQ(reader.GetInputValue(1), 5.0L);
  EXPECT_EQ(reader.GetInputString(1), "True");
  writer.SimStop();
  reader.SimStop();
  EXPECT_TRUE(Printed("WRITE Label=from the circuit")) << writes_;
}

// A peer on loopback that answers the first message with fixed bytes and closes.
class GarbagePeer {
public:
  explicit GarbagePeer(std::string answer) : answer_(std::move(answer)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    Port = ntohs(a.sin_port);
    ::listen(fd_, 4);
    thread_ = std::thread([this] {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      char buf[4096];
      if (::recv(c, buf, sizeof buf, 0) > 0)
        ::send(c, answer_.data(), answer_.size(), MSG_NOSIGNAL);
      ::shutdown(c, SHUT_RDWR);
      ::close(c);
    });
  }
  ~GarbagePeer() {
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  int Port = 0;

private:
  std::string answer_;
  int fd_;
  std::thread thread_;
};

TEST(UaBackend, AServerAnsweringGarbageIsRefusedCleanly) {
  const std::string ack("ACKF\x1c\0\0\0\0\0\0\0\0\0\1\0\0\0\1\0\0\0\0\0\0\0\0\0", 28);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"nothing", ""},
      {"text", "HTTP/1.1 400 Bad Request\r\n\r\n"},
      {"an error message", std::string("ERRF\x16\0\0\0\x02\0\x07\x80\x06\0\0\0reason", 22)},
      {"a huge size", std::string("ACKF\xff\xff\xff\x7f", 8)},
      {"a size below the header", std::string("ACKF\x04\0\0\0", 8)},
      {"an acknowledgement, then a cut channel answer",
       ack + std::string("OPNF\x40\0\0\0\1\0\0\0", 12)},
  };
  for (const Case& c : cases) {
    GarbagePeer peer(c.bytes);
    opc::UaBackend ua;
    ua.TimeoutMs = 500;
    std::string error;
    EXPECT_FALSE(ua.Connect("localhost:" + std::to_string(peer.Port), "", error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

// A peer on loopback that reads the client's hello and then runs `script` on the connection
// until the test ends (the connection stays open, so everything it sent is read).
class ScriptedPeer {
public:
  explicit ScriptedPeer(std::function<void(int fd, const std::atomic<bool>& stop)> script)
      : script_(std::move(script)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    Port = ntohs(a.sin_port);
    ::listen(fd_, 4);
    thread_ = std::thread([this] {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      char buf[4096];
      if (::recv(c, buf, sizeof buf, 0) > 0) script_(c, stop_);
      while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ::close(c);
    });
  }
  ~ScriptedPeer() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  int Port = 0;

private:
  std::function<void(int, const std::atomic<bool>&)> script_;
  std::atomic<bool> stop_{false};
  int fd_;
  std::thread thread_;
};

// A peer that answers one byte at a time, each well within the time-out of one read, never
// holds the client longer than its deadline.
TEST(UaBackend, APeerAnsweringByteByByteIsGivenUpAtTheDeadline) {
  ScriptedPeer peer([](int c, const std::atomic<bool>& stop) {
    // An acknowledgement of 60,000 bytes, sent a byte every 50 ms: it would take 50 minutes.
    const std::string head("ACKF\x60\xEA\0\0", 8);
    ::send(c, head.data(), head.size(), MSG_NOSIGNAL);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!stop && std::chrono::steady_clock::now() < end) {
      ::send(c, "\0", 1, MSG_NOSIGNAL);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  opc::UaBackend ua;
  ua.TimeoutMs = 300;
  ua.ConnectTimeoutMs = 600;
  std::string error;
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ua.Connect("localhost:" + std::to_string(peer.Port), "", error));
  EXPECT_FALSE(error.empty());
  // Generous for a loaded machine; without the deadline the peer held it for its 30 s.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// Diagnostics nest; an answer nesting them deeper than any server does is refused.
TEST(UaBackend, DiagnosticsNestedTooDeepAreRefused) {
  auto put32 = [](std::string& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b += (char)(v >> (8 * i));
  };
  for (int depth : {3, 1000}) {
    SCOPED_TRACE(depth);
    std::string opn;
    put32(opn, 7);   // channel
    put32(opn, 47);  // policy URI
    opn += "http://opcfoundation.org/UA/SecurityPolicy#None";
    put32(opn, 0xFFFFFFFF), put32(opn, 0xFFFFFFFF);  // no certificate, no thumbprint
    put32(opn, 1), put32(opn, 1);                    // sequence, request
    opn += std::string("\x01\x00\xC1\x01", 4);       // OpenSecureChannelResponse (449)
    opn += std::string(8, '\0');                     // time stamp
    put32(opn, 1), put32(opn, 0);                    // handle, good result
    opn += std::string((size_t)depth, '\x40');       // diagnostics, each holding the next
    opn += '\0';
    put32(opn, 0xFFFFFFFF);                        // no string table
    opn += std::string("\0\0\0", 3);               // no additional header
    put32(opn, 0), put32(opn, 7), put32(opn, 99);  // version, channel, token
    opn += std::string(8, '\0');                   // created at
    put32(opn, 3600000);
    put32(opn, 0xFFFFFFFF);  // no nonce
    std::string msg = "OPNF";
    put32(msg, (uint32_t)opn.size() + 8);
    msg += opn;
    const std::string ack("ACKF\x1c\0\0\0\0\0\0\0\0\0\1\0\0\0\1\0\0\0\0\0\0\0\0\0", 28);
    ScriptedPeer peer([&](int c, const std::atomic<bool>&) {
      ::send(c, ack.data(), ack.size(), MSG_NOSIGNAL);
      char buf[4096];
      if (::recv(c, buf, sizeof buf, 0) > 0) ::send(c, msg.data(), msg.size(), MSG_NOSIGNAL);
    });
    opc::UaBackend ua;
    ua.TimeoutMs = 500;
    ua.ConnectTimeoutMs = 1000;
    std::string error;
    EXPECT_FALSE(ua.Connect("localhost:" + std::to_string(peer.Port), "", error));
    // A channel opens on the shallow answer (the session then finds no answer); the deep one is
    // refused as it stands.
    if (depth == 3) EXPECT_NE(error, "broken channel answer");
    else EXPECT_EQ(error, "broken channel answer");
  }
}

TEST(UaBackend, NoServerListeningIsAClearError) {
  opc::UaBackend ua;
  ua.TimeoutMs = 2000;
  int port = FreePort();
  EXPECT_TRUE(ua.ListServers("localhost:" + std::to_string(port)).empty());
  std::string error;
  EXPECT_FALSE(ua.Connect("localhost:" + std::to_string(port), "", error));
  EXPECT_NE(error.find(std::to_string(port)), std::string::npos) << error;
  EXPECT_FALSE(ua.Connect("no-such-host.invalid", "", error));
  EXPECT_NE(error.find("no-such-host.invalid"), std::string::npos) << error;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
