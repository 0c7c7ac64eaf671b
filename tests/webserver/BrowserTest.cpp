// A real browser on the web server: headless Chromium follows the server's redirects, the
// pages' image links (backslashes and all), image-map areas and forms, and the program end of
// the link hears each as the line requests it must get.
#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "webserver/WebDriver.h"
#include "webserver/WebTestSupport.h"

namespace {

using Lines = std::vector<std::string>;

using BrowserTest = webtest::BrowserFixture;

TEST_F(BrowserTest, LinksAreasAndFormsReachTheProgram) {
  TempDir dir;
  webtest::ServerProcess server(dir.Mkdir("base"));
  ASSERT_NE(server.HttpPort(), 0) << server.Banner();
  webtest::FakeProgram program(server.LinkPort(), server.KeyFile());
  ASSERT_TRUE(server.WaitOutput("program connected"));
  ASSERT_TRUE(program.WaitOpened());
  program.SetPage(
      0, "",
      {"<head>", "</head><body>",
       "<A HREF=\"/Details?ClientNo=1&FPLNo=0&Control=MainModul.S1&Action=2\"><IMG BORDER=\"0\" "
       "SRC=\"\\TempFiles\\MainModul.S1.jpg\" Alt=\"Switch\"></A> ",
       "<img src=\"\\TempFiles\\MainModul.NE1.jpg\" border=\"0\" alt=\"Input\" usemap=\"#NE1\">",
       "<map name=\"NE1\"><area shape=\"rect\" coords=\"0,0,40,20\" "
       "HREF=\"/Details?ClientNo=1&FPLNo=0&Control=MainModul.NE1&Action=1\"alt=\"Input\" "
       "title=\"Input\"></map>"});
  program.SetPage(
      0, "MainModul.NE1",
      {"<form action=\"/Submit\">",
       "<input name=\"Client1.FPL0.MainModul.NE1\" type=\"text\" size=\"30\" Value=\"0\">",
       "<input type=\"submit\" value=\"Send\">", "</form>"});
  dir.Touch("base/TempFiles/MainModul.S1.JPG", "picture");

  webtest::Browser browser(chromium_, driver_, dir.Mkdir("profile"));
  ASSERT_TRUE(browser.Ok()) << browser.Error();
  std::string root = "http://127.0.0.1:" + std::to_string(server.HttpPort());
  browser.Open(root + "/");
  EXPECT_EQ(browser.Url(), root + "/Front?ClientNo=1&FPLNo=0");
  // The picture's backslashed address reached the snapshot file.
  EXPECT_EQ(browser.Script("return fetch(document.images[0].src).then(r => r.status)").toInt(),
            200);

  // The switch's picture is a link: a click sends its action and comes back to the panel.
  std::string link = browser.Find("a[href*='Action=2']");
  ASSERT_FALSE(link.empty()) << browser.Source();
  browser.Click(link);
  EXPECT_EQ(browser.Url(), root + "/Front?ClientNo=1&FPLNo=0");

  // The input's map area leads to its page with the form; the typed value goes back as code 12.
  browser.Script("document.querySelector('area').click()");
  ASSERT_TRUE(
      loopback::WaitFor([&] { return browser.Url().find("Action=1") != std::string::npos; }));
  std::string field = browser.Find("input[type=text]");
  ASSERT_FALSE(field.empty()) << browser.Source();
  browser.Clear(field);
  browser.Type(field, "4+2 x");
  browser.Click(browser.Find("input[type=submit]"));
  ASSERT_TRUE(
      loopback::WaitFor([&] { return browser.Url() == root + "/Front?ClientNo=1&FPLNo=0"; }));

  // Every request the browser made, as the program heard it (panel pages in between).
  Lines actions;
  Lines all = program.Lines();
  for (size_t i = 0; i + 2 < all.size(); ++i)
    if (all[i] == "Action!") actions.insert(actions.end(), {all[i + 1], all[i + 2]});
  EXPECT_EQ(actions, (Lines{"ClientNo=1&FPLNo=0&Control=MainModul.S1&Action=2", "2",
                            "ClientNo=1&FPLNo=0&Control=MainModul.NE1&Action=1", "1",
                            "Client1.FPL0.MainModul.NE1=4%2B2+x", "12"}));
}

}  // namespace
