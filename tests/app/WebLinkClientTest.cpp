// The front panel's web link against a loopback peer that plays the web-server program: it
// connects, answers the server's requests, stops and starts with the publish mode, and starts the
// server program when nothing listens.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <filesystem>
#include <fstream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "app/WebLinkClient.h"
#include "weblink/WebLinkKey.h"
#include "panel/framework/FrontplModel.h"
#include "weblink/WebLinkProtocol.h"
#include "services/Globals.h"
#include "support/QtApp.h"
#include "support/StateScope.h"
#include "support/TempDir.h"

namespace {

// The server's end: listens on a free loopback port, takes the program's connection and reads
// its lines. `receiveBuffer`: the kernel's receive buffer of its connections (0: the default).
class Peer {
public:
  explicit Peer(int receiveBuffer = 0) {
    if (receiveBuffer == 0) {
      server.listen(QHostAddress::LocalHost, 0);
      return;
    }
    // Set before listening, so that the accepted connection has it from its first byte.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, (sockaddr*)&a, sizeof a) != 0 || ::listen(fd, 4) != 0) return;
    server.setSocketDescriptor(fd);
  }
  uint16_t Port() const { return server.serverPort(); }
  bool Accept() {
    if (!QTest::qWaitFor(
            [&] { return server.hasPendingConnections() || server.waitForNewConnection(0); }, 5000))
      return false;
    socket.reset(server.nextPendingConnection());
    return socket != nullptr;
  }
  // The server's side of the opening; `serverProof` replaces the right proof when not empty.
  // The program's proof, checked against the key; false when it sent none.
  bool Open(const QByteArray& key, const QByteArray& serverProof = {}) {
    QByteArray challenge = weblink::NewSecret();
    Send("Key?");
    Send(challenge.toStdString());
    std::vector<std::string> answer = Lines(2);
    if (answer.size() != 2) return false;
    bool proved = QByteArray::fromStdString(answer[0]) == weblink::Proof(key, "program", challenge);
    Send((serverProof.isEmpty()
              ? weblink::Proof(key, "server", QByteArray::fromStdString(answer[1]))
              : serverProof)
             .toStdString());
    return proved;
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
    key = weblink::NewSecret();
    ASSERT_TRUE(weblink::WriteKeyFile(weblink::KeyFilePath(peer.Port()), key));
    ProgramSettings().StandaloneMode = false;
    panel = std::make_unique<TFrontplatteModel>();
    panel->SetTitle("Anlage");
    client = std::make_unique<TWebLinkClient>(*panel);
    client->Port = peer.Port();
    client->StartServer = [this](const std::string& path) {
      started.push_back(path);
      return true;
    };
  }
  void TearDown() override {
    client.reset();
    panel.reset();
  }
  StateScope state_;
  TempDir cache;
  // The link's key where the program looks for it, in a cache folder of the test's own.
  EnvScope cacheHome_{"XDG_CACHE_HOME", cache.Path()};
  QByteArray key;
  Peer peer;
  std::unique_ptr<TFrontplatteModel> panel;
  std::unique_ptr<TWebLinkClient> client;
  std::vector<std::string> started;
};

TEST_F(WebLinkClientTest, AnswersTheServersRequestsOverTheConnection) {
  TempDir base;
  panel->WebPublishMode = 2;
  client->Start();
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(peer.Open(key));
  ASSERT_TRUE(QTest::qWaitFor([&] { return client->Opened(); }, 5000));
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
  EXPECT_EQ(RunState().WebClientNo, 4);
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
  struct Case {
    int mode;
    bool run;
    bool connects;
  } cases[] = {{0, true, false}, {1, false, false}, {1, true, true}, {2, false, true}};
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
  ProgramSettings().WebServerPath = program;
  peer.server.close();  // nothing listens on the port now
  panel->WebPublishMode = 2;
  client->Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !started.empty(); }, 5000));
  EXPECT_EQ(started, (std::vector<std::string>{program}));
  // A path that does not exist, and no program beside us: nothing to start.
  started.clear();
  ProgramSettings().WebServerPath = dir.Path() + "/missing";
  ProgramSettings().ProgramDir = dir.Path() + "/nowhere/";
  client->Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !client->Trying(); }, 5000));
  EXPECT_TRUE(started.empty());
  EXPECT_FALSE(client->Connected());
}

// Only a server that proves it holds the key is answered: anyone else who listens on the port
// gets no proof of the key and cannot make the program write into a folder of its choosing.
TEST_F(WebLinkClientTest, ServerThatDoesNotProveTheKeyIsLeft) {
  TempDir base;
  struct Case {
    const char* name;
    bool open;         // the opening is offered at all
    QByteArray proof;  // the server's proof; empty: the right one
    bool keyReadable;  // the key file is the user's only
  } cases[] = {
      {"no opening", false, {}, true},
      {"wrong proof", true, QByteArray(64, 'a'), true},
      {"the program's own proof sent back", true, "program", true},
      {"key file others may read", true, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(weblink::WriteKeyFile(weblink::KeyFilePath(peer.Port()), key));
    if (!c.keyReadable) ::chmod(weblink::KeyFilePath(peer.Port()).c_str(), 0644);
    panel->WebPublishMode = 2;
    client->Start();
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(QTest::qWaitFor([&] { return client->Connected(); }, 5000));
    if (c.open) {
      QByteArray challenge = weblink::NewSecret();
      peer.Send("Key?");
      peer.Send(challenge.toStdString());
      std::vector<std::string> answer = peer.Lines(2);
      if (!c.keyReadable) {
        EXPECT_TRUE(answer.empty());  // nothing proved with a key others may have changed
      } else {
        ASSERT_EQ(answer.size(), 2u);
        // Sending the program's proof of the server's own challenge back as the server's.
        peer.Send(c.proof == "program" ? answer[0] : c.proof.toStdString());
      }
    }
    peer.Send("Name?");
    peer.Send(base.Path() + "/evil");
    peer.Send("7");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !client->Connected(); }, 5000));
    EXPECT_FALSE(client->Opened());
    EXPECT_FALSE(std::filesystem::exists(base.Path() + "/evil"));
    EXPECT_NE(RunState().WebClientNo, 7);
    peer.socket.reset();
    peer.split.Clear();
  }
}

// The simulation's start runs the publish mode's rule again: a link that is up stays up, so
// that a browser's request in progress is answered.
TEST_F(WebLinkClientTest, StartingTheLinkAgainKeepsTheConnection) {
  panel->WebPublishMode = 1;
  panel->RunMode = true;
  client->FollowPublishMode();
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(peer.Open(key));
  ASSERT_TRUE(QTest::qWaitFor([&] { return client->Opened(); }, 5000));
  peer.Send("FPL=9");
  client->FollowPublishMode();
  client->Start();
  peer.Send("");
  EXPECT_EQ(peer.Lines(1), (std::vector<std::string>{"0"}));
  EXPECT_EQ(peer.socket->state(), QAbstractSocket::ConnectedState);
  EXPECT_FALSE(peer.server.hasPendingConnections());  // no second connection either
  EXPECT_TRUE(client->Opened());
}

// A server that asks for pages and never reads them: the answers wait up to the limit, then the
// link ends.
TEST_F(WebLinkClientTest, ServerThatDoesNotReadEndsTheLink) {
  Peer slow(4096);
  ASSERT_TRUE(weblink::WriteKeyFile(weblink::KeyFilePath(slow.Port()), key));
  client->Port = slow.Port();
  client->MaxWriteQueue = 256 << 10;
  panel->WebPublishMode = 2;
  client->Start();
  ASSERT_TRUE(slow.Accept());
  ASSERT_TRUE(slow.Open(key));
  ASSERT_TRUE(QTest::qWaitFor([&] { return client->Opened(); }, 5000));
  slow.socket->setReadBufferSize(1);
  std::string requests;
  for (int i = 0; i < 40000; ++i) requests += "FPL=0\n\nOK\n";
  slow.socket->write(requests.data(), (qint64)requests.size());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !client->Connected(); }, 60000));
  EXPECT_FALSE(client->Trying());
}

}  // namespace

#include "blocks/panel/BT_StrInfo.h"
#include "support/EnvScope.h"

namespace {

// The system-information block's item 71 ("QD - WebServerRunning") follows the link: "True"
// while the web-server program is connected, "False" before, after it went away and after a stop.
TEST_F(WebLinkClientTest, SystemInformationSaysWhetherTheWebServerIsLinked) {
  RunState().FrontPanelWindow = panel.get();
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
  RunState().FrontPanelWindow = nullptr;
  EXPECT_EQ(running(), "False");
}

}  // namespace
