// quandrel-webserver as a browser and the program see it: the real program run on free ports,
// a scripted program on its link port and plain HTTP requests.
#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "webserver/WebTestSupport.h"

namespace {

using webtest::FakeProgram;
using webtest::Get;
using webtest::ServerProcess;
using Lines = std::vector<std::string>;

class WebServerTest : public ::testing::Test {
protected:
  TempDir dir;
  std::string base = dir.Mkdir("base");
  std::unique_ptr<ServerProcess> server;
  std::unique_ptr<FakeProgram> program;

  void Start(std::vector<std::string> options = {}) {
    server = std::make_unique<ServerProcess>(base, options);
    ASSERT_NE(server->HttpPort(), 0) << server->Banner();
  }
  void ConnectProgram() {
    program = std::make_unique<FakeProgram>(server->LinkPort());
    ASSERT_TRUE(program->Connected());
    ASSERT_TRUE(server->WaitOutput("program connected"));
  }
  void SetUp() override {
    Start({"--answer-timeout", "2000"});
    ConnectProgram();
  }
  // What the program received as the base folder: the server's folder with a separator.
  std::string BaseLine() const { return base + "/"; }
};

TEST_F(WebServerTest, PanelPageNamesTheClientOnceThenAsksForThePage) {
  program->SetPage(1, "", {"<head>", "<BODY BGCOLOR=#ECE9D8>", "<TITLE>Tank</TITLE>"});
  webtest::HttpReply r = Get(server->HttpPort(), "/Front?ClientNo=3&FPLNo=1");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.headers["content-type"], "text/html; charset=windows-1252");
  EXPECT_EQ(r.body,
            "<html>\r\n<head>\r\n<BODY BGCOLOR=#ECE9D8>\r\n<TITLE>Tank</TITLE>\r\n</html>\r\n");
  // The acknowledgement may reach the program after the browser has its page.
  ASSERT_TRUE(program->WaitLines(6));
  EXPECT_EQ(program->Lines(), (Lines{"Name?", BaseLine(), "3", "FPL=1", "", "OK"}));

  // The same client again: no new "Name?"; another client: one.
  EXPECT_EQ(Get(server->HttpPort(), "/Front?ClientNo=3&FPLNo=1").status, 200);
  EXPECT_EQ(Get(server->HttpPort(), "/front?ClientNo=4&FPLNo=1").status, 200);
  ASSERT_TRUE(program->WaitLines(15));
  Lines all = program->Lines();
  EXPECT_EQ(Lines(all.begin() + 6, all.end()),
            (Lines{"FPL=1", "", "OK", "Name?", BaseLine(), "4", "FPL=1", "", "OK"}));
}

TEST_F(WebServerTest, RootGivesEachVisitorANewClient) {
  webtest::HttpReply a = Get(server->HttpPort(), "/");
  webtest::HttpReply b = Get(server->HttpPort(), "/");
  EXPECT_EQ(a.status, 303);
  EXPECT_EQ(a.headers["location"], "/Front?ClientNo=1&FPLNo=0");
  EXPECT_EQ(b.headers["location"], "/Front?ClientNo=2&FPLNo=0");
  EXPECT_TRUE(program->Lines().empty());
}

TEST_F(WebServerTest, ElementActionsAndForms) {
  program->SetPage(0, "MainModul.NE1", {"<form action=\"/Submit\">"});
  const std::string query = "ClientNo=2&FPLNo=0&Control=MainModul.SW1&Action=2";
  // An action on an element goes back to the panel page.
  webtest::HttpReply act = Get(server->HttpPort(), "/Details?" + query);
  EXPECT_EQ(act.status, 303);
  EXPECT_EQ(act.headers["location"], "/Front?ClientNo=2&FPLNo=0");
  // Action 1 shows the element's page, asked for by its decoded web name.
  webtest::HttpReply page =
      Get(server->HttpPort(), "/Details?ClientNo=2&FPLNo=0&Control=MainModul%2ENE1&Action=1");
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("<form action=\"/Submit\">"), std::string::npos);
  // A form: code 12 with the query as sent; back to the panel its field names.
  webtest::HttpReply form = Get(server->HttpPort(), "/Submit?Client2.FPL5.MainModul.NE1=4%2B2+x");
  EXPECT_EQ(form.status, 303);
  EXPECT_EQ(form.headers["location"], "/Front?ClientNo=2&FPLNo=5");
  ASSERT_TRUE(program->WaitLines(15));
  EXPECT_EQ(program->Lines(),
            (Lines{"Name?", BaseLine(), "2", "Action!", query, "2",                        //
                   "Action!", "ClientNo=2&FPLNo=0&Control=MainModul%2ENE1&Action=1", "1",  //
                   "FPL=0", "MainModul.NE1", "OK",                                         //
                   "Action!", "Client2.FPL5.MainModul.NE1=4%2B2+x", "12"}));
}

TEST_F(WebServerTest, UnknownPanelOrElementIs404) {
  EXPECT_EQ(Get(server->HttpPort(), "/Front?ClientNo=1&FPLNo=9").status, 404);
  webtest::HttpReply r =
      Get(server->HttpPort(), "/Details?ClientNo=1&FPLNo=0&Control=%3Cb%3EX&Action=1");
  EXPECT_EQ(r.status, 404);
  EXPECT_NE(r.body.find("&lt;b&gt;X"), std::string::npos) << r.body;  // the name escaped
  EXPECT_EQ(Get(server->HttpPort(), "/Nothing").status, 404);
  EXPECT_EQ(Get(server->HttpPort(), "/TempFiles/none.jpg").status, 404);
}

TEST_F(WebServerTest, BadRequestsNeverReachTheProgram) {
  struct Case {
    const char* target;
    int status;
  } cases[] = {
      {"/Front?FPLNo=0", 400},
      {"/Front?ClientNo=1", 400},
      {"/Front?ClientNo=x&FPLNo=0", 400},
      {"/Front?ClientNo=1&FPLNo=-1", 400},
      {"/Front?ClientNo=1&FPLNo=%zz", 400},
      {"/Details?ClientNo=1&FPLNo=0&Control=MainModul.SW1", 400},
      {"/Details?ClientNo=1&FPLNo=0&Control=MainModul.SW1&Action=256", 400},
      {"/Details?ClientNo=1&FPLNo=0&Control=&Action=1", 400},
      {"/Details?ClientNo=1&FPLNo=0&Control=A%0D%0AShutDown!&Action=1", 400},
      {"/Submit", 400},
      {"/Submit?MainModul.NE1=4", 400},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Get(server->HttpPort(), c.target).status, c.status) << c.target;
  EXPECT_EQ(Get(server->HttpPort(), "/Front?ClientNo=1&FPLNo=0", "POST").status, 405);
  EXPECT_EQ(
      Get(server->HttpPort(), "/Details?ClientNo=1&FPLNo=0&Control=MainModul.SW1&Action=2", "HEAD")
          .status,
      405);
  EXPECT_EQ(webtest::SendRaw(server->HttpPort(), "GARBAGE\r\n\r\n").status, 400);
  EXPECT_EQ(webtest::SendRaw(server->HttpPort(), "GET / HTTP/1.1\r\n\r\n").status, 400);
  EXPECT_EQ(webtest::SendRaw(server->HttpPort(), "GET / HTTP/3.0\r\nHost: x\r\n\r\n").status, 505);
  // Still serving, and the program has heard nothing of it.
  EXPECT_EQ(Get(server->HttpPort(), "/").status, 303);
  EXPECT_TRUE(program->Lines().empty());
}

TEST_F(WebServerTest, SnapshotsAreServedWhateverTheirCase) {
  std::string jpeg = "\xff\xd8\xff\xe0 picture";
  dir.Touch("base/TempFiles/MainModul.Tank 1 Level.JPG", jpeg);
  dir.Touch("base/secret.txt", "no");
  webtest::HttpReply r = Get(server->HttpPort(), "/TempFiles/MainModul.Tank%201%20Level.jpg");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.headers["content-type"], "image/jpeg");
  EXPECT_EQ(r.body, jpeg);
  EXPECT_EQ(Get(server->HttpPort(), "/TempFiles\\mainmodul.tank%201%20level.jpg").status, 200);
  EXPECT_EQ(Get(server->HttpPort(), "/TempFiles/..%2Fsecret.txt").status, 404);
  EXPECT_EQ(Get(server->HttpPort(), "/TempFiles/..%5Csecret.txt").status, 404);
  EXPECT_EQ(Get(server->HttpPort(), "/TempFiles/../secret.txt").status, 404);
  EXPECT_EQ(Get(server->HttpPort(), "/TempFiles/").status, 404);
  EXPECT_EQ(Get(server->HttpPort(), "/TempFiles/MainModul.Tank%201%20Level.jpg", "HEAD").body, "");
}

TEST_F(WebServerTest, ProgramThatBreaksTheProtocolIsDropped) {
  struct Case {
    const char* answer;
    int status;
  } cases[] = {
      {"many\r\n", 502},                // no count
      {"2\r\nonly one line\r\n", 504},  // too few lines, then silence
      {"", 504},                        // no answer at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    program->Answer = [&](int, const std::string&) { return std::string(c.answer); };
    EXPECT_EQ(Get(server->HttpPort(), "/Front?ClientNo=1&FPLNo=0").status, c.status);
    // The link is closed, so that nothing late is taken for the next answer; the program
    // connects again and is served.
    EXPECT_TRUE(program->WaitClosed());
    ASSERT_TRUE(server->WaitOutput("program disconnected"));
    ConnectProgram();
  }
  program->SetPage(0, "", {"<p>"});
  EXPECT_EQ(Get(server->HttpPort(), "/Front?ClientNo=1&FPLNo=0").status, 200);
}

TEST_F(WebServerTest, NoProgramIs503) {
  program.reset();
  ASSERT_TRUE(server->WaitOutput("program disconnected"));
  EXPECT_EQ(Get(server->HttpPort(), "/Front?ClientNo=1&FPLNo=0").status, 503);
}

TEST_F(WebServerTest, StoppingTheServerShutsTheLinkDown) {
  EXPECT_EQ(server->Stop(), 0);
  ASSERT_TRUE(program->WaitLines(1));
  EXPECT_EQ(program->Lines(), (Lines{"ShutDown!"}));
  EXPECT_TRUE(program->WaitClosed());
}

TEST(WebServerOptions, HelpAndBadValues) {
  TempDir dir;
  {
    webtest::Child help({QD_WEBSERVER_PATH, "--help"});
    std::string text = help.ReadAll();
    EXPECT_EQ(help.Stop(), 0);
    for (const char* o : {"--port", "--address", "--link-port", "--base-dir", "--answer-timeout"})
      EXPECT_NE(text.find(o), std::string::npos) << o;
  }
  for (std::vector<std::string> bad : {std::vector<std::string>{"--port", "70000"},
                                       {"--address", "nowhere"},
                                       {"--answer-timeout", "0"},
                                       {"stray"}}) {
    std::vector<std::string> args{QD_WEBSERVER_PATH, "--base-dir", dir.Path()};
    args.insert(args.end(), bad.begin(), bad.end());
    webtest::Child c(args);
    EXPECT_EQ(c.ReadLine(), "");  // it never listens
    EXPECT_EQ(c.Stop(), 2) << bad[0];
  }
}

TEST(WebServerOptions, TakenPortIsReported) {
  TempDir dir;
  ServerProcess first(dir.Path());
  ASSERT_NE(first.LinkPort(), 0);
  webtest::Child second({QD_WEBSERVER_PATH, "--port", "0", "--link-port",
                         std::to_string(first.LinkPort()), "--base-dir", dir.Path()});
  EXPECT_EQ(second.ReadLine(), "");
  EXPECT_EQ(second.Stop(), 1);
}

}  // namespace
