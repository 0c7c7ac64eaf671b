// The front panel's web link against a loopback peer that plays the web-server program: it
// connects, answers the server's requests, stops and starts with the publish mode, and starts the
// server program when nothing listens.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "app/WebLinkClient.h"
#include "panel/framework/FrontplModel.h"
#include "panel/framework/WebLinkProtocol.h"
#include "services/Globals.h"
#include "support/QtApp.h"
#include "support/TempDir.h"

namespace {

// The server's end: listens on a free loopback port, takes the program's connection and reads
// its lines.
class Peer {
public:
  Peer() { server.listen(QHostAddress::LocalHost, 0); }
  uint16_t Port() const { return server.serverPort(); }
  bool Accept() {
    if (!QTest::qWaitFor([&] { return server.hasPendingConnections() || server.waitForNewConnection(0); }, 5000))
      return false;
    socket.reset(server.nextPendingConnection());
    return socket != nullptr;
  }
  void Send(const std::string& line) {
    socket->write((line + "\n").c_str());
    socket->flush();
  }
  // The next `n` lines the program sends.
  std::vector<std::string> Lines(size_t n) {
    std::vector<std::string> out;
    (void)QTest::qWaitFor(
        [&] {
          if (socket->bytesAvailable()) {
            QByteArray b = socket->readAll();
            split.Feed(std::string_view(b.constData(), (size_t)b.size()));
          }
          while (split.HasLine() && out.size() < n) out.push_back(split.TakeLine());
          return out.size() >= n;
        },
        5000);
    return out;
  }
  QTcpServer server;
  std::unique_ptr<QTcpSocket> socket;
  weblink::TLineSplitter split;
};

class WebLinkClientTest : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    StandaloneMode = false;
    panel = std::make_unique<TFrontplatteModel>();
    panel->SetTitle("Anlage");
    client = std::make_unique<TWebLinkClient>(*panel);
    client->Port = peer.Port();
    client->StartServer = [this](const std::string& path) {
      started.push_back(path);
      return true;
    };
    path = WebServerPath;
    programDir = ProgramDir;
  }
  void TearDown() override {
    client.reset();
    panel.reset();
    WebServerPath = path;
    ProgramDir = programDir;
    WebClientNo = 0;
    WebBaseDir.clear();
  }
  Peer peer;
  std::unique_ptr<TFrontplatteModel> panel;
  std::unique_ptr<TWebLinkClient> client;
  std::vector<std::string> started;
  std::string path, programDir;
};

TEST_F(WebLinkClientTest, AnswersTheServersRequestsOverTheConnection) {
  TempDir base;
  panel->WebPublishMode = 2;
  client->Start();
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(QTest::qWaitFor([&] { return client->Connected(); }, 5000));
  peer.Send("Name?");
  peer.Send(base.Path());
  EXPECT_EQ(peer.Lines(2), (std::vector<std::string>{"Anlage", "0"}));
  peer.Send("4");
  peer.Send("FPL=0");
  peer.Send("");
  std::vector<std::string> count = peer.Lines(1);
  ASSERT_EQ(count.size(), 1u);
  std::optional<int> n = weblink::ParseDecimal(count[0]);
  ASSERT_TRUE(n && *n > 10);
  std::vector<std::string> page = peer.Lines((size_t)*n);
  ASSERT_EQ(page.size(), (size_t)*n);
  EXPECT_EQ(page.front(), "<head>");
  EXPECT_EQ(WebClientNo, 4);
  // Unknown page: no lines; then a shut-down request closes the connection.
  peer.Send("OK");
  peer.Send("FPL=5");
  peer.Send("");
  EXPECT_EQ(peer.Lines(1), (std::vector<std::string>{"0"}));
  peer.Send("OK");
  peer.Send("ShutDown!");
  EXPECT_TRUE(QTest::qWaitFor([&] { return !client->Connected(); }, 5000));
  EXPECT_TRUE(started.empty());
}

TEST_F(WebLinkClientTest, PublishModesStartAndStopTheLink) {
  struct Case { int mode; bool run; bool connects; } cases[] = {
      {0, true, false}, {1, false, false}, {1, true, true}, {2, false, true}};
  for (const Case& c : cases) {
    panel->WebPublishMode = c.mode;
    panel->RunMode = c.run;
    client->FollowPublishMode();
    if (c.connects) {
      ASSERT_TRUE(peer.Accept()) << c.mode;
      EXPECT_TRUE(QTest::qWaitFor([&] { return client->Connected(); }, 5000)) << c.mode;
    } else {
      EXPECT_FALSE(client->Trying()) << c.mode;  // no attempt at all
      EXPECT_FALSE(client->Connected()) << c.mode;
      EXPECT_FALSE(peer.server.hasPendingConnections()) << c.mode;
    }
    client->Stop();
    EXPECT_FALSE(client->Connected());
  }
  // The ten-second check starts a link that is down only when the mode asks for it.
  panel->WebPublishMode = 1;
  client->Check(false);
  EXPECT_FALSE(client->Trying());
  EXPECT_FALSE(client->Connected());
  client->Check(true);
  ASSERT_TRUE(peer.Accept());
  EXPECT_TRUE(QTest::qWaitFor([&] { return client->Connected(); }, 5000));
}

TEST_F(WebLinkClientTest, NothingListeningStartsTheServerProgramOnce) {
  TempDir dir;
  std::string program = dir.Path() + "/quandrel-webserver";
  std::ofstream(program) << "#!/bin/sh\n";
  WebServerPath = program;
  peer.server.close();  // nothing listens on the port now
  panel->WebPublishMode = 2;
  client->Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !started.empty(); }, 5000));
  EXPECT_EQ(started, (std::vector<std::string>{program}));
  // A path that does not exist, and no program beside us: nothing to start.
  started.clear();
  WebServerPath = dir.Path() + "/missing";
  ProgramDir = dir.Path() + "/nowhere/";
  client->Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !client->Trying(); }, 5000));
  EXPECT_TRUE(started.empty());
  EXPECT_FALSE(client->Connected());
}

}  // namespace

#include "blocks/panel/BT_StrInfo.h"

namespace {

// The system-information block's item 71 ("QD - WebServerRunning") follows the link: "True"
// while the web-server program is connected, "False" before, after it went away and after a stop.
TEST_F(WebLinkClientTest, SystemInformationSaysWhetherTheWebServerIsLinked) {
  TFrontplatteModel* savedWindow = FrontPanelWindow;
  FrontPanelWindow = panel.get();
  auto running = [] { return TBTStrInfo::ItemText(71); };
  EXPECT_EQ(running(), "False");
  panel->WebPublishMode = 2;
  client->Start();
  ASSERT_TRUE(peer.Accept());
  EXPECT_TRUE(QTest::qWaitFor([&] { return running() == "True"; }, 5000));
  // The server program ends: its side of the connection closes.
  peer.socket->close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return running() == "False"; }, 5000));
  client->Start();
  ASSERT_TRUE(peer.Accept());
  EXPECT_TRUE(QTest::qWaitFor([&] { return running() == "True"; }, 5000));
  client->Stop();
  EXPECT_EQ(running(), "False");
  FrontPanelWindow = nullptr;
  EXPECT_EQ(running(), "False");
  FrontPanelWindow = savedWindow;
}

}  // namespace
