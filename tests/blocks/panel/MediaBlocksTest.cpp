// The media player, slide projector and browser blocks on a real board, their elements on the
// stand-in media back end and browser control: edges, positions in percent, picture numbers,
// navigations that wait for the control, and what a start and a stop leave behind.
#include <gtest/gtest.h>

#include <cmath>

#include "PanelBoard.h"
#include "blocks/panel/BT_MediaPlayer.h"
#include "panel/controls/FP_MediaPlayer.h"
#include "panel/controls/FP_Projektor.h"
#include "panel/controls/FP_WebBrowser.h"
#include "services/Globals.h"
#include "support/FakeMedia.h"
#include "support/TempDir.h"
#include "support/StateScope.h"
#include "support/BoardRig.h"

namespace {

enum { RUN, STP, RST };

struct MediaRig {
  TempDir dir;
  PanelBoard b;
  TLevelSource& clocks = b.Source(3);
  TLevel& pos = b.Add<TLevel>();
  TBTMediaPlayer& block = b.Add<TBTMediaPlayer>();
  TMediPlayer& element = b.Link<TMediPlayer>(block);
  FakeMediaBackend* fake = nullptr;
  MediaRig() {
    for (int i = 0; i < 3; ++i) b.Wire(clocks, i, block, i);
    b.Wire(pos, 0, block, 3);
    clocks.Levels = {true, true, true};
    auto backend = std::make_unique<FakeMediaBackend>();
    fake = backend.get();
    element.Player.SetBackend(std::move(backend));
    element.Player.FileName = dir.Touch("clip.mp4");
    element.OpenMedia();
    fake->Log.clear();
  }
  Extended Pos() const { return block.Outputs[0].Value; }
  // A low pulse on a clock input: low for one step, high again in the next.
  void Pulse(int input) {
    clocks.Levels[(size_t)input] = false;
    b.Step();
    clocks.Levels[(size_t)input] = true;
    b.Step();
  }
};

TEST(MediaPlayerBlock, SeeksByPercentHeldWithinTheMediumAndReportsThePosition) {
  MediaRig r;
  EXPECT_EQ(r.block.DesignatorPrefix, "MPL");
  r.pos.Value = 25;
  r.b.Start();
  r.b.Step();
  // The first step applies the position again (the remembered one moved 50 below).
  EXPECT_EQ(r.fake->Log, std::vector<std::string>{"seek 2500"});
  EXPECT_EQ(r.Pos(), 50);  // still at the middle when the step read it
  r.b.Step();
  EXPECT_EQ(r.Pos(), 25);
  struct Case {
    Extended input;
    const char* seek;
    Extended shown;
  };
  for (Case c : {Case{150, "seek 10000", 100}, Case{NAN, "seek 0", 0},
                 Case{33.333L, "seek 3333", 33.33L}, Case{-5, "seek 0", 0}}) {
    r.fake->Log.clear();
    r.pos.Value = c.input;
    r.b.Step(2);
    EXPECT_EQ(r.fake->Log, std::vector<std::string>{c.seek}) << (double)c.input;
    EXPECT_NEAR((double)r.Pos(), (double)c.shown, 1e-9) << (double)c.input;
  }
  // While it plays the position follows the player.
  r.pos.Value = 150;
  r.b.Step();
  r.Pulse(RUN);
  EXPECT_TRUE(r.fake->Playing);
  r.fake->PositionMs = 9990;
  r.b.Step();
  EXPECT_NEAR((double)r.Pos(), 99.9, 1e-9);
}

TEST(MediaPlayerBlock, FallingEdgesPlayStopAndRewindToThePositionInput) {
  MediaRig r;
  r.pos.Value = 10;
  r.b.Start();
  r.b.Step();
  r.fake->Log.clear();
  r.Pulse(RUN);
  r.Pulse(STP);
  r.pos.Value = 10;  // unchanged: the rewind seeks, no second seek follows
  r.fake->PositionMs = 7000;
  r.Pulse(RST);
  EXPECT_EQ(r.fake->Log, (std::vector<std::string>{"play", "stop", "stop", "seek 1000"}));
  // A rising edge does nothing.
  r.fake->Log.clear();
  r.clocks.Levels = {false, false, false};
  r.b.Step();
  r.fake->Log.clear();
  r.clocks.Levels = {true, true, true};
  r.b.Step();
  EXPECT_TRUE(r.fake->Log.empty());
  // The element's "= RST" stops and seeks to the input as it stands, not held within 0..100.
  r.pos.Value = 120;
  r.b.Step();
  r.fake->Log.clear();
  r.fake->LengthMs = 20000;
  r.element.OnReset();
  EXPECT_EQ(r.fake->Log, (std::vector<std::string>{"stop", "seek 24000"}));
  EXPECT_EQ(r.block.LastPos, 120);
}

TEST(MediaPlayerBlock, LowClockInputsActAtTheFirstStepWhenTheyWereLowAtTheLastStop) {
  MediaRig r;
  r.clocks.Levels = {false, true, true};
  r.b.Start();
  r.b.Step();
  // A new block: every remembered level is inverted to high, so the low "|RUN" plays.
  EXPECT_EQ(r.fake->Log[0], "play");
  r.b.Stop();
  r.fake->Log.clear();
  // The stop inverted the levels again; the next start inverts them back: still low, no edge.
  r.b.Start();
  r.b.Step();
  EXPECT_EQ(r.fake->Log, (std::vector<std::string>{"seek 0"}));
}

TEST(MediaPlayerBlock, NothingOpenOrNoElementReadsPositionZero) {
  MediaRig r;
  r.element.Player.Close();
  r.pos.Value = 40;
  r.b.Start();
  r.b.Step(2);
  EXPECT_EQ(r.Pos(), 0);
  EXPECT_FALSE(std::isnan((double)r.Pos()));
  std::string file;
  r.block.GetMediaFile(file);
  EXPECT_EQ(file, r.element.Player.FileName);
  r.b.Stop();
  r.b.DropElement(r.element);
  r.block.SetElement(nullptr);
  r.b.Start();
  r.Pulse(RUN);
  EXPECT_EQ(r.Pos(), 0);
  r.block.GetMediaFile(file);
  EXPECT_EQ(file, "");
}

// ---- projector ----

struct ProjectorRig {
  TempDir dir;
  StateScope state;
  PanelBoard b;
  TLevel& level = b.Add<TLevel>();
  TBTProjektor& block = b.Add<TBTProjektor>();
  TProjektor& element = b.Link<TProjektor>(block);
  explicit ProjectorRig(int slides, bool wired = true) {
    ProgramSettings().ProgramDir = dir.Path() + "/";
    for (int i = 1; i <= slides; ++i) {
      std::string f = dir.File("s" + std::to_string(i) + ".bmp");
      WriteBmp(f, 4 * i, 3);
      element.Slides.push_back(f);
    }
    if (wired) b.Wire(level, 0, block, 0);
  }
};

TEST(ProjectorBlock, ShowsThePictureOfTheTruncatedInput) {
  ProjectorRig r(3);
  EXPECT_EQ(r.block.DesignatorPrefix, "PJ");
  struct Case {
    Extended input;
    int shown;
  };
  r.b.Start();
  for (Case c : {Case{2.9L, 2}, Case{1000.5L, 3}, Case{-1, 0}, Case{NAN, 0}, Case{1, 1}}) {
    r.level.Value = c.input;
    r.b.Step();
    EXPECT_EQ(r.element.PictureIndex, c.shown) << (double)c.input;
  }
  EXPECT_EQ(r.block.LastIndex, 1);
  // The stop hides the picture.
  r.b.Stop();
  EXPECT_EQ(r.element.PictureIndex, 0);
  EXPECT_FALSE(r.element.SlideImageVisible);
}

TEST(ProjectorBlock, AnOpenInputReadsFiveAndAStartShowsNothingFirst) {
  ProjectorRig r(6, false);
  r.element.SetPictureIndex(2);
  r.b.Start();
  EXPECT_EQ(r.element.PictureIndex, 0);
  r.b.Step();
  EXPECT_EQ(r.element.PictureIndex, 5);
  // The same value is not applied again: a picture chosen meanwhile stays.
  r.element.SetPictureIndex(1);
  r.b.Step();
  EXPECT_EQ(r.element.PictureIndex, 1);
}

// ---- browser ----

enum { URL_IN, RFR, NAV, FWD, BCK, HME };
enum { BSY, NME, URL_OUT };

struct BrowserRig {
  PanelBoard b;
  TTextSource& url = b.Add<TTextSource>();
  TLevelSource& keys = b.Source(5);
  TBTBrowser& block = b.Add<TBTBrowser>();
  TFP_Browser& element = b.Link<TFP_Browser>(block);
  FakeBrowserControl* control = nullptr;
  BrowserRig() {
    b.Wire(url, 0, block, URL_IN);
    for (int i = 0; i < 5; ++i) b.Wire(keys, i, block, i + 1);
    keys.Levels = {true, true, true, true, true};
    element.HomeURL = "http://127.0.0.1/home";
    auto c = std::make_unique<FakeBrowserControl>();
    control = c.get();
    element.CreateBrowser(std::move(c));
    control->Log.clear();
  }
  // Started, with one step that takes every input's level (a new block remembers them low).
  void Begin() {
    b.Start();
    b.Step();
  }
  void Set(int input, bool level) { keys.Levels[(size_t)input - 1] = level; }
  std::vector<std::string> Ran() {
    control->RunPosted();
    std::vector<std::string> log = control->Log;
    control->Log.clear();
    return log;
  }
};

TEST(BrowserBlock, ANewUrlNavigatesOnceAndTheSameOneOnlyOnANavigateEdge) {
  BrowserRig r;
  EXPECT_EQ(r.block.DesignatorPrefix, "www");
  r.b.Start();
  r.b.Step();
  EXPECT_TRUE(r.Ran().empty());  // empty text: nothing
  r.url.Text = "http://127.0.0.1/a";
  r.b.Step();
  EXPECT_TRUE(r.control->Log.empty());  // the request runs at the event loop's next turn
  EXPECT_EQ(r.Ran(), std::vector<std::string>{"navigate http://127.0.0.1/a 4"});
  r.b.Step(3);
  EXPECT_TRUE(r.Ran().empty());
  r.Set(NAV, false);
  r.b.Step();
  EXPECT_TRUE(Out(r.block, BSY));
  EXPECT_EQ(r.Ran(), std::vector<std::string>{"navigate http://127.0.0.1/a 4"});
  // The stop forgets the address: the next run navigates again.
  r.b.Stop();
  r.b.Start();
  r.Set(NAV, true);
  r.b.Step();
  EXPECT_EQ(r.Ran(), std::vector<std::string>{"navigate http://127.0.0.1/a 4"});
}

TEST(BrowserBlock, WhileBusyItReportsThePageAndDoesNothingElse) {
  BrowserRig r;
  r.Begin();
  r.control->IsBusy = true;
  r.url.Text = "http://127.0.0.1/b";
  r.Set(BCK, false);
  r.b.Step();
  EXPECT_TRUE(Out(r.block, BSY));
  EXPECT_EQ(r.block.Outputs[URL_OUT].StrValue.str(), "");  // no address yet
  r.control->Url = "http://127.0.0.1/loading";
  r.b.Step();
  EXPECT_EQ(r.block.Outputs[URL_OUT].StrValue.str(), "http://127.0.0.1/loading");
  EXPECT_EQ(r.block.Outputs[NME].StrValue.str(),
            "http://127.0.0.1/loading");  // no title: the address
  EXPECT_EQ(r.element.CurrentURL, "http://127.0.0.1/loading");
  r.control->Title = "Loading";
  r.b.Step();
  EXPECT_EQ(r.block.Outputs[NME].StrValue.str(), "Loading");
  EXPECT_TRUE(r.Ran().empty());
  // Not busy: the new address first; the back edge is still pending and acts a step later.
  r.control->IsBusy = false;
  r.b.Step();
  EXPECT_FALSE(Out(r.block, BSY));
  EXPECT_EQ(r.Ran(), std::vector<std::string>{"navigate http://127.0.0.1/b 4"});
  r.b.Step();
  EXPECT_EQ(r.Ran(), std::vector<std::string>{"back"});
}

TEST(BrowserBlock, EdgesWaitForARunningNavigationAndPulsesEndedMeanwhileAreLost) {
  BrowserRig r;
  r.Begin();
  r.url.Text = "http://127.0.0.1/c";
  r.b.Step();  // the navigation is requested, not run yet
  r.Set(RFR, false);
  r.b.Step();
  EXPECT_TRUE(r.control->Log.empty());
  // Still low once the navigation ran: the refresh acts in this step, on the GUI thread.
  EXPECT_EQ(r.Ran(), std::vector<std::string>{"navigate http://127.0.0.1/c 4"});
  r.b.Step();
  EXPECT_EQ(r.control->Log, std::vector<std::string>{"refresh"});
  EXPECT_TRUE(Out(r.block, BSY));
  r.Ran();
  // A forward pulse that ends while a request is pending is lost.
  r.Set(HME, false);
  r.b.Step();  // home requested
  r.Set(FWD, false);
  r.b.Step();
  r.Set(FWD, true);
  r.b.Step();
  EXPECT_EQ(r.Ran(), std::vector<std::string>{"navigate http://127.0.0.1/home 4"});
  r.b.Step();
  EXPECT_TRUE(r.Ran().empty());
}

TEST(BrowserBlock, HomeAndForwardInOneStepBothActAndAStartCancelsTheRequest) {
  BrowserRig r;
  r.Begin();
  r.Set(HME, false);
  r.Set(FWD, false);
  r.b.Step();
  // Forward ran in the step; the home navigation waits for the event loop.
  EXPECT_EQ(r.control->Log, std::vector<std::string>{"forward"});
  EXPECT_NE(r.block.NavigateThread, nullptr);
  r.b.Stop();
  EXPECT_EQ(r.block.NavigateThread, nullptr);
  EXPECT_EQ(r.Ran(), std::vector<std::string>{"forward"});  // the home request was dropped
  // Navigating with an empty text on "|NAV" does nothing.
  r.Begin();
  r.Set(HME, true);
  r.Set(FWD, true);
  r.b.Step();
  r.Set(NAV, false);
  r.b.Step();
  EXPECT_TRUE(r.Ran().empty());
  EXPECT_FALSE(Out(r.block, BSY));
}

TEST(BrowserBlock, WithoutAControlTheBlockDoesNothingAndANewControlDropsOldRequests) {
  BrowserRig r;
  r.element.FreeBrowser();
  r.url.Text = "http://127.0.0.1/d";
  r.b.Start();
  r.b.Step(2);
  EXPECT_EQ(r.block.LastURL, "");
  // A control made while a request to the old one waits: the request goes with the old one.
  auto c = std::make_unique<FakeBrowserControl>();
  FakeBrowserControl& first = *c;
  r.element.CreateBrowser(std::move(c));
  r.b.Step();
  EXPECT_EQ(first.Posted.size(), 1u);
  auto again = std::make_unique<FakeBrowserControl>();
  FakeBrowserControl& second = *again;
  r.element.CreateBrowser(std::move(again));
  second.Log.clear();
  r.url.Text = "http://127.0.0.1/e";
  r.b.Step();
  second.RunPosted();
  EXPECT_EQ(second.Log, std::vector<std::string>{"navigate http://127.0.0.1/e 4"});
}

}  // namespace
