// The browser element and its block on Qt WebEngine, with pages from files: the element makes
// its browser when it gets its view and shows its home page; the block navigates from its
// "$URL" input through a request the event loop runs, reports the page and goes back. Where
// WebEngine cannot load pages (no renderer on this machine) the test says so and is skipped.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUrl>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>

#include "blocks/panel/BT_MediaPlayer.h"
#include "blocks/panel/PanelBoard.h"
#include "panel/controls/FP_WebBrowser.h"
#include "services/RecordFields.h"
#include "panel/controls/ui/ControlViews.h"
#include "panel/controls/ui/MediaViews.h"
#include "support/QtApp.h"
#include "support/TempDir.h"
#include "support/BoardRig.h"

namespace {

// Lets the event loop run (and `each` after every turn) until `done` holds; false after 30 s.
bool RunUntil(const std::function<bool()>& done, const std::function<void()>& each = {}) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > 30000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (each) each();
  }
  return true;
}

std::string Page(const TempDir& dir, const std::string& name, const std::string& title) {
  std::string path = dir.File(name);
  std::ofstream(path) << "<html><head><title>" << title << "</title></head><body><h1>" << title
                      << "</h1></body></html>";
  return QUrl::fromLocalFile(QString::fromStdString(path)).toString().toStdString();
}

TEST(WebBrowser, ElementShowsItsHomePageAndTheBlockNavigatesAndGoesBack) {
  TestApp();
  TFP_BrowserView::Enabled = true;
  RegisterControlViews();
  TempDir dir;
  std::string first = Page(dir, "first.html", "First page");
  std::string second = Page(dir, "second.html", "Second page");

  TPanelControl host;
  host.SetBounds(0, 0, 400, 400);
  TControlView* hostView = CreateControlView(host, nullptr);
  hostView->show();
  {
    PanelBoard b;
    TTextSource& url = b.Add<TTextSource>();
    TLevelSource& keys = b.Source(5);
    TBTBrowser& block = b.Add<TBTBrowser>();
    TFP_Browser element;
    element.HomeURL = first;
    element.SetParent(&host);
    QCoreApplication::processEvents();
    ASSERT_NE(element.Browser, nullptr);
    TBrowserControl& control = *element.Browser;
    if (!RunUntil([&] { return !control.Busy() && control.LocationName() == "First page"; }))
      GTEST_SKIP() << "WebEngine loads no page on this machine (title \"" << control.LocationName()
                   << "\")";
    EXPECT_EQ(control.LocationURL(), first);
    EXPECT_EQ(element.CurrentURL, first);

    block.SetElement(&element);
    element.Block = &block;
    b.Wire(url, 0, block, 0);
    for (int i = 0; i < 5; ++i) b.Wire(keys, i, block, i + 1);
    keys.Levels = {true, true, true, true, true};
    b.Start();
    b.Step();
    url.Text = second;
    auto showing = [&](const std::string& title) {
      return [&, title] { return block.Outputs[1].StrValue.str() == title && !Out(block, 0); };
    };
    bool wentBusy = false;
    auto step = [&] {
      b.Step();
      wentBusy = wentBusy || Out(block, 0);
    };
    step();
    ASSERT_TRUE(RunUntil(showing("Second page"), step));
    EXPECT_TRUE(wentBusy);
    EXPECT_EQ(block.Outputs[2].StrValue.str(), second);
    EXPECT_EQ(element.CurrentURL, second);
    // A falling "|BCK" goes back to the first page.
    keys.Levels[3] = false;
    step();
    ASSERT_TRUE(RunUntil(showing("First page"), step));
    EXPECT_EQ(control.LocationURL(), first);
    b.Stop();
    // A record read into the element makes the browser anew, at the record's size and address.
    TFP_Browser stored;
    stored.SetBounds(0, 0, 300, 250);
    stored.CurrentURL = second;
    TMemoryStream ms;
    {
      TWriter w(ms);
      stored.WriteElementData(ms, w);
    }
    ms.Seek(0);
    {
      TReader rd(ms);
      element.ReadElementData(ms, rd, kNewestRecordVersion);
    }
    ASSERT_NE(element.Browser, nullptr);
    EXPECT_EQ(element.BrowserRect, (TRect{0, 0, 300, 250}));
    TBrowserControl& remade = *element.Browser;
    EXPECT_TRUE(RunUntil([&] { return !remade.Busy() && remade.LocationName() == "Second page"; }));
    block.SetElement(nullptr);
    element.Block = nullptr;
    element.SetParent(nullptr);
  }
  delete hostView;
}

}  // namespace

// WebEngine shuts down with its application, as in the program: an application left to the exit
// handlers lets WebEngine's teardown run after the heap's and corrupts it now and then.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // As the program sets it up before its application exists.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  std::unique_ptr<QApplication> app(MakeApplication(argc, argv));
  int result = RUN_ALL_TESTS();
  app.reset();
  return result;
}
