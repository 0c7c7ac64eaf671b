// The y(t) recorder block on a real board: edges start and stop recording, ticks sample the
// connected inputs, long intervals count minute ticks, the channel limit stops the run, playback
// replays the view, and a stop exports the recording under its name in the data folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "PanelBoard.h"
#include "blocks/panel/Bt_graf.h"
#include "core/RecordingCanvas.h"
#include "panel/recorders/FP_Yt_Schreiber.h"
#include "platform/Locale.h"
#include "platform/TimeSource.h"
#include "services/Globals.h"
#include "support/ScriptedPropDialog.h"
#include "support/TempDir.h"
#include "support/StateScope.h"
#include "support/LocaleScope.h"

namespace fs = std::filesystem;

namespace {

struct Rig {
  PanelBoard b;
  TLevelSource& ctl = b.Source(2);  // REC, STP
  TLevel& level = b.Add<TLevel>();
  TBTGraf& yt = b.Add<TBTGraf>();
  TFPGraf& g = b.Link<TFPGraf>(yt);
  explicit Rig(bool wireLevel = true, bool playback = false) {
    if (playback) {
      // Before wiring: new pins start unconnected and get new stubs.
      b.Board.RemovePinStubs(yt);
      yt.SetAllowPlayback(true);
      b.Board.CreatePinStubs(yt);
    }
    ctl.Levels = {true, true};
    b.Wire(ctl, 0, yt, 0);
    b.Wire(ctl, 1, yt, 1);
    if (wireLevel) b.Wire(level, 0, yt, 2);
  }
  // High for a step (the levels after a start count as low), then a falling edge.
  void Edge(int pin) {
    b.Step();
    ctl.Levels[(size_t)pin] = false;
    b.Step();
    ctl.Levels[(size_t)pin] = true;
    b.Step();
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) g.SampleTimer.Fire();
  }
};

TEST(YtBlock, PinsFollowPlayback) {
  TBTGraf yt;
  EXPECT_EQ(yt.InputCount, 6);
  EXPECT_EQ(yt.OutputCount, 0);
  EXPECT_EQ(yt.Inputs[0].Name, "|REC");
  EXPECT_EQ(yt.Inputs[5].Name, "E4");
  EXPECT_EQ(yt.DesignatorPrefix, "YT");
  yt.SetAllowPlayback(true);
  EXPECT_EQ(yt.InputCount, 7);
  EXPECT_EQ(yt.OutputCount, 6);
  EXPECT_EQ(yt.Inputs[6].Name, "|PLY");
  EXPECT_EQ(yt.Outputs[2].Name, "O4");
  EXPECT_EQ(yt.Outputs[5].Name, "O1");

  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  dlg.SetChecked("Wiedergabe", false).Ok();
  yt.EditProperties();
  EXPECT_EQ(yt.InputCount, 6);
  EXPECT_EQ(yt.OutputCount, 0);

  RecordingCanvas c;
  yt.Paint(c);
  EXPECT_NE(c.FindText("Y( t )"), nullptr);
}

TEST(YtBlock, EdgesRecordConnectedChannelsAndStop) {
  Rig r;
  r.g.TimebaseIndex = 3;  // 10 ms
  r.b.Start();
  r.level.Value = 2.5L;
  r.b.Step();
  r.Edge(1);  // STP while stopped: nothing
  EXPECT_FALSE(r.yt.Running);
  r.Edge(0);
  ASSERT_TRUE(r.yt.Running);
  EXPECT_TRUE(r.g.Running);
  EXPECT_EQ(r.g.SampleTimer.Interval(), 10);
  EXPECT_TRUE(r.g.SampleTimer.Enabled());
  EXPECT_EQ(r.g.ControlBar.StatusLabel.Caption(), "REC");
  r.Ticks(25);
  ASSERT_EQ(r.g.Channels[0].size(), 25u);
  EXPECT_TRUE(r.g.Channels[1].empty());
  EXPECT_DOUBLE_EQ(r.g.Channels[0][24].X, 0.24);
  EXPECT_DOUBLE_EQ(r.g.Channels[0][24].Y, 2.5);
  r.Edge(0);  // REC while recording: nothing
  EXPECT_EQ(r.g.Channels[0].size(), 25u);
  r.Edge(1);
  EXPECT_FALSE(r.yt.Running);
  EXPECT_FALSE(r.g.SampleTimer.Enabled());
  EXPECT_EQ(r.g.ControlBar.StatusLabel.Caption(), "STOP");
  EXPECT_EQ(r.g.Channels[0].size(), 25u);  // the recording survives the stop
}

TEST(YtBlock, WithoutConnectedInputsNothingIsRecorded) {
  Rig r(false);
  r.b.Start();
  r.Edge(0);
  ASSERT_TRUE(r.yt.Running);
  double low = (double)r.g.Chart.Raster.XLow;
  r.Ticks(300);
  for (const auto& ch : r.g.Channels) EXPECT_TRUE(ch.empty());
  EXPECT_DOUBLE_EQ((double)r.g.Chart.Raster.XLow, low);
}

TEST(YtBlock, DecimationFollowsTheInterval) {
  struct Case {
    int index;
    int decimation;
  };
  for (Case c : {Case{0, 100}, Case{3, 10}, Case{6, 1}, Case{7, 1}, Case{8, 1}}) {
    Rig r;
    r.g.TimebaseIndex = c.index;
    r.g.ApplyTimebase();
    EXPECT_EQ(r.yt.Decimation, c.decimation) << c.index;
    EXPECT_EQ(r.yt.DecimationCounter, c.decimation - 1);
  }
}

TEST(YtBlock, LongIntervalsCountMinuteTicks) {
  Rig r;
  r.g.TimebaseIndex = 16;  // 5 min
  r.b.Start();
  r.Edge(0);
  EXPECT_EQ(r.g.SampleTimer.Interval(), 60000);
  r.Ticks(4);
  EXPECT_TRUE(r.g.Channels[0].empty());
  r.Ticks(1);
  EXPECT_EQ(r.g.Channels[0].size(), 1u);
  r.Ticks(5);
  EXPECT_EQ(r.g.Channels[0].size(), 2u);
}

TEST(YtBlock, TheChannelLimitStopsTheRecording) {
  Rig r;
  r.g.TimebaseIndex = 0;
  r.b.Start();
  r.Edge(0);
  r.Ticks((int)TFPGraf::kChannelLimit + 10);
  EXPECT_FALSE(r.yt.Running);
  EXPECT_EQ(r.g.Channels[0].size(), TFPGraf::kChannelLimit);
}

TEST(YtBlock, PlaybackReplaysTheViewAndMovesTheCursor) {
  Rig r(true, true);
  r.b.Start();
  r.g.TimebaseIndex = 6;  // 100 ms
  r.Edge(0);
  for (int i = 0; i < 100; ++i) {
    r.level.Value = i;
    r.b.Step();
    r.Ticks(1);
  }
  r.Edge(1);
  ASSERT_EQ(r.g.Channels[0].size(), 100u);
  r.g.Chart.SetZoomRange(2.0, 4.0, -10, 200);  // samples 20..40
  r.g.ControlButtonClick(13);
  ASSERT_TRUE(r.yt.Playing);
  EXPECT_TRUE(r.g.Chart.CursorLine.Visible());
  EXPECT_EQ(r.g.ControlBar.StatusLabel.Caption(), "PLAY");
  r.Edge(0);  // REC while playing: nothing
  EXPECT_TRUE(r.yt.Playing);
  std::vector<double> played;
  for (int i = 0; i < 40 && r.yt.Playing; ++i) {
    r.Ticks(1);
    r.b.Step();
    played.push_back((double)r.yt.Outputs[5].Value);
  }
  EXPECT_FALSE(r.yt.Playing);
  ASSERT_GE(played.size(), 20u);
  EXPECT_DOUBLE_EQ(played.front(), 20);
  EXPECT_DOUBLE_EQ(played[10], 30);
  EXPECT_EQ(r.g.Channels[0].size(), 100u);  // playback keeps the recording
}

TEST(YtBlock, StopExportsUnderTheDataFolder) {
  TempDir tmp;
  fs::path dir = tmp.Path();
  StateScope state;
  ProgramSettings().ProgramDir = dir.string() + "/";
  timing::ManualTimeSource clock(timing::ManualTimeSource::kDefaultFrequency,
                                 timing::WallTime(std::chrono::seconds(1'800'000'000)));
  timing::ScopedTimeSource use(clock);
  LocaleGuard locale('.', "%H:%M:%S", "%d/%m/%Y");
  {
    Rig r;
    r.g.ExportPrefix = "Run";
    std::string name = r.yt.ExportName();
    EXPECT_EQ(name.substr(0, 4), "Run ");
    EXPECT_EQ(name.find(':'), std::string::npos);
    EXPECT_EQ(name.find('/'), std::string::npos);
    EXPECT_EQ(name.substr(name.size() - 4), ".GRF");
    EXPECT_EQ(std::count(name.begin(), name.end(), '_'), 4);  // two in the date, two in the time
    r.g.OverwriteExport = true;
    EXPECT_EQ(r.yt.ExportName(), "Run.GRF");
    r.b.Start();
    r.Edge(0);
    r.Ticks(3);
    r.Edge(1);
    EXPECT_TRUE(fs::exists(dir / "Data" / "Run.GRF"));
    // After playback nothing is exported.
    fs::remove(dir / "Data" / "Run.GRF");
    r.yt.SetAllowPlayback(true);
    r.g.ControlButtonClick(13);
    r.g.ControlButtonClick(2);
    EXPECT_FALSE(fs::exists(dir / "Data" / "Run.GRF"));
  }
}

TEST(YtBlock, PreparationImportsTheFileAndKeepsIt) {
  TempDir dir;
  std::string file = dir.File("in.GRF");
  {
    TFPGraf src;
    for (int i = 0; i < 30; ++i) src.AddPoint(1, i * 0.1, i);
    ASSERT_TRUE(src.ExportGrf(file));
  }
  Rig r;
  r.g.ImportFile = file;
  r.b.Start();  // preparation reads it, the start keeps it
  EXPECT_TRUE(r.g.LoadedFromFile);
  EXPECT_EQ(r.g.Channels[1].size(), 30u);
  EXPECT_FALSE(r.g.ControlBar.SB_Play.Visible());
  r.b.Stop();
  EXPECT_EQ(r.g.Channels[1].size(), 30u);
}

}  // namespace

// A board torn down before its front panel: the recorder keeps neither a link nor a callback
// to the deleted block.
TEST(YtBlock, ARecorderOutlivingItsBlockForgetsIt) {
  TFPGraf g;
  auto* yt = new TBTGraf;
  yt->SetElement(&g);
  g.Block = yt;
  ASSERT_TRUE(g.OnRecord);
  delete yt;
  EXPECT_EQ(g.Block, nullptr);
  EXPECT_FALSE(g.OnRecord);
  EXPECT_FALSE(g.OnStop);
  EXPECT_FALSE(g.SampleTimer.OnTimer);
}
