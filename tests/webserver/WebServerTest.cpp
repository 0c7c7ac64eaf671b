// quandrel-webserver as a browser and the program see it: the real program run on free ports,
// a scripted program on its link port and plain HTTP requests.
#include <gtest/gtest.h>

#include <algorithm>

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
    program = std::make_unique<FakeProgram>(server->LinkPort(), server->KeyFile());
    ASSERT_TRUE(program->Connected());
    ASSERT_TRUE(server->WaitOutput("program connected"));
    ASSERT_TRUE(program->WaitOpened());
  }
  // The token of the page of panel 0 for `client` (the program is given a page when it has
  // none).
  std::string Token(int client = 2) {
    program->SetPage(0, "", {"<p>"});
    webtest::HttpReply r =
        Get(server->HttpPort(), "/Front?ClientNo=" + std::to_string(client) + "&FPLNo=0");
    EXPECT_EQ(r.status, 200);
    // The acknowledgement may reach the program after the browser has its page.
    EXPECT_TRUE(loopback::WaitFor([&] {
      Lines l = program->Lines();
      return !l.empty() && l.back() == "OK";
    }));
    return webtest::PageToken(r.body);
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
  // The page's own lines, after the script that sends its actions with the page's token.
  std::string token = webtest::PageToken(r.body);
  EXPECT_EQ(token.size(), 32u) << r.body;
  EXPECT_NE(r.body.find("<html>\r\n<script>"), std::string::npos) << r.body;
  EXPECT_NE(
      r.body.find(
          "</script>\r\n<head>\r\n<BODY BGCOLOR=#ECE9D8>\r\n<TITLE>Tank</TITLE>\r\n</html>\r\n"),
      std::string::npos)
      << r.body;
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

// The program's lines link pictures with backslashes; the page served links them with slashes.
TEST_F(WebServerTest, PicturesAndHelpAreLinkedWithSlashes) {
  program->SetPage(0, "",
                   {"<A HREF=\"/Details?ClientNo=1&FPLNo=0&Control=S1&Action=2\"><IMG BORDER=\"0\" "
                    "SRC=\"\\TempFiles\\MainModul.S1.jpg\" Alt=\"Switch\"></A> ",
                    "<img src=\"\\TempFiles\\SCP1.jpg\" border=\"0\" usemap=\"#SCP1\">",
                    "<a href=\"\\TempFiles\\HELP.HTM\">Help</a>"});
  webtest::HttpReply r = Get(server->HttpPort(), "/Front?ClientNo=1&FPLNo=0");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body.find("\\TempFiles"), std::string::npos) << r.body;
  for (const char* link : {"SRC=\"/TempFiles/MainModul.S1.jpg\"", "src=\"/TempFiles/SCP1.jpg\"",
                           "href=\"/TempFiles/HELP.HTM\""})
    EXPECT_NE(r.body.find(link), std::string::npos) << link << "\n" << r.body;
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
  std::string token = Token();
  program->SetPage(0, "MainModul.NE1", {"<form action=\"/Submit\">"});
  const std::string query = "ClientNo=2&FPLNo=0&Control=MainModul.SW1&Action=2";
  // An action on an element goes back to the panel page.
  webtest::HttpReply act =
      webtest::Post(server->HttpPort(), "/Details?" + query, "PageToken=" + token);
  EXPECT_EQ(act.status, 303);
  EXPECT_EQ(act.headers["location"], "/Front?ClientNo=2&FPLNo=0");
  // Action 1 shows the element's page, asked for by its decoded web name; it changes nothing,
  // so the page that reloads itself may ask for it by GET.
  webtest::HttpReply page =
      Get(server->HttpPort(), "/Details?ClientNo=2&FPLNo=0&Control=MainModul%2ENE1&Action=1");
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("<form action=\"/Submit\">"), std::string::npos);
  // A form: code 12 with its fields as sent, the token taken out; back to the panel its field
  // names.
  webtest::HttpReply form = webtest::Post(server->HttpPort(), "/Submit",
                                          "Client2.FPL5.MainModul.NE1=4%2B2+x&PageToken=" + token);
  EXPECT_EQ(form.status, 303);
  EXPECT_EQ(form.headers["location"], "/Front?ClientNo=2&FPLNo=5");
  ASSERT_TRUE(program->WaitLines(18));
  EXPECT_EQ(program->Lines(),
            (Lines{"Name?", BaseLine(), "2", "FPL=0", "", "OK",                            //
                   "Action!", query, "2",                                                  //
                   "Action!", "ClientNo=2&FPLNo=0&Control=MainModul%2ENE1&Action=1", "1",  //
                   "FPL=0", "MainModul.NE1", "OK",                                         //
                   "Action!", "Client2.FPL5.MainModul.NE1=4%2B2+x", "12"}));
}

// What a page of another site can make a browser send: the issue's own attack and its kin. Only
// a request that names this server, comes from its own pages and, for an action, by POST with a
// page's token, reaches the program.
TEST_F(WebServerTest, RequestsOfOtherSitesNeverReachTheProgram) {
  const uint16_t port = server->HttpPort();
  const std::string self = "127.0.0.1:" + std::to_string(port);
  const std::string act = "/Details?ClientNo=1&FPLNo=0&Control=MainModul.SW1&Action=2";
  struct Case {
    const char* name;
    std::string request;
    int status;
  } cases[] = {
      {"the attack",
       "GET " + act +
           " HTTP/1.1\r\nHost: evil.example\r\nOrigin: http://evil.example\r\n"
           "Sec-Fetch-Site: cross-site\r\n\r\n",
       421},
      {"rebound name",
       "GET /Front?ClientNo=1&FPLNo=0 HTTP/1.1\r\nHost: rebind.evil.example:" +
           std::to_string(port) + "\r\n\r\n",
       421},
      {"another port", "GET / HTTP/1.1\r\nHost: 127.0.0.1:1\r\n\r\n", 421},
      {"no port", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 421},
      {"no host", "GET / HTTP/1.0\r\n\r\n", 421},
      {"cross-site origin",
       "GET / HTTP/1.1\r\nHost: " + self + "\r\nOrigin: http://evil.example\r\n\r\n", 403},
      {"null origin", "GET / HTTP/1.1\r\nHost: " + self + "\r\nOrigin: null\r\n\r\n", 403},
      {"cross-site fetch",
       "GET / HTTP/1.1\r\nHost: " + self + "\r\nSec-Fetch-Site: cross-site\r\n\r\n", 403},
      {"same-site fetch",
       "GET / HTTP/1.1\r\nHost: " + self + "\r\nSec-Fetch-Site: same-site\r\n\r\n", 403},
      {"an action by GET", "GET " + act + " HTTP/1.1\r\nHost: " + self + "\r\n\r\n", 405},
      {"a form by GET",
       "GET /Submit?Client1.FPL0.MainModul.NE1=4 HTTP/1.1\r\nHost: " + self + "\r\n\r\n", 405},
      {"an action without token",
       "POST " + act + " HTTP/1.1\r\nHost: " + self + "\r\nContent-Length: 0\r\n\r\n", 403},
      {"an action with a made-up token",
       "POST " + act + " HTTP/1.1\r\nHost: " + self +
           "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 42\r\n\r\n"
           "PageToken=0123456789abcdef0123456789abcdef",
       403},
      {"a form posted from another site",
       "POST /Submit HTTP/1.1\r\nHost: " + self +
           "\r\nOrigin: http://evil.example\r\nContent-Type: application/x-www-form-urlencoded\r\n"
           "Content-Length: 30\r\n\r\nClient1.FPL0.MainModul.NE1=4&x",
       403},
  };
  for (const Case& c : cases)
    EXPECT_EQ(webtest::SendRaw(port, c.request).status, c.status) << c.name;
  EXPECT_TRUE(program->Lines().empty());

  // This computer's own names for it, and the browser's own navigations, are answered.
  for (const std::string& host :
       {self, "localhost:" + std::to_string(port), "LOCALHOST:" + std::to_string(port)})
    EXPECT_EQ(webtest::SendRaw(port, "GET / HTTP/1.1\r\nHost: " + host + "\r\n\r\n").status, 303)
        << host;
  for (const char* site : {"same-origin", "none"})
    EXPECT_EQ(webtest::SendRaw(port, "GET / HTTP/1.1\r\nHost: " + self + "\r\nSec-Fetch-Site: " +
                                         site + "\r\nOrigin: http://" + self + "\r\n\r\n")
                  .status,
              303)
        << site;
  // The token of a page that was served: the action goes through, once.
  std::string token = Token(1);
  ASSERT_FALSE(token.empty());
  EXPECT_EQ(webtest::Post(port, act, "PageToken=" + token).status, 303);
  ASSERT_TRUE(program->WaitLines(9));
  Lines all = program->Lines();
  EXPECT_EQ(std::count(all.begin(), all.end(), "Action!"), 1);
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
  std::string token = Token(1);
  Lines before = program->Lines();
  struct Case {
    const char* target;
    const char* body;  // posted with the token when not null
    int status;
  } cases[] = {
      {"/Front?FPLNo=0", nullptr, 400},
      {"/Front?ClientNo=1", nullptr, 400},
      {"/Front?ClientNo=x&FPLNo=0", nullptr, 400},
      {"/Front?ClientNo=1&FPLNo=-1", nullptr, 400},
      {"/Front?ClientNo=1&FPLNo=%zz", nullptr, 400},
      {"/Details?ClientNo=1&FPLNo=0&Control=MainModul.SW1", "", 400},
      {"/Details?ClientNo=1&FPLNo=0&Control=MainModul.SW1&Action=256", "", 400},
      {"/Details?ClientNo=1&FPLNo=0&Control=&Action=1", nullptr, 400},
      {"/Details?ClientNo=1&FPLNo=0&Control=A%0D%0AShutDown!&Action=1", nullptr, 400},
      {"/Submit", "", 400},
      {"/Submit", "MainModul.NE1=4&", 400},
      {"/Submit", "Client1.FPL0.MainModul.NE1=%zz&", 400},
  };
  for (const Case& c : cases) {
    webtest::HttpReply r = c.body ? webtest::Post(server->HttpPort(), c.target,
                                                  std::string(c.body) + "PageToken=" + token)
                                  : Get(server->HttpPort(), c.target);
    EXPECT_EQ(r.status, c.status) << c.target << " " << (c.body ? c.body : "");
  }
  EXPECT_EQ(webtest::Post(server->HttpPort(), "/Front?ClientNo=1&FPLNo=0", "").status, 405);
  EXPECT_EQ(Get(server->HttpPort(), "/Front?ClientNo=1&FPLNo=0", "PUT").status, 405);
  EXPECT_EQ(
      Get(server->HttpPort(), "/Details?ClientNo=1&FPLNo=0&Control=MainModul.SW1&Action=2", "HEAD")
          .status,
      405);
  const std::string host = webtest::HostHeader(server->HttpPort());
  EXPECT_EQ(webtest::SendRaw(server->HttpPort(), "GARBAGE\r\n\r\n").status, 400);
  EXPECT_EQ(webtest::SendRaw(server->HttpPort(), "GET / HTTP/1.1\r\n\r\n").status, 400);
  EXPECT_EQ(webtest::SendRaw(server->HttpPort(), "GET / HTTP/3.0\r\nHost: x\r\n\r\n").status, 505);
  // Bodies: a length given once, within the limit, URL-encoded.
  EXPECT_EQ(
      webtest::SendRaw(server->HttpPort(), "POST /Submit HTTP/1.1\r\n" + host +
                                               "Content-Length: 1\r\nContent-Length: 1\r\n\r\nx")
          .status,
      400);
  EXPECT_EQ(webtest::SendRaw(server->HttpPort(), "POST /Submit HTTP/1.1\r\n" + host +
                                                     "Content-Length: 99999999\r\n\r\n")
                .status,
            413);
  EXPECT_EQ(webtest::SendRaw(server->HttpPort(), "POST /Submit HTTP/1.1\r\n" + host +
                                                     "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n")
                .status,
            501);
  EXPECT_EQ(webtest::SendRaw(server->HttpPort(),
                             "POST /Submit HTTP/1.1\r\n" + host +
                                 "Content-Type: text/plain\r\nContent-Length: 5\r\n\r\nx=1&y")
                .status,
            415);
  // Still serving, and the program has heard nothing of it.
  EXPECT_EQ(Get(server->HttpPort(), "/").status, 303);
  EXPECT_EQ(program->Lines(), before);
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
    for (const char* o : {"--port", "--address", "--link-port", "--base-dir", "--answer-timeout",
                          "--write-timeout"})
      EXPECT_NE(text.find(o), std::string::npos) << o;
  }
  for (std::vector<std::string> bad : {std::vector<std::string>{"--port", "70000"},
                                       {"--address", "nowhere"},
                                       {"--answer-timeout", "0"},
                                       {"--write-timeout", "x"},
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
