// The web link's whole road, as a user takes it: the program runs a project whose front panel
// is published, quandrel-webserver serves it, and headless Chromium loads the panel, clicks the
// switch and sends a number through the numeric input's form. The circuit lights the LEDs wired
// to them, and the refreshed page's snapshots show it.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/HeadlessProject.h"
#include "blocks/panel/BT_LED.h"
#include "blocks/panel/BT_PanelInputs.h"
#include "blocks/panel/BT_Schalter.h"
#include "panel/framework/Design.h"
#include "panel/framework/FrontplModel.h"
#include "weblink/WebLinkProtocol.h"
#include "support/BoardRig.h"
#include "support/TempDir.h"
#include "webserver/WebDriver.h"
#include "webserver/WebTestSupport.h"

namespace {

template <class T>
T& WithElement(HeadlessProject& p, T* block, int x, int y) {
  PlaceBlock(p.Board, block, x, y);
  TFP_Element& e = p.Panel.RootDesign->CreateElement(block->ElementClassName);
  e.ElementName = block->DesignatorPrefix + std::to_string(block->Number);
  e.Design = p.Panel.RootDesign.get();
  e.SetLeft(x / 4);
  e.SetTop(y / 4);
  block->SetElement(&e);
  e.Block = block;
  return *block;
}

void Wire(TPlatine& board, TBauteilPin& from, TBauteilPin& to) {
  WireTips(board, from, to);
  from.Connected = 1;
  to.Connected = 1;
}

using BrowserRoad = webtest::BrowserFixture;

// How far the snapshot the page shows for the element whose picture file ends in `name` is from
// grey: the mean over its pixels of the largest minus the smallest of red, green and blue. A
// dark LED is grey, a lit one its colour. -1 when the page has no such picture.
double Colourfulness(webtest::Browser& b, const std::string& name) {
  QJsonValue v = b.Script(
      "const img = [...document.images].find(i => decodeURIComponent(i.src).endsWith('" + name +
      "'));"
      "if (!img || !img.complete || !img.naturalWidth) return -1;"
      "const c = document.createElement('canvas'); c.width = img.naturalWidth; c.height = "
      "img.naturalHeight;"
      "const g = c.getContext('2d'); g.drawImage(img, 0, 0);"
      "const d = g.getImageData(0, 0, c.width, c.height).data; let s = 0;"
      "for (let i = 0; i < d.length; i += 4)"
      "  s += Math.max(d[i], d[i + 1], d[i + 2]) - Math.min(d[i], d[i + 1], d[i + 2]);"
      "return s / (d.length / 4);");
  return v.toDouble(-1);
}

TEST_F(BrowserRoad, ASwitchClickedAndANumberSentInTheBrowserLightTheirLeds) {
  TempDir dir;
  std::string project = dir.File("road.prj");
  {
    HeadlessProject p;
    auto& sw = WithElement(p, new TBTSchalter, 200, 200);
    auto& led1 = WithElement(p, new TBTLed, 1000, 200);
    auto& num = WithElement(p, new TBTNumEingabe, 200, 800);
    auto& led2 = WithElement(p, new TBTLed, 1000, 800);
    Wire(p.Board, sw.Outputs[0], led1.Inputs[0]);
    Wire(p.Board, num.Outputs[0], led2.Inputs[0]);
    p.Panel.WebPublishMode = 1;  // published while the simulation runs
    // No periodic refresh: a page reloading itself between two steps of the test would lose
    // the element the test is about to click. After an action the page refreshes in 5 s.
    ProgramSettings().WebRefreshSeconds = 0;
    ASSERT_TRUE(p.Save(project)) << p.Error;
  }
  // The program writes its settings beside itself: a folder of its own.
  std::string programDir = dir.Mkdir("program");
  std::filesystem::copy_file(QD_PROGRAM_PATH, programDir + "/quandrel40");
  dir.Touch("program/SPRACHE.INI", "[Sprache]\r\nSprache=1\r\n");

  // The server on free ports; the program is told its link port, and finds the link's key in
  // the cache folder they share.
  std::string base = dir.Mkdir("base");
  std::string cache = dir.Mkdir("cache");
  webtest::ServerProcess server(base, {}, cache);
  ASSERT_NE(server.HttpPort(), 0) << server.Banner();
  webtest::Child program({programDir + "/quandrel40", project, "/RUN"},
                         {"QT_QPA_PLATFORM=offscreen", "XDG_CACHE_HOME=" + cache,
                          "QUANDREL_WEBLINK_PORT=" + std::to_string(server.LinkPort())},
                         true);
  ASSERT_TRUE(server.WaitOutput("program connected", 60));

  webtest::Browser browser(chromium_, driver_, dir.Mkdir("profile"));
  ASSERT_TRUE(browser.Ok()) << browser.Error();
  std::string root = "http://127.0.0.1:" + std::to_string(server.HttpPort());
  std::string panel = root + "/Front?ClientNo=1&FPLNo=0";
  browser.Open(root + "/");
  ASSERT_EQ(browser.Url(), panel);
  double dark1 = Colourfulness(browser, "LED1.jpg"), dark2 = Colourfulness(browser, "LED2.jpg");
  ASSERT_GE(dark1, 0) << browser.Source();
  ASSERT_GE(dark2, 0) << browser.Source();

  // The page that follows an action refreshes itself after 5 s; until then it may show the
  // snapshot of before the step that took the action.
  auto lit = [&](const std::string& led, double dark) {
    return loopback::WaitFor([&] { return Colourfulness(browser, led) > dark + 40; }, 30.0);
  };

  std::string switchLink = browser.Find("a[href*='Action=2']");  // the switch's picture
  ASSERT_FALSE(switchLink.empty()) << browser.Source();
  browser.Click(switchLink);
  EXPECT_EQ(browser.Url(), panel);
  EXPECT_TRUE(lit("LED1.jpg", dark1));
  EXPECT_LT(Colourfulness(browser, "LED2.jpg"), dark2 + 40);  // not wired to the switch

  // The numeric input's picture leads to its own page with the form.
  browser.Script("document.querySelector('area').click()");
  ASSERT_TRUE(
      loopback::WaitFor([&] { return browser.Url().find("/Details?") != std::string::npos; }));
  std::string field = browser.Find("input[type=text]");
  ASSERT_FALSE(field.empty()) << browser.Source();
  browser.Clear(field);
  browser.Type(field, "42");
  browser.Click(browser.Find("input[type=submit]"));
  ASSERT_TRUE(loopback::WaitFor([&] { return browser.Url() == panel; }));
  EXPECT_TRUE(lit("LED2.jpg", dark2));
}

}  // namespace
