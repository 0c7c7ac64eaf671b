/*
 * Records up to four inputs on a panel recorder and, if allowed, plays a recording back on the
 * outputs. Falling edges seen in Calculate, or callbacks from the element, start and stop a run.
 * During a run the element's timer calls SampleTick, which either stores the inputs or puts stored
 * samples on the outputs. Running and Playing together give the state: stopped, recording or
 * playing. StopRun ends a run and exports it if it was a recording with an export prefix.
 */
#include "blocks/panel/Bt_graf.h"

#include <chrono>
#include <ctime>

#include "core/BlockDialog.h"
#include "core/Geometry.h"
#include "panel/recorders/FP_Yt_Schreiber.h"
#include "platform/Locale.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "services/Globals.h"
#include "services/Helpers.h"
#include "services/Props.h"
#include "services/Translate.h"

namespace {
constexpr TColor kGrey = 0x808080;
constexpr TColor kRed = 0x0000FF;
constexpr TColor kBlue = 0xFF0000;
constexpr TColor kGreen = 0x008000;

double NowAsDateTime() {
  auto now = timing::Time().WallClock();
  double secs = std::chrono::duration<double>(now.time_since_epoch()).count();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  // Days as a floating-point date: 25569 is the day number of 1 January 1970 counted from 30
  // December 1899, and the UTC offset shifts the seconds to local time. Local noon on that day
  // gives 25569.5.
  return 25569.0 + (secs + (double)local.tm_gmtoff) / 86400.0;
}
}  // namespace

const TBlockClass TBTGraf::Row{
    .Name = "TBTGraf",
    .TypeName = {"Y(t)-Schreiber", "Y(t)-plotter", "Plotteur Y(t)"},
    .LibraryPage = "Schreiber.bib",
    .Prefix = {"YT"},
    .Inputs = 6,
    .Outputs = 0,
    .HelpContext = 18065,
    .ElementClass = "TFPGraf",
    .HasProperties = true,
    .Create = &Construct<TBTGraf>,
    .LibraryOrder = 1,
};

TBTGraf::TBTGraf() : TBTFront(Row) {
  NameInputs();
  NameOutputs();
}

// The recorder may outlive the block: it keeps no callback into it. The link itself stays, so
// the base tells the element that its block is gone.
TBTGraf::~TBTGraf() { DetachRecorder(); }

TFPGraf* TBTGraf::Recorder() const { return ElementAs<TFPGraf>(); }

std::string TBTGraf::GetTypeName() {
  return ByLanguage("Y(t)-Schreiber", "Y(t)-plotter", "Plotteur Y(t)");
}

// The callbacks capture the block, so they must be emptied while the old link still leads to the
// recorder. The timer is stopped too, since its handler would call SampleTick.
void TBTGraf::DetachRecorder() {
  if (TFPGraf* old = Recorder()) {
    old->OnIntervalChanged = nullptr;
    old->OnRecord = nullptr;
    old->OnPlay = nullptr;
    old->OnStop = nullptr;
    old->SampleTimer.SetEnabled(false);
    old->SampleTimer.OnTimer = nullptr;
  }
}

void TBTGraf::SetElement(TFP_Element* element) {
  DetachRecorder();
  TBTFront::SetElement(element);
  if (TFPGraf* g = Recorder()) {
    g->OnIntervalChanged = [this] { IntervalChanged(); };
    g->OnRecord = [this] { StartRecording(); };
    g->OnPlay = [this] { StartPlayback(); };
    g->OnStop = [this] { StopRun(); };
  }
}

bool TBTGraf::AcceptsPinCounts(int inputs, int outputs) const {
  return (inputs == 6 && outputs == 0) || (inputs == 7 && outputs == 6);
}

void TBTGraf::NameInputs() {
  // |PLY comes last, so the first six inputs keep their index with playback on or off.
  static const char* const names[] = {"|REC", "|STP", "E1", "E2", "E3", "E4", "|PLY"};
  for (size_t i = 0; i < Inputs.size() && i < 7; ++i) Inputs[i].Name = names[i];
}

void TBTGraf::NameOutputs() {
  static const char* const names[] = {"REC", "PLY", "O4", "O3", "O2", "O1"};
  for (size_t i = 0; i < Outputs.size() && i < 6; ++i) Outputs[i].Name = names[i];
}

void TBTGraf::SetAllowPlayback(bool on) {
  AllowPlayback = on;
  if (on) {
    SetOutputCount(6);
    SetInputCount(7);
  } else {
    SetOutputCount(0);
    SetInputCount(6);
  }
  NameInputs();
  NameOutputs();
}

namespace {
// Playback: the record keeps the flag (the pins follow in the pin counts); the dialog sets the
// playback input with it.
const TFieldTable<TBTGraf>& GrafFields() {
  using G = TBTGraf;
  using F = TFieldOf<G>;
  static const TFieldTable<G> table{
      {
          F::Boolean("AllowPlayback", &G::AllowPlayback).Since(40),
          F::DialogOnly("Playback", &G::AllowPlayback,
                        [](G& g, bool allow) {
                          if (allow != g.AllowPlayback || (int)g.Inputs.size() != (allow ? 7 : 6))
                            g.SetAllowPlayback(allow);
                        })
              .CheckRow("Wiedergabe"),
      },
      {},
      [](G& g, const TStagedFields& staged) {
        if (!staged.Find("AllowPlayback")) return;
        g.NameInputs();
        g.NameOutputs();
      }};
  return table;
}
}  // namespace

const TBlockFields* TBTGraf::ClassFields() const { return BlockFields<TBTGraf, &GrafFields>(); }

int TBTGraf::EditProperties() {
  TBlockDialog dlg(*this);
  dlg.Sheet().AddCaptionProp(Translate("Optionen"));
  dlg.Add(*this, TIOBauteil::OptionFields(), "Label");
  dlg.Add(*this, GrafFields(), "Playback");
  return dlg.Show();
}

void TBTGraf::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  const int cx = BodyRect.Left + BodyRect.Width() / 2, cy = BodyRect.Top + BodyRect.Height() / 2;
  canvas.Font = TFont{};
  canvas.Font.Height = 50;
  canvas.Font.Style = 1 | 2;  // bold italic
  canvas.Font.Color = kGrey;
  canvas.Brush.Style = TBrushStyle::bsClear;
  canvas.TextOut(cx - 46, cy - 100, "Y( t )");
  canvas.Pen = TPen{Selected ? kRed : clBlack, 3};
  canvas.Line(cx - 26, cy + 34, cx - 26, cy - 36);
  canvas.Line(cx - 26, cy - 36, cx - 20, cy - 30);
  canvas.Line(cx - 26, cy - 36, cx - 32, cy - 30);
  canvas.Line(cx - 30, cy + 30, cx + 39, cy + 30);
  canvas.Line(cx + 39, cy + 30, cx + 33, cy + 36);
  canvas.Line(cx + 39, cy + 30, cx + 33, cy + 24);
  canvas.Pen = TPen{kRed, 3};
  TPoint curve[3] = {{cx - 26, cy + 30}, {cx - 6, cy - 10}, {cx + 29, cy - 10}};
  canvas.Polyline(curve, 3);
  canvas.Pen = TPen{kBlue, 3};
  canvas.Line(cx - 26, cy + 18, cx + 29, cy + 18);
  canvas.Font.Style = 0;
}

// ============================================================================ simulation

void TBTGraf::SimPrepare() {
  TBTFront::SimPrepare();
  TFPGraf* g = Recorder();
  if (!g) return;
  g->LoadedFromFile = false;
  g->ImportFile = FindDataFile(g->ImportFile);
  // After a successful import SimStart leaves the loaded chart in place instead of clearing it.
  if (!g->ImportFile.empty() && paths::FileExists(g->ImportFile) && g->ImportGrf(g->ImportFile))
    g->LoadedFromFile = true;
  g->ControlBar.SB_Play.SetVisible(AllowPlayback);
  if (TRecorderMenuItem* play = g->MenuItem(13)) play->Visible = AllowPlayback;
}

void TBTGraf::SimStart() {
  // Comes first, so that a running recording is exported before ClearRecording empties the chart.
  StopRun();
  if (TFPGraf* g = Recorder(); g && !g->LoadedFromFile) {
    g->SampleInterval = (double)Interval;
    g->ClearRecording();
  }
  SampleCount = 0;
  MinuteCount = 0;
  DecimationCounter = 0;
  // Channel k is input k + 2, behind |REC and |STP. The connections are noted here and hold until
  // the next start.
  for (size_t k = 0; k < 4; ++k)
    ChannelConnected[k] = k + 2 < Inputs.size() && Inputs[k + 2].Connected;
  PrevRec = PrevStp = PrevPly = false;
}

void TBTGraf::IntervalChanged() {
  TFPGraf* g = Recorder();
  if (!g) return;
  Interval = g->SampleInterval;
  // The view moves on about every 0.1 s: an interval of 0.02 s gives 5 samples per move, while 1 s
  // rounds to 0 and is raised to 1. The counter starts one short, so the next recorded sample
  // completes a group.
  Decimation = (uint8_t)RoundHalfEven(0.1L / Interval);
  if (Decimation == 0) Decimation = 1;
  DecimationCounter = (uint16_t)(Decimation - 1);
}

void TBTGraf::StartTimer() {
  TFPGraf* g = Recorder();
  if (!g) return;
  // 0.25 s gives 250 ms. Above 60 s the timer runs at one minute and SampleTick counts the
  // minutes.
  int ms = Interval > 60 ? 60000 : (int)RoundHalfEven(Interval * 1000);
  g->SampleTimer.SetInterval(ms < 1 ? 1 : ms);
  MinuteCount = 0;
  g->SampleTimer.OnTimer = [this] { SampleTick(); };
  g->SampleTimer.SetEnabled(true);
}

void TBTGraf::StartRecording() {
  TFPGraf* g = Recorder();
  if (!g) return;
  if (Running) StopRun();
  SimStart();
  g->ControlBar.StatusLabel.Font.Color = kRed;
  g->ControlBar.StatusLabel.SetCaption("REC");
  // The element's timebase takes effect and the recording starts on an empty chart.
  g->ApplyTimebase();
  StartTimer();
  Running = true;
  Playing = false;
  PlayPosition = g->FirstVisibleSample();
  g->SetRecordingState(true);
  g->Chart.SetStartZeit(NowAsDateTime());
}

void TBTGraf::StartPlayback() {
  TFPGraf* g = Recorder();
  if (!g || !AllowPlayback || Playing) return;
  // Must come before Playing is set: StopRun exports a recording only while Playing is false, and
  // it clears the flag at its end.
  if (Running) StopRun();
  Playing = true;
  g->Playing = true;
  g->ControlBar.StatusLabel.Font.Color = kGreen;
  g->ControlBar.StatusLabel.SetCaption("PLAY");
  g->ApplyTimebase();  // no clearing: the element is playing
  StartTimer();
  Running = true;
  PlayPosition = g->FirstVisibleSample();
  g->SetRecordingState(true);
}

std::string TBTGraf::ExportName() const {
  TFPGraf* g = Recorder();
  // An empty name tells StopRun not to export.
  if (!g || g->ExportPrefix.empty()) return {};
  std::string name;
  if (g->OverwriteExport) {
    name = g->ExportPrefix + ".GRF";
  } else {
    std::time_t t = std::chrono::system_clock::to_time_t(timing::Time().WallClock());
    std::tm tm{};
    localtime_r(&t, &tm);
    const TLocaleInfo& li = LocaleInfo();
    std::string date = FormatDateTimePattern(li.ShortDateFormat, tm.tm_year + 1900, tm.tm_mon + 1,
                                             tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    std::string time = FormatDateTimePattern(li.LongTimeFormat, tm.tm_year + 1900, tm.tm_mon + 1,
                                             tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    name = g->ExportPrefix + " " + MakeValidFileName(date) + " " + MakeValidFileName(time) + ".GRF";
  }
  // Colons still in the name, from the prefix for instance, become dots: "Log:1.GRF" turns into
  // "Log.1.GRF".
  for (char& c : name)
    if (c == ':') c = '.';
  return name;
}

void TBTGraf::StopRun() {
  // A second call does nothing, so a recording is not exported twice.
  if (!Running) return;
  TFPGraf* g = Recorder();
  if (g) {
    PlayPosition = g->FirstVisibleSample();
    g->ControlBar.StatusLabel.Font.Color = clBlack;
    g->ControlBar.StatusLabel.SetCaption("STOP");
    g->SetRecordingState(false);
    g->SampleTimer.SetEnabled(false);
    g->SampleTimer.OnTimer = nullptr;
    if (!Playing) {
      std::string name = ExportName();
      if (!name.empty())
        g->ExportGrf(paths::BesideProgramForWrite(ProgramSettings().ProgramDir, "Data/" + name,
                                                  paths::UserFolder::Data));
    }
  }
  // Cleared last, since Playing decides above whether to export.
  Running = false;
  Playing = false;
}

void TBTGraf::SampleTick() {
  if (!Running) return;
  TFPGraf* g = Recorder();
  if (!g) return;
  // At 120 s the first minute tick is counted and returns (120 > 60), and the second samples (120
  // > 120 is false). An interval of 150 s is sampled at the third tick, after 180 s.
  if (Interval > 60 && Interval > (MinuteCount + 1) * 60.0L) {
    ++MinuteCount;
    return;
  }
  if (!Playing) {
    bool any = false;
    for (int k = 0; k < 4; ++k) {
      if (!ChannelConnected[(size_t)k]) continue;
      any = true;
      Extended v = GetAnalogInput(k + 2);
      // The outputs run backwards: channel 0 goes to output 5 (O1), channel 3 to output 2 (O4).
      if (AllowPlayback) SetAnalogOutput(5 - k, v);
      // The time is the sample number times the interval, not a clock reading: at 0.5 s the third
      // sample (SampleCount 2) lies at 1.0.
      g->AddPoint(k, (double)(Interval * SampleCount), (double)v);
      MinuteCount = 0;
    }
    ++SampleCount;
    if (++DecimationCounter >= Decimation) {
      if (any) g->AdvanceView(Decimation);
      DecimationCounter = 0;
    }
    return;
  }
  if (PlayPosition < 0) PlayPosition = 0;
  bool found = false;
  for (int k = 0; k < 4; ++k) {
    const auto& ch = g->Channels[(size_t)k];
    // Channels may differ in length; one that has run out is skipped while the others play on.
    if ((int64_t)ch.size() > PlayPosition) {
      const ChartPoint& p = ch[(size_t)PlayPosition];
      SetAnalogOutput(5 - k, p.Y);
      found = true;
      if (k == 0)
        g->Chart.CursorLine.SetBounds(g->Chart.Raster.XToPixel(p.X), 0, 1,
                                      g->Chart.Raster.Height());
    }
    MinuteCount = 0;
  }
  // Playback ends when no channel has a sample at this position or the position has passed the
  // last visible one. OnStop leads back to StopRun.
  if (!found || g->LastVisibleSample() < PlayPosition) {
    if (g->OnStop) g->OnStop();
  }
  ++PlayPosition;
  ++SampleCount;
}

void TBTGraf::Calculate() {
  if (AllowPlayback && OutputCount >= 2) {
    // Set before the edges are looked at, so a start or stop from this pass shows in the next one.
    SetDigitalOutput(1, Playing);
    SetDigitalOutput(0, Running && !Playing);
  }
  bool a = GetDigitalInput(0), b = GetDigitalInput(1);
  // Stop is looked at first: when |STP and |REC fall together during a run, it ends and a new
  // recording begins in the same pass. |REC also goes before |PLY, as StartRecording sets Running.
  if (Running && !b && PrevStp) StopRun();
  if (!Running && !a && PrevRec) StartRecording();
  bool c = false;
  if (AllowPlayback && InputCount >= 7) {
    c = GetDigitalInput(6);
    if (!Running && !c && PrevPly) StartPlayback();
  }
  // Stored at the end, because StartRecording passes through SimStart, which clears these three.
  PrevRec = a;
  PrevStp = b;
  PrevPly = c;
}
