// The oscilloscope and logic-analyser blocks on a real board, on the manual time source: capture
// start by every trigger source, pacing by the counter, the clocks of the analyser, and their
// records with and without a form.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "PanelBoard.h"
#include "blocks/logic/LogicBoard.h"
#include "blocks/panel/BT_Logikanalyser.h"
#include "blocks/panel/BT_Oszillograph.h"
#include "blocks/panel/BT_XY_Schreiber.h"
#include "panel/instruments/FP_XY_Schreiber.h"
#include "core/RecordingCanvas.h"
#include "panel/instruments/FP_Analyser.h"
#include "panel/instruments/FP_Oszillograph.h"
#include "panel/instruments/Logikanalyser.h"
#include "panel/instruments/Oszillograph.h"
#include "platform/TimeSource.h"

namespace {

using timing::ManualTimeSource;
using timing::ScopedTimeSource;

struct ScopeRig {
  ManualTimeSource time;
  ScopedTimeSource guard{time};
  PanelBoard b;
  TLevel& a = b.Add<TLevel>();
  TLevel& trg = b.Add<TLevel>();
  TBT_Scope& scope = b.Add<TBT_Scope>();
  TFP_Scope& element = b.Link<TFP_Scope>(scope);
  TOscillograph& form = *scope.ScopeForm();
  ScopeRig() {
    b.Wire(a, 0, scope, 0);
    b.Wire(trg, 0, scope, 2);
  }
  // One step after `us` microseconds.
  void StepAfter(int64_t us) {
    time.Advance(std::chrono::microseconds(us));
    b.Step();
  }
};

TEST(ScopeBlock, RowLinksTheFormIntoTheElement) {
  ScopeRig r;
  EXPECT_EQ(r.scope.DesignatorPrefix, "SCP");
  EXPECT_EQ(r.scope.InputCount, 3);
  EXPECT_EQ(r.scope.OutputCount, 0);
  EXPECT_EQ(r.scope.Inputs[2].Name, "Trg");
  EXPECT_EQ(r.element.ScopeForm, &r.form);
  EXPECT_EQ(r.form.Parent(), &r.element);
  EXPECT_EQ(r.form.Width(), r.element.ClientWidth());
  r.element.SetBounds(0, 0, 400, 250);
  EXPECT_EQ(r.form.Height(), 250);
  // A block without an element has no form.
  TBT_Scope lone;
  EXPECT_EQ(lone.ScopeForm(), nullptr);
}

TEST(ScopeBlock, StartZeroesAllSamples) {
  ScopeRig r;
  r.form.Samples[0][7] = 3;
  r.b.Start();
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i <= 100; ++i) EXPECT_EQ(r.form.Samples[c][i], 0.0f);
  EXPECT_EQ(r.form.WritePos, 100);
  EXPECT_FALSE(r.form.Aufnahme);
}

TEST(ScopeBlock, RisingAndFallingTriggerOnChannelA) {
  ScopeRig r;
  r.form.SetTriggerIndex(2);
  r.form.TriggerLevel = 1.0;
  r.b.Start();
  for (Extended v : {0.0L, 0.5L}) {
    r.a.Value = v;
    r.StepAfter(1);
    EXPECT_FALSE(r.form.Aufnahme) << (double)v;
  }
  r.a.Value = 1.0L;
  r.b.Step(2);  // the level reaches the scope one step after the source
  EXPECT_TRUE(r.form.Aufnahme);

  // Resting exactly at the level: never again on the rising slope, every idle step on falling.
  r.form.SetAufnahme(false);
  r.b.Step(3);
  EXPECT_FALSE(r.form.Aufnahme);
  r.form.SetTriggerPositiv(false);
  r.b.Step();
  EXPECT_TRUE(r.form.Aufnahme);
  r.form.SetAufnahme(false);
  r.b.Step();
  EXPECT_TRUE(r.form.Aufnahme);
}

TEST(ScopeBlock, ManualTriggerWaitsForTheRunningCaptureToEnd) {
  ScopeRig r;
  r.form.SetTriggerIndex(1);
  r.b.Start();
  r.b.Step(5);
  EXPECT_FALSE(r.form.Aufnahme);
  r.form.SB_StartClick();
  r.b.Step();
  EXPECT_TRUE(r.form.Aufnahme);
  EXPECT_FALSE(r.form.ManualTrigger);
  // Pressed during the capture: kept until the capture ends, then starts the next at once.
  r.form.SB_StartClick();
  int steps = 0;
  while (r.form.Aufnahme && steps < 1000) r.StepAfter(100), ++steps;  // 1 ms/div: 0.1 ms per sample
  // One sample per step; the stamp's whole-count interval may cost one step more.
  EXPECT_GE(steps, 100);
  EXPECT_LE(steps, 101);
  EXPECT_TRUE(r.form.ManualTrigger);
  r.b.Step();
  EXPECT_TRUE(r.form.Aufnahme);
  EXPECT_FALSE(r.form.ManualTrigger);
}

TEST(ScopeBlock, CaptureIsPacedByTheCounterAndTakesEverySampleWhenLate) {
  ScopeRig r;
  r.form.SetTriggerIndex(0);
  r.form.CB_TimeBase.ItemIndex = 9;  // 1 s/div: 10 s per screen
  r.b.Start();
  r.b.Step();
  ASSERT_TRUE(r.form.Aufnahme);
  int samples = 0;
  int64_t elapsedMs = 0;
  while (r.form.Aufnahme && elapsedMs < 20000) {
    int before = r.scope.SampleIndex;
    r.time.AdvanceMs(10);
    elapsedMs += 10;
    r.b.Step();
    if (r.scope.SampleIndex != before) ++samples;
  }
  EXPECT_FALSE(r.form.Aufnahme);
  EXPECT_NEAR((double)elapsedMs, 10000, 100);

  // Steps slower than the interval: one sample per step until the stamp catches up.
  r.form.CB_TimeBase.ItemIndex = 0;  // 1 ms/div
  r.b.Step();
  ASSERT_TRUE(r.form.Aufnahme);
  r.time.AdvanceMs(5);  // fifty intervals at once
  for (int i = 0; i < 50; ++i) {
    int before = r.scope.SampleIndex;
    r.b.Step();
    EXPECT_EQ(r.scope.SampleIndex, before + 1) << i;
  }
  int before = r.scope.SampleIndex;
  r.b.Step();
  EXPECT_EQ(r.scope.SampleIndex, before);  // caught up
}

TEST(ScopeBlock, SlowTimebasesDrawEachSampleFastOnesOnlyAtTheEnd) {
  ScopeRig r;
  r.form.SetTriggerIndex(0);
  r.form.CB_TimeBase.ItemIndex = 0;  // 1 ms/div: no live drawing
  r.a.Value = 2;
  r.b.Start();
  r.b.Step(2);
  r.form.ClearDirtyStrip();
  r.StepAfter(200);
  EXPECT_EQ(r.form.DirtyStrip.Width(), 0);
  EXPECT_EQ(r.form.Samples[0][0], 2.0f);

  r.form.CB_TimeBase.ItemIndex = 5;  // 50 ms/div
  r.form.CB_TimeBaseChange();
  r.b.Step();
  ASSERT_TRUE(r.form.Aufnahme);
  r.StepAfter(5000);
  EXPECT_GT(r.form.DirtyStrip.Width(), 0);
}

TEST(ScopeBlock, OnlyConnectedChannelsAreSampled) {
  ManualTimeSource time;
  ScopedTimeSource guard{time};
  PanelBoard b;
  TLevel& lv = b.Add<TLevel>();
  TBT_Scope& scope = b.Add<TBT_Scope>();
  b.Link<TFP_Scope>(scope);
  b.Wire(lv, 0, scope, 1);  // only B
  TOscillograph& f = *scope.ScopeForm();
  f.SetTriggerIndex(0);
  lv.Value = 3;
  b.Start();
  b.Step(2);
  for (int i = 0; i < 20; ++i) time.Advance(std::chrono::microseconds(100)), b.Step();
  EXPECT_FALSE(f.ChannelAOn);
  EXPECT_TRUE(f.ChannelBOn);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(f.Samples[0][i], 0.0f);
  EXPECT_EQ(f.Samples[1][5], 3.0f);
}

std::vector<uint8_t> BlockRecord(TBauteil& block, uint8_t version = 44) {
  TMemoryStream ms;
  {
    TWriter w(ms);
    WriteRecord(block, w, version);
  }
  return ms.Bytes();
}

void ReadBlockRecord(TBauteil& block, const std::vector<uint8_t>& bytes, uint8_t version = 44) {
  TMemoryStream ms(bytes);
  TReader r(ms);
  ReadRecord(block, r, version);
}

TEST(ScopeBlock, RecordCarriesTheFormSettingsAndLibraryDefaults) {
  // Without a form: the library defaults, 50 ms/div, 10 V/div, trigger 5, rising, 0.0001.
  TBT_Scope lone;
  auto bytes = BlockRecord(lone);
  ScopeRig r;
  ReadBlockRecord(r.scope, bytes);
  EXPECT_EQ(r.form.CB_TimeBase.ItemIndex, 5);
  EXPECT_EQ(r.form.RangeACombo.ItemIndex, 21);
  EXPECT_EQ(r.form.RangeA, 10.0);
  EXPECT_EQ(r.form.GetTriggerIndex(), -1);  // no entry of the five selected: free-running
  EXPECT_TRUE(r.form.TriggerPositiv);
  EXPECT_DOUBLE_EQ(r.form.TriggerLevel, 0.0001);
  EXPECT_TRUE(r.form.PrintCentre);
  EXPECT_EQ(r.form.PrintZoomPos, 120);

  // From a form: every setting round-trips, and a second save gives the same bytes.
  r.form.CB_TimeBase.ItemIndex = 8;
  r.form.SetTriggerIndex(3);
  r.form.SetTriggerPositiv(false);
  r.form.TriggerLevel = 2.5;
  r.form.RangeBCombo.ItemIndex = 18;
  r.form.SetFarbStil(fsYellow);
  r.form.PrintHeadline = "Run 1";
  r.form.PrintComment = {"a", "b"};
  auto saved = BlockRecord(r.scope);
  ScopeRig other;
  ReadBlockRecord(other.scope, saved);
  EXPECT_EQ(other.form.CB_TimeBase.ItemIndex, 8);
  EXPECT_EQ(other.form.GetTriggerIndex(), 3);
  EXPECT_FALSE(other.form.TriggerPositiv);
  EXPECT_EQ(other.form.TriggerLevel, 2.5);
  EXPECT_EQ(other.form.RangeB, 1.0);
  EXPECT_EQ(other.form.FarbStil, fsYellow);
  EXPECT_EQ(other.form.PrintComment, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(BlockRecord(other.scope), saved);

  // Version 39 has no print settings: they keep the constructor's values.
  TBT_Scope old;
  ReadBlockRecord(old, BlockRecord(r.scope, 39), 39);
  EXPECT_EQ(old.PrintHeadline, "");
  EXPECT_TRUE(old.PrintComment.empty());
  EXPECT_EQ(old.PrintZoomPos, 0);
}

TEST(ScopeBlock, LiveSymbolShowsTheTraces) {
  ScopeRig r;
  r.scope.ShowStateMarkers = 1;
  r.form.ChannelAOn = true;
  RecordingCanvas c;
  r.scope.PaintLiveState(c);
  EXPECT_GE(c.Of(RecordingCanvas::Op::Line).size(), 99u);
  RecordingCanvas idle;
  TBT_Scope lone;
  lone.Paint(idle);
  EXPECT_FALSE(idle.Of(RecordingCanvas::Op::Rectangle).empty());
}

// ---- logic analyser ----

struct AnalyserRig {
  PanelBoard b;
  TLevelSource& src = b.Source(10);
  TBT_Analyser& an = b.Add<TBT_Analyser>();
  TFP_Analyser& element = b.Link<TFP_Analyser>(an);
  TMyAnalyser& form = *an.AnalyserForm();
  AnalyserRig() {
    for (int i = 0; i < 10; ++i) b.Wire(src, i, an, i);
  }
  void Set(int i, bool v) { src.Levels[(size_t)i] = v; }
};

TEST(AnalyserBlock, RowAndDockedForm) {
  AnalyserRig r;
  EXPECT_EQ(r.an.DesignatorPrefix, "AN");
  EXPECT_EQ(r.an.InputCount, 10);
  EXPECT_EQ(r.an.Inputs[8].Name, "|Trg");
  EXPECT_EQ(r.an.Inputs[9].Name, "|Ext");
  EXPECT_TRUE(r.an.WantsTimerTick);
  EXPECT_EQ(r.element.AnalyserForm, &r.form);
  EXPECT_EQ(r.form.ChannelLabels[3]->Caption, "Data 3");
}

TEST(AnalyserBlock, SystemClockTakesEveryNthStep) {
  struct Case {
    int index, stepsPerSample;
  } cases[] = {{0, 1}, {1, 2}, {3, 10}};
  for (const Case& c : cases) {
    AnalyserRig r;
    r.form.SetTriggerIndex(1);  // loop
    r.form.CB_Systemtakt.ItemIndex = c.index;
    r.b.Start();
    r.b.Step();  // the capture starts here; "Max" samples in this step too
    ASSERT_TRUE(r.form.Aufnahme);
    int first = r.an.SampleIndex;
    r.b.Step(10 * c.stepsPerSample);
    EXPECT_EQ(r.an.SampleIndex - first, 10) << c.index;
    if (c.index == 0) {
      EXPECT_EQ(first, 1);
    }
  }
}

TEST(AnalyserBlock, TimeClockCountsTicks) {
  AnalyserRig r;
  r.form.SetTriggerIndex(1);
  r.form.RB_TimeClick();
  r.form.CB_TimeBase.ItemIndex = 0;  // 0.05 s: one sample per tick
  r.b.Start();
  r.b.Step();
  ASSERT_TRUE(r.form.Aufnahme);
  // One sample per tick, however many steps come between: 100 ticks (5 s) per capture.
  for (int tick = 0; tick < 50; ++tick) {
    r.an.TimerTick();
    r.b.Step(3);
  }
  EXPECT_EQ(r.an.SampleIndex, 50);
  // "5 s": 100 ticks per sample.
  r.form.CB_TimeBase.ItemIndex = 6;
  r.form.RB_TimeClick();  // ends the capture; the loop starts the next with the new rate
  r.b.Step();
  ASSERT_TRUE(r.form.Aufnahme);
  EXPECT_EQ(r.an.TickTarget, 100);
  int index = r.an.SampleIndex;
  for (int tick = 0; tick < 99; ++tick) r.an.TimerTick(), r.b.Step();
  EXPECT_EQ(r.an.SampleIndex, index);
  r.an.TimerTick();
  r.b.Step();
  EXPECT_EQ(r.an.SampleIndex, index + 1);
}

TEST(AnalyserBlock, ExternalClockSamplesOnFallingEdges) {
  AnalyserRig r;
  r.form.SetTriggerIndex(1);
  r.form.RB_ExtClick();
  r.b.Start();
  r.b.Step();
  for (bool v : {true, false, true, false}) {
    r.Set(9, v);
    r.b.Step();
  }
  r.b.Step();
  EXPECT_EQ(r.an.SampleIndex, 2);
}

TEST(AnalyserBlock, TriggerOnChannelWithFallingSlopeAndCompleteCapture) {
  AnalyserRig r;
  r.form.SetTriggerIndex(3 + 3);  // D3
  r.form.SetTriggerPositiv(false);
  r.Set(3, true);
  r.Set(0, true);
  r.b.Start();
  r.b.Step(3);
  EXPECT_FALSE(r.form.Aufnahme);
  r.Set(3, false);
  r.b.Step();  // the source changes
  r.b.Step();  // the analyser sees the edge
  EXPECT_TRUE(r.form.Aufnahme);
  r.b.Step(200);
  EXPECT_FALSE(r.form.Aufnahme);
  EXPECT_EQ(r.form.ChannelDisplays[0]->Samples[50], 1);
  EXPECT_EQ(r.form.ChannelDisplays[3]->Samples[50], 0);
  EXPECT_EQ(r.form.ChannelDisplays[7]->Samples[50], 0);
}

// Counts the repaints a control asks for, whole or in part.
struct RepaintCount : TControlObserver {
  TPanelControl& c;
  int asked = 0;
  explicit RepaintCount(TPanelControl& control) : c(control) { c.AddObserver(this); }
  ~RepaintCount() override { c.RemoveObserver(this); }
  void ControlChanged(TPanelControl&, TControlChange change) override {
    asked += change == TControlChange::Invalidate || change == TControlChange::InvalidateRect;
  }
};

// At the step's pace ("Max", loop trigger) a sample comes in every step and a capture ends every
// 100: the form and each trace ask for one repaint until they are painted, and every sample is
// in the trace when the paint comes.
TEST(AnalyserBlock, AFastCaptureAsksForOneRepaintPerPaintAndKeepsEverySample) {
  AnalyserRig r;
  r.form.SetTriggerIndex(1);
  r.form.CB_Systemtakt.ItemIndex = 0;
  RepaintCount formAsks(r.form);
  std::vector<std::unique_ptr<RepaintCount>> traceAsks;
  for (TKanalDisplay* d : r.form.ChannelDisplays)
    traceAsks.push_back(std::make_unique<RepaintCount>(*d));
  auto pattern = [](int step) { return (step * 37 + step / 7) & 0xFF; };
  std::vector<int> taken(100, -1);  // the bits the analyser should hold at each position
  int step = 0;
  auto run = [&](int steps) {
    for (int k = 0; k < steps; ++k, ++step) {
      int bits = pattern(step);
      for (int i = 0; i < 8; ++i) r.Set(i, (bits >> i) & 1);
      int at = r.an.SampleIndex;
      r.b.Step();
      ASSERT_TRUE(r.an.SampleIndex == at + 1 || (at == 99 && r.an.SampleIndex == 0)) << step;
      taken[(size_t)at] = bits;
    }
  };
  auto traceHoldsEverySample = [&] {
    for (int at = 0; at < 100; ++at)
      for (int i = 0; i < 8; ++i)
        ASSERT_EQ(r.form.ChannelDisplays[(size_t)i]->Samples[at], (taken[(size_t)at] >> i) & 1)
            << "channel " << i << " sample " << at;
  };
  auto paint = [&] {
    RecordingCanvas c;
    r.form.Paint(c);
    for (TKanalDisplay* d : r.form.ChannelDisplays) d->Paint(c);
  };
  r.b.Start();
  paint();
  formAsks.asked = 0;
  run(1050);  // ten whole captures and half of the next, nothing painted
  traceHoldsEverySample();
  // The progress bar and the recording indicator, once each.
  EXPECT_LE(formAsks.asked, 2) << "per 1,050 samples";
  for (auto& t : traceAsks) EXPECT_EQ(t->asked, 1) << "per ten captures";
  EXPECT_TRUE(r.form.ProgressStale());
  paint();
  EXPECT_FALSE(r.form.ProgressStale());
  EXPECT_FALSE(r.form.ChannelDisplays[0]->FaceStale());
  // After a paint the next changes are told again.
  formAsks.asked = 0;
  for (auto& t : traceAsks) t->asked = 0;
  run(50);
  traceHoldsEverySample();
  EXPECT_GE(formAsks.asked, 1);
  EXPECT_LE(formAsks.asked, 2);
  for (auto& t : traceAsks) EXPECT_EQ(t->asked, 1);
}

TEST(AnalyserBlock, ManualTriggerAndOpenInputsReadHigh) {
  PanelBoard b;
  TBT_Analyser& an = b.Add<TBT_Analyser>();
  b.Link<TFP_Analyser>(an);
  TMyAnalyser& f = *an.AnalyserForm();
  f.SetTriggerIndex(0);
  b.Start();
  b.Step(3);
  EXPECT_FALSE(f.Aufnahme);
  f.SB_StartClick();
  b.Step(100);
  EXPECT_FALSE(f.Aufnahme);
  for (TKanalDisplay* d : f.ChannelDisplays) EXPECT_EQ(d->Samples[99], 1);
}

TEST(AnalyserBlock, SettingsBlockBytesAndRecordRoundTrip) {
  AnalyserRig r;
  r.form.ChannelLabels[0]->Caption = "ABCDEFGH";
  r.form.ChannelLabels[1]->Caption = std::string(40, 'x');
  r.form.RB_TimeClick();
  r.form.CB_TimeBase.ItemIndex = 4;
  r.form.SetTriggerIndex(2);
  r.form.ChannelDisplays[5]->TraceColor = 0x123456;
  auto bytes = BlockRecord(r.an);
  TBT_Analyser::TSettingsBlock s = r.an.Settings;
  auto block = s.Bytes();
  EXPECT_EQ(block[0], 8);
  EXPECT_EQ(std::memcmp(&block[1], "ABCDEFGH", 8), 0);
  EXPECT_EQ(block[31], 30);  // cut to 30
  EXPECT_EQ(block[248], 0);
  EXPECT_EQ(block[249], 1);
  EXPECT_EQ(block[253], 4);
  // The settings block sits right behind the common record.
  auto it = std::search(bytes.begin(), bytes.end(), block.begin(), block.end());
  EXPECT_NE(it, bytes.end());

  AnalyserRig other;
  ReadBlockRecord(other.an, bytes);
  EXPECT_EQ(other.form.ChannelLabels[0]->Caption, "ABCDEFGH");
  EXPECT_EQ(other.form.ChannelLabels[1]->Caption, std::string(30, 'x'));
  EXPECT_TRUE(other.form.RB_Time.Checked);
  EXPECT_EQ(other.form.CB_TimeBase.ItemIndex, 4);
  EXPECT_EQ(other.form.GetTriggerIndex(), 2);
  EXPECT_EQ(other.form.ChannelDisplays[5]->TraceColor, 0x123456);
  EXPECT_EQ(other.form.TriggerCombo.Items[3], "ABCDEFGH");
  EXPECT_EQ(BlockRecord(other.an), bytes);

  // Without a form: the defaults; a corrupt name length is a read error.
  TBT_Analyser lone;
  auto def = BlockRecord(lone);
  auto defBlock = lone.Settings.Bytes();
  EXPECT_EQ(defBlock[0], 6);
  EXPECT_EQ(defBlock[248], 1);
  EXPECT_EQ(defBlock[256], 40);
  auto pos = std::search(def.begin(), def.end(), defBlock.begin(), defBlock.end());
  ASSERT_NE(pos, def.end());
  *pos = 31;
  TBT_Analyser broken;
  EXPECT_THROW(ReadBlockRecord(broken, def), EReadError);
}

// ---- XY plotter ----

TEST(XYBlock, FallingEdgesAddAndResetAndTheMarkerFollows) {
  PanelBoard b;
  TLevel& x = b.Add<TLevel>();
  TLevel& y = b.Add<TLevel>();
  TLevelSource& edges = b.Source(2);
  TBTXY& xy = b.Add<TBTXY>();
  TFPXY& plot = b.Link<TFPXY>(xy);
  EXPECT_EQ(xy.Inputs[2].Name, "|Add");
  EXPECT_EQ(xy.Inputs[3].Name, "|RST");
  b.Wire(x, 0, xy, 0);
  b.Wire(y, 0, xy, 1);
  b.Wire(edges, 0, xy, 2);
  b.Wire(edges, 1, xy, 3);
  b.Start();
  // "|Add" 1, 0, 0, 1, 0: two points, each at a change from 1 to 0.
  Extended xs[] = {1, 2, 3, 4, 5};
  bool adds[] = {true, false, false, true, false};
  for (int i = 0; i < 5; ++i) {
    x.Value = xs[i];
    y.Value = xs[i] * 2;
    edges.Levels[0] = adds[i];
    b.Step(2);
  }
  ASSERT_EQ(plot.Chart.Curves[0]->Points.size(), 2u);
  EXPECT_EQ(plot.Chart.Curves[0]->Points[0]->X, 2);
  EXPECT_EQ(plot.Chart.Curves[0]->Points[1]->Y, 10);
  // The hotkey "= ADD" adds the current point too.
  x.Value = -7;
  b.Step(2);
  ASSERT_TRUE(plot.OnAdd);
  plot.OnAdd(plot, nullptr);
  EXPECT_EQ(plot.Chart.Curves[0]->Points.size(), 3u);
  // Outside the x range: not added, but the marker still moves.
  x.Value = 50;
  b.Step(2);
  xy.TimerTick();
  EXPECT_EQ(plot.CursorMarker.Left(), plot.Chart.Raster.XToPixel(50) - 2);
  // A reset and an add in one step leave exactly the new point.
  x.Value = 1;
  edges.Levels[0] = true;
  edges.Levels[1] = true;
  b.Step(2);
  edges.Levels[0] = false;
  edges.Levels[1] = false;
  b.Step(2);
  EXPECT_EQ(plot.Chart.Curves[0]->Points.size(), 1u);
  b.Stop();
  EXPECT_EQ(plot.Chart.Curves[0]->Points.size(), 1u);  // stopping keeps the points
}

TEST(XYBlock, AnOldRecordWithThreeInputsGetsTheResetInput) {
  TBTXY xy;
  xy.SetInputCount(3);
  auto bytes = BlockRecord(xy);
  TBTXY back;
  ReadBlockRecord(back, bytes);
  EXPECT_EQ(back.InputCount, 4);
  EXPECT_EQ(back.Inputs[3].Name, "|RST");
  EXPECT_EQ(back.Inputs[2].Name, "|Add");
}

}  // namespace
