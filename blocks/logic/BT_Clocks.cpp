/*
 * Simulation blocks that generate, measure or delay signals over time, with their library rows,
 * dialogs and drawing. SimStart sets the starting state, then Calculate samples the inputs,
 * compares the elapsed time and drives the outputs by pin index. The fast clocks, the frequency
 * counter and the monoflops measure time with Now and Seconds; the slow clock and the on/off delay
 * count TimerTick calls; the power-on reset reads milliseconds; the step delay counts its own
 * Calculate calls. Time is looked at just when one of these methods runs, so a change falls on the
 * first call at or after its due time.
 */
#include "blocks/logic/BT_Clocks.h"

#include <cmath>

#include "blocks/BlockDrawing.h"
#include "blocks/analog/AnalogCommon.h"
#include "core/BlockDialog.h"
#include "platform/TimeSource.h"
#include "services/DecimalText.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/StateFields.h"
#include "services/Translate.h"

namespace {
constexpr const char* kPage = "timer.bib";
constexpr const char* kF[] = {"f"};
constexpr const char* kClk[] = {"CLK"};
constexpr const char* kClkIn[] = {"CLK"};
// The monoflops find these pins by position: the trigger is input 0 and the reset is the last
// input, which leaves index 1 for the "T" of the adjustable one. A new input has to go between
// them.
constexpr const char* kMfIn[] = {"|E", "/RST"};
constexpr const char* kMfdIn[] = {"|E", "T", "/RST"};
// Index 0 is the inverse of the pulse and index 1 the pulse itself; DriveRest, Calculate and
// StateFields write them in this order.
constexpr const char* kMfOut[] = {"/Q", "Q"};
constexpr const char* kIn[] = {"In"};
constexpr const char* kOut[] = {"Out"};
constexpr const char* kE[] = {"E"};
constexpr const char* kA[] = {"A"};

int64_t Now() { return timing::Time().Counter(); }
Extended CounterFrequency() { return (Extended)timing::Time().Frequency(); }
// The division is done in Extended, so fractions of a second survive: at a frequency of 10,000,000
// counts per second, 5000 counts give 0.0005 s.
Extended Seconds(int64_t counts) { return (Extended)counts / CounterFrequency(); }

using blockdraw::CentreX;
using blockdraw::CentreY;

void PolyLine(TCanvas& canvas, const TIOBauteil& b, std::initializer_list<int> xy) {
  TPoint pts[16];
  int n = 0;
  // The list holds x and y in turn. Points after the sixteenth are dropped and a lone last value
  // is ignored; SquareWave, the longest caller, uses 12 points.
  for (auto it = xy.begin(); it + 1 < xy.end() && n < 16; it += 2) pts[n++] = TPoint{it[0], it[1]};
  canvas.Pen.Style = TPenStyle::psSolid;
  canvas.Pen.Color = b.Selected ? clRed : clBlack;
  canvas.Pen.Width = 2;
  canvas.Polyline(pts, n);
  canvas.Pen.Width = 1;
}

void SquareWave(TCanvas& canvas, const TIOBauteil& b) {
  int cx = CentreX(b.BodyRect), t = b.BodyRect.Top;
  PolyLine(canvas, b, {cx - 25, t + 20, cx - 20, t + 20, cx - 20, t + 40, cx - 10, t + 40,
                       cx - 10, t + 20, cx,      t + 20, cx,      t + 40, cx + 10, t + 40,
                       cx + 10, t + 20, cx + 20, t + 20, cx + 20, t + 40, cx + 25, t + 40});
}

void Letters(TCanvas& canvas, const TIOBauteil& b, int height, uint8_t style, int x, int y,
             const char* text) {
  canvas.Font.Name = "ARIAL";
  canvas.Font.Height = height;
  canvas.Font.Style = style;
  canvas.Font.Escapement = 0;
  canvas.Font.Color = b.Selected ? clRed : clBlack;
  // With the clear brush the text does not paint a filled box over the symbol; the solid brush is
  // put back for later drawing.
  canvas.Brush.Style = TBrushStyle::bsClear;
  canvas.TextOut(x, y, text);
  canvas.Brush.Style = TBrushStyle::bsSolid;
}

// A block dialog of the rows of `table` in table order, then the options.
template <class B>
int FieldDialog(B& block, const TFieldTable<B>& table) {
  TBlockDialog dlg(block);
  dlg.AddAll(block, table);
  dlg.AddOptions();
  return dlg.Show();
}
}  // namespace

// ---- rows ----

const TBlockClass TBTHiTakt::Row{
    .Name = "TBTHiTakt",
    .TypeName = {"Taktgenerator\r1Hz...1kHz", "Pulse generator\r1Hz...1kHz",
                 "Impulsion\r1Hz...1kHz"},
    .LibraryPage = kPage,
    .Prefix = {"G"},
    .Outputs = 1,
    .InputNames = kBlankPins,
    .OutputNames = kBlankPins,
    .HelpContext = 18275,
    .HasProperties = true,
    .Create = &Construct<TBTHiTakt>,
    .LibraryOrder = 1,
};

const TBlockClass TBTVCO::Row{
    .Name = "TBTVCO",
    .TypeName = {"Takt, einstellbar\r0.01Hz...1kHz", "Pulse, adjustable\r0.01Hz...1kHz",
                 "Impulsion ajustable\r0.01Hz...1kHz"},
    .LibraryPage = kPage,
    .Prefix = {"VCO"},
    .Inputs = 1,
    .Outputs = 1,
    .InputNames = PinList(kF),
    .OutputNames = PinList(kClk),
    .HelpContext = 18290,
    .Create = &Construct<TBTVCO>,
    .LibraryOrder = 3,
};

const TBlockClass TBTTaktgeber_ES::Row{
    .Name = "TBTTaktgeber_ES",
    .TypeName = {"Takt, einstellbar\r0,1s...1000s", "Pulse, adjustable\r0,1s...1000s",
                 "Impulsion ajustable\r0,1s...1000s"},
    .LibraryPage = kPage,
    .Prefix = {"G"},
    .Inputs = 1,
    .Outputs = 1,
    .InputNames = PinList(kF),
    .OutputNames = PinList(kClk),
    .HelpContext = 18285,
    .Create = &Construct<TBTTaktgeber_ES>,
    .LibraryOrder = 2,
};

const TBlockClass TBTFreqCount::Row{
    .Name = "TBTFreqCount",
    .TypeName = {"Frequenzz\xE4hler", "Frequency\rcounter", "Compteur\rfr\xE9quence"},
    .LibraryPage = kPage,
    .Prefix = {"FC"},
    .Inputs = 1,
    .Outputs = 1,
    .InputNames = PinList(kClkIn),
    .OutputNames = PinList(kF),
    .HelpContext = 18510,
    .Create = &Construct<TBTFreqCount>,
    .LibraryOrder = 9,
};

const TBlockClass TBTMonoFlop::Row{
    .Name = "TBTMonoFlop",
    .TypeName = {"MonoFlop", "Mono-flop", "Monoflop"},
    .LibraryPage = kPage,
    .Prefix = {"MF"},
    .Inputs = 2,
    .Outputs = 2,
    .InputNames = PinList(kMfIn),
    .OutputNames = PinList(kMfOut),
    .HelpContext = 18280,
    .HasProperties = true,
    .Create = &Construct<TBTMonoFlop>,
    .LibraryOrder = 4,
};

const TBlockClass TBTMonoFlopDyn::Row{
    .Name = "TBTMonoFlopDyn",
    .TypeName = {"MonoFlop, einstellbar", "Mono-flop", "Monoflop ajustable"},
    .LibraryPage = kPage,
    .Prefix = {"MFD"},
    .Inputs = 3,
    .Outputs = 2,
    .InputNames = PinList(kMfdIn),
    .OutputNames = PinList(kMfOut),
    .HelpContext = 18281,
    .HasProperties = true,
    .Create = &Construct<TBTMonoFlopDyn>,
    .LibraryOrder = 5,
};

const TBlockClass TBTOnOffDelay::Row{
    .Name = "TBTOnOffDelay",
    .TypeName = {"Schaltverz\xF6gerung", "Switch delay", "Interrupteur\rtemporis\xE9"},
    .LibraryPage = kPage,
    .Prefix = {"DLY"},
    .Inputs = 1,
    .Outputs = 1,
    .InputNames = PinList(kIn),
    .OutputNames = PinList(kOut),
    .HelpContext = 18295,
    .HasProperties = true,
    .Create = &Construct<TBTOnOffDelay>,
    .LibraryOrder = 6,
};

const TBlockClass TBTPowerOnReset::Row{
    .Name = "TBTPowerOnReset",
    .TypeName = {"Power-On-Reset", "Power-On-Reset", "Reset \xE0 la mise\rsous tension"},
    .LibraryPage = kPage,
    .Prefix = {"PON"},
    .Outputs = 1,
    .InputNames = kBlankPins,
    .OutputNames = kBlankPins,
    .HelpContext = 18540,
    .Create = &Construct<TBTPowerOnReset>,
    .LibraryOrder = 8,
};

const TBlockClass TBTVerzoegerung::Row{
    .Name = "TBTVerzoegerung",
    .TypeName = {"Verz\xF6gerung", "Delay", "D\xE9lais"},
    .LibraryPage = kPage,
    .Prefix = {"DLY"},
    .Inputs = 1,
    .Outputs = 1,
    .InputNames = PinList(kE),
    .OutputNames = PinList(kA),
    .HelpContext = 18535,
    .HasProperties = true,
    .Create = &Construct<TBTVerzoegerung>,
    .LibraryOrder = 7,
};

// ---- fast clock ----

TBTHiTakt::TBTHiTakt() : TGrundBT(Row) { WantsTimerTick = 1; }

// The count starts at 1, so the first change comes one half period after the start; with 0 it
// would be due in the first step.
void TBTHiTakt::SimStart() {
  AnchorCount = Now();
  Level = 0;
  SetDigitalOutput(0, false);
  ChangeNumber = 1;
}

// Changes lie on the grid of whole half periods from the anchor; after 1000 changes the anchor
// moves on by exactly those 1000 half periods, so no half period comes out longer.
void TBTHiTakt::Calculate() {
  // A stored frequency outside the dialog's range is held inside it.
  int32_t f = Frequency < 1 ? 1 : Frequency > 1000 ? 1000 : Frequency;
  // The half period in seconds: 0.5 at 1 Hz, 0.0005 at 1000 Hz.
  Extended h = 1.0L / (2.0L * f);
  Extended elapsed = Seconds(Now() - AnchorCount);
  // Change k is due k half periods after the anchor, so at 1000 Hz the third falls at 1.5 ms. One
  // call makes at most one change; after a late step the next calls catch up one by one, because
  // the due times do not move.
  if (ChangeNumber * h > elapsed) return;
  Level = !Level;
  SetDigitalOutput(0, Level != 0);
  if (++ChangeNumber >= 1001) {
    // At 1000 Hz the anchor moves on by 0.5 s, and change 1001 of the old anchor becomes change 1
    // of the new one, due at the same moment. Rounding to whole counts happens once per 1000
    // changes instead of at each change, which keeps the drift small.
    AnchorCount += std::llround(1000 * h * CounterFrequency());
    ChangeNumber = 1;
  }
}

const TFieldTable<TBTHiTakt>& TBTHiTakt::Fields() {
  using F = TFieldOf<TBTHiTakt>;
  // Built at the first call and shared by all blocks of the class; it holds pointers to members,
  // not values of one block.
  static const TFieldTable<TBTHiTakt> table{
      F::Integer("Frequency", &TBTHiTakt::Frequency)
          .SpinRow("Frequenz", 1, 1000, 64)
          .Suffix(" [Hz]"),
  };
  return table;
}

int TBTHiTakt::EditProperties() { return FieldDialog(*this, Fields()); }

std::string TBTHiTakt::GetHint() {
  return TGrundBT::GetHint() + "\rf = " + std::to_string(Frequency) + " Hz";
}

const TBlockFields* TBTHiTakt::ClassFields() const { return BlockFields<TBTHiTakt>(); }

void TBTHiTakt::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  SquareWave(canvas, *this);
}

// ---- adjustable fast clock ----

TBTVCO::TBTVCO() : TGrundBT(Row) { WantsTimerTick = 1; }

// The anchor is the time of the last ideal change, so no change number is needed here.
void TBTVCO::SimStart() {
  AnchorCount = Now();
  Level = 0;
  SetDigitalOutput(0, false);
}

// Each change is timed from the previous ideal change, with the frequency of this step.
void TBTVCO::Calculate() {
  double f = (double)GetAnalogInput(0);
  if (!(f >= 0.01)) f = 0.01;  // also an open input and NaN
  if (f > 1000) f = 1000;
  // Keeps the limited value, not the raw input, so the field stays within 0.01 to 1000.
  Frequency = f;
  Extended h = 1.0L / (2.0L * f);
  if (h > Seconds(Now() - AnchorCount)) return;
  Level = !Level;
  SetDigitalOutput(0, Level != 0);
  // Moving on by the half period, and not to the present time, keeps a late step from lengthening
  // the following half periods. At 50 Hz the anchor advances 0.01 s even if the step came 0.012 s
  // after it.
  AnchorCount += std::llround(h * CounterFrequency());
}

void TBTVCO::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  SquareWave(canvas, *this);
}

// ---- slow adjustable clock ----

TBTTaktgeber_ES::TBTTaktgeber_ES() : TGrundBT(Row) {
  WantsTimerTick = 1;
  HalfPeriodTicks = 1;
}

// Level is left alone, so the first Calculate drives the level at which the last run ended.
void TBTTaktgeber_ES::SimStart() { TickCount = 0; }

// This drives the output and sets the half period; TimerTick changes Level alone, so a change
// reaches the output with the next Calculate.
void TBTTaktgeber_ES::Calculate() {
  SetDigitalOutput(0, Level != 0);
  // An input of 0.25 gives 2.5 and so 2 ticks, 0.75 gives 7.5 and so 8.
  Extended ticks = std::nearbyint(GetAnalogInput(0) * 10);  // halves to even
  // The negated test also sends NaN to the shortest half period, before the cast to an integer.
  // The upper limit of 10000 ticks is a half period of 500 s, reached at an input of 1000.
  if (!(ticks > 0)) HalfPeriodTicks = 1;
  else if (ticks > 10000) HalfPeriodTicks = 10000;
  else HalfPeriodTicks = (int32_t)ticks;
}

// The level changes when the tick count reaches the half period: an input of 1.0 (10 ticks)
// gives a period of 1.0 s.
void TBTTaktgeber_ES::TimerTick() {
  // The comparison is "at least", so a half period lowered below the running count takes effect at
  // the next tick.
  if (++TickCount >= HalfPeriodTicks) {
    Level = !Level;
    TickCount = 0;
  }
}

void TBTTaktgeber_ES::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  SquareWave(canvas, *this);
}

// ---- frequency counter ----

TBTFreqCount::TBTFreqCount() : TGrundBT(Row) { WantsTimerTick = 1; }

void TBTFreqCount::SimStart() {
  EdgeCount = 0;
  GateCount = Now();
  SetAnalogOutput(0, 0.0L);
  SmoothedFrequency = 0;
}

// Above 100 Hz the output is the number of rising edges in a gate of one second; at or below it
// the reciprocal of the last period, weighted 9999 : 1 against the value before.
void TBTFreqCount::Calculate() {
  // One reading serves the whole step, so the edge and the gate are measured at the same moment.
  int64_t c = Now();
  bool in = GetDigitalInput(0);
  if (in && !PrevClock) {
    // Two edges on the same counter reading would make the period zero and the division below
    // invalid. Such an edge is still counted for the gate.
    if (c != LastEdgeCount) {
      Extended p = Seconds(c - LastEdgeCount);
      // With a period of 0.02 s and an old value of 40 this is (499950 + 40) / 10000 = 49.999, so
      // the new period dominates almost entirely.
      SmoothedFrequency = (9999 / p + SmoothedFrequency) / 10000;
    }
    ++EdgeCount;
    LastEdgeCount = c;
  }
  PrevClock = in ? 1 : 0;
  // The elapsed time is rounded to 10 microseconds, so the gate closes from 0.999995 s on.
  if (std::llround(Seconds(c - GateCount) * 100000) >= 100000) {
    // The smoothed value chooses the method. Counting edges resolves whole hertz, which is too
    // coarse for slow signals: 2.5 Hz would show as 2 or 3, while the reciprocal of the period
    // keeps the fraction.
    SetAnalogOutput(0, SmoothedFrequency > 100 ? (Extended)EdgeCount : SmoothedFrequency);
    EdgeCount = 0;
    GateCount = c;
  }
}

void TBTFreqCount::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  Letters(canvas, *this, 60, fsItalic, CentreX(BodyRect) - 10, CentreY(BodyRect) - 42, "f");
}

// ---- monoflops ----

void TMonoFlopBlock::DriveRest() {
  SetDigitalOutput(0, true);
  SetDigitalOutput(1, false);
}

void TMonoFlopBlock::SimStart() {
  DriveRest();
  Triggered = 0;
}

// The duration is read before the pulse is tested, so the test uses the input of the same step. A
// change of "T" during a pulse therefore alters the pulse already running.
void TMonoFlopBlock::Calculate() {
  bool e = GetDigitalInput(0);
  ReadDuration();
  // A low reset wins over the trigger and ends a running pulse at once.
  if (!GetDigitalInput(InputCount - 1)) {
    DriveRest();
    Triggered = 0;
  } else {
    // A falling edge starts the pulse; with Retrigger one during the pulse starts it again.
    if (!e && PrevE && (Retrigger || !Triggered)) {
      Triggered = 1;
      SetDigitalOutput(0, false);
      SetDigitalOutput(1, true);
      // The start is taken again at each accepted edge, so with Retrigger the pulse ends one full
      // duration after the last edge.
      StartCount = Now();
    }
    if (Triggered && PulseOver(Seconds(Now() - StartCount))) {
      Triggered = 0;
      DriveRest();
    }
  }
  // Also updated during reset: an edge that falls while the reset is low is lost, and releasing
  // the reset with the trigger already low starts no pulse.
  PrevE = e ? 1 : 0;
}

// A restored pulse lasts one full duration from the new start.
void TMonoFlopBlock::StateFields(TStateFields& s) {
  s.Bool("Triggered", Triggered, false);
  // Saving ends here; the outputs and the start time are touched when loading only.
  if (!s.Loading()) return;
  SetDigitalOutput(0, !Triggered);
  SetDigitalOutput(1, Triggered != 0);
  // Only the flag is in the stored state, not the start time, so the pulse needs a new start to be
  // measured from.
  StartCount = Now();
}

void TMonoFlopBlock::PaintPulse(TCanvas& canvas, int top) {
  int cx = CentreX(BodyRect);
  PolyLine(canvas, *this,
           {cx - 15, top + 16, cx - 8, top + 16, cx - 8, top, cx + 8, top, cx + 8, top + 16,
            cx + 15, top + 16});
  // The clock wedge at input 0.
  int y = Inputs[0].Y;
  // The wedge stands on the right edge when mirrored and on the left otherwise, and points into
  // the body either way.
  int edge = Mirrored ? BodyRect.Right : BodyRect.Left;
  int dx = Mirrored ? -16 : 16;
  canvas.Pen.Width = 1;
  canvas.Pen.Color = Selected ? clRed : clBlack;
  canvas.MoveTo(edge, y - 12);
  canvas.LineTo(edge + dx, y);
  canvas.LineTo(edge, y + 12);
}

TBTMonoFlop::TBTMonoFlop() : TMonoFlopBlock(Row) { WantsTimerTick = 1; }

void TBTMonoFlop::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintPulse(canvas, BodyRect.Top + 24);
}

// The integer is the duration in 50 ms ticks of old files; from version 40 on the record holds
// the flag and the duration in seconds. The integer is written back as it was read.
const TFieldTable<TBTMonoFlop>& TBTMonoFlop::Fields() {
  using F = TFieldOf<TBTMonoFlop>;
  static const TFieldTable<TBTMonoFlop> table = TFieldTable<TBTMonoFlop>{
      {
          F::Integer("DurationTicks", &TBTMonoFlop::LegacyTicks),
          F::Boolean("Retrigger", &TBTMonoFlop::Retrigger)
              .Since(40)
              .CheckRow("Retrigger")
              .Verbatim(),
          F::Float("Duration", &TBTMonoFlop::Duration).Since(40).DecimalRow("Dauer").Suffix(" [s]"),
      },
      {},
      [](TBTMonoFlop& m, const TStagedFields& staged) {
        // Runs for a record without "Duration": 20 old ticks become 20 * 0.05 = 1.0 s. When the
        // field is present, the ticks do not affect the duration.
        if (!staged.Find("Duration")) m.Duration = m.LegacyTicks * 0.05L;
      }}.Shown({.Rows = {"Duration", "Retrigger"}});
  return table;
}

std::string TBTMonoFlop::GetHint() {
  return TGrundBT::GetHint() + "\r" + GeneralText(Duration, 15, 1) + " s";
}

const TBlockFields* TBTMonoFlop::ClassFields() const { return BlockFields<TBTMonoFlop>(); }

TBTMonoFlopDyn::TBTMonoFlopDyn() : TMonoFlopBlock(Row) { WantsTimerTick = 1; }

// "T" is in seconds and is rounded to whole milliseconds: 2.5 gives 2500, while 0.0004 gives 0 and
// the pulse ends in its first step. Negative values do the same.
void TBTMonoFlopDyn::ReadDuration() {
  Extended ms = std::nearbyint(GetAnalogInput(1) * 1000);
  // Held inside 32 bits (an open input gives 0: the pulse ends in the step that starts it).
  if (!(ms > -2147483648.0L)) ms = -2147483648.0L;
  // With both limits applied the cast cannot overflow. NaN fails the comparison above and has
  // become the lower limit by now.
  if (ms > 2147483647.0L) ms = 2147483647.0L;
  DurationMs = (int32_t)ms;
}

void TBTMonoFlopDyn::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintPulse(canvas, CentreY(BodyRect) - 56);
}

const TFieldTable<TMonoFlopBlock>& TMonoFlopBlock::Fields() {
  using F = TFieldOf<TMonoFlopBlock>;
  static const TFieldTable<TMonoFlopBlock> table{
      F::Boolean("Retrigger", &TMonoFlopBlock::Retrigger).CheckRow("Retrigger").Verbatim(),
  };
  return table;
}

// The template argument is spelled out because the table belongs to the base class; deduction
// would find two different types for B.
int TBTMonoFlopDyn::EditProperties() { return FieldDialog<TMonoFlopBlock>(*this, Fields()); }

const TBlockFields* TBTMonoFlopDyn::ClassFields() const { return BlockFields<TBTMonoFlopDyn>(); }

// ---- on/off delay ----

TBTOnOffDelay::TBTOnOffDelay() : TGrundBT(Row) { WantsTimerTick = 1; }

// The output takes over the input at the start without any delay.
void TBTOnOffDelay::SimStart() {
  TickCount = 0;
  SetDigitalOutput(0, GetDigitalInput(0));
}

// An edge only sets the direction and restarts the count; TimerTick does the delayed switching. If
// the input returns before the delay is over, the direction turns back, so a high pulse shorter
// than OnDelay does not reach the output.
void TBTOnOffDelay::Calculate() {
  bool in = GetDigitalInput(0);
  if (in && !PrevInput) {
    Direction = 1;
    TickCount = 0;
    // A delay of 0 switches in this step instead of waiting for the next tick.
    if (OnDelay == 0) {
      Level = 1;
      SetDigitalOutput(0, true);
    }
  } else if (!in && PrevInput) {
    Direction = 0;
    TickCount = 0;
    if (OffDelay == 0) {
      Level = 0;
      SetDigitalOutput(0, false);
    }
  }
  PrevInput = in ? 1 : 0;
}

// The level follows the direction once the tick count reaches its delay; a delay lowered below
// the count while running takes effect at the next tick instead of never.
void TBTOnOffDelay::TimerTick() {
  ++TickCount;
  int32_t delay = Direction ? OnDelay : OffDelay;
  // With OnDelay = 20 the output switches at the twentieth tick after the edge, about 0.95 to 1 s
  // later. Ticks go on at rest, where each round drives the same level again.
  if (TickCount >= delay) {
    TickCount = 0;
    Level = Direction;
    SetDigitalOutput(0, Direction != 0);
  }
}

const TFieldTable<TBTOnOffDelay>& TBTOnOffDelay::Fields() {
  using F = TFieldOf<TBTOnOffDelay>;
  static const TFieldTable<TBTOnOffDelay> table{
      F::Integer("OnDelay", &TBTOnOffDelay::OnDelay)
          .SpinRow("Einschaltverz\xF6gerung", 0, 9999, 64)
          .Suffix(" [x 50ms]"),
      F::Integer("OffDelay", &TBTOnOffDelay::OffDelay)
          .SpinRow("Ausschaltverz\xF6gerung", 0, 9999, 64)
          .Suffix(" [x 50ms]"),
  };
  return table;
}

int TBTOnOffDelay::EditProperties() { return FieldDialog(*this, Fields()); }

const TBlockFields* TBTOnOffDelay::ClassFields() const { return BlockFields<TBTOnOffDelay>(); }

void TBTOnOffDelay::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  int cx = CentreX(BodyRect), t = BodyRect.Top;
  PolyLine(canvas, *this,
           {cx - 25, t + 40, cx - 20, t + 40, cx - 20, t + 20, cx + 20, t + 20, cx + 20, t + 40,
            cx + 25, t + 40});
  PolyLine(canvas, *this, {cx - 20, t + 40, cx - 10, t + 40, cx - 10, t + 20});
  PolyLine(canvas, *this, {cx + 10, t + 20, cx + 10, t + 40, cx + 20, t + 40});
}

// ---- power-on reset ----

void TBTPowerOnReset::SimStart() {
  Active = 1;
  // The time base is taken in the first Calculate and not here, so time spent between the start
  // and the first step does not shorten the pulse.
  Started = 0;
  SetDigitalOutput(0, true);
}

// A low pulse from just over 10 ms to just over 100 ms after the first step.
void TBTPowerOnReset::Calculate() {
  if (!Active) return;
  uint64_t now = timing::Time().TickCount();
  if (!Started) {
    StartTick = now;
    Started = 1;
  }
  uint64_t d = now - StartTick;
  // At 10 ms the output is still high, from 11 to 100 ms it is low, and from 101 ms on it is high
  // for good: Active is cleared and later steps return at the top until the next SimStart.
  if (d > 100) {
    SetDigitalOutput(0, true);
    Active = 0;
  } else if (d > 10) {
    SetDigitalOutput(0, false);
  }
}

void TBTPowerOnReset::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  Letters(canvas, *this, 40, 0, CentreX(BodyRect) - 14, CentreY(BodyRect) - 32, "R");
}

// ---- delay by steps ----

void TBTVerzoegerung::SimStart() {
  Position = 1;
  // Cleared so that a new run does not output values of the last one; until the ring has gone
  // round once, the output is 0.
  for (Extended& v : Line) v = 0;
}

// The output repeats the input of `Steps` steps before (analog values pass unchanged).
void TBTVerzoegerung::Calculate() {
  // A stored count outside 1..100 is held inside the ring.
  int32_t n = Steps < 1 ? 1 : Steps > kMaxSteps ? kMaxSteps : Steps;
  // Guards the array index. A position beyond a lowered step count is still a valid entry: with
  // Steps cut from 10 to 3 at position 7, this step uses entry 7 and the next one entry 1.
  if (Position < 1 || Position > kMaxSteps) Position = 1;
  // The old entry must go out before the new input overwrites it. With 3 steps, the value written
  // to entry 1 in step 1 is read in step 4; in the other order the delay would vanish.
  SetOutputLevel(0, Line[Position]);
  Line[Position] = GetInputLevel(0);
  if (++Position > n) Position = 1;
}

const TFieldTable<TBTVerzoegerung>& TBTVerzoegerung::Fields() {
  using F = TFieldOf<TBTVerzoegerung>;
  static const TFieldTable<TBTVerzoegerung> table{
      F::Integer("Steps", &TBTVerzoegerung::Steps).SpinRow("Systemtakte", 1, kMaxSteps, 64),
  };
  return table;
}

int TBTVerzoegerung::EditProperties() { return FieldDialog(*this, Fields()); }

std::string TBTVerzoegerung::GetHint() {
  return TGrundBT::GetHint() + "\r= " + std::to_string(Steps);
}

const TBlockFields* TBTVerzoegerung::ClassFields() const { return BlockFields<TBTVerzoegerung>(); }

void TBTVerzoegerung::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  Letters(canvas, *this, 60, 0, CentreX(BodyRect) - 22, CentreY(BodyRect) - 54, "...");
}
