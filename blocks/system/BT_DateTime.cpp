/*
 * Three clock blocks live here. Two sample the wall clock on each step and put its parts on analog
 * outputs and a text output; the third toggles a digital output from timer ticks. LocalClockNow
 * takes one sample and breaks it down, so the outputs of one step belong to the same instant.
 * Hints take a sample of their own and leave the outputs alone. The pulse generator splits its
 * work: TimerTick moves the phase, and Calculate only copies it to the pin.
 */
#include "blocks/system/BT_DateTime.h"

#include <chrono>
#include <ctime>

#include "blocks/BlockDrawing.h"
#include "core/BlockDialog.h"
#include "platform/Locale.h"
#include "platform/TimeSource.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
// The position in these lists is the output index Calculate writes to, so a change of order here
// needs the same change there.
constexpr const char* kDateOut[] = {"DOW", "D", "M", "Y", "$"};
constexpr const char* kTimeOut[] = {"ms", "S", "M", "H", "$"};

// The block calls this as ::DateText, because its member string of the same name would hide it.
std::string DateText(const TLocalClock& c) {
  return FormatDateTimePattern(LocaleInfo().ShortDateFormat, c.Year, c.Month, c.Day, c.Hour,
                               c.Minute, c.Second);
}
std::string TimeText(const TLocalClock& c) {
  return FormatDateTimePattern(LocaleInfo().LongTimeFormat, c.Year, c.Month, c.Day, c.Hour,
                               c.Minute, c.Second);
}

// The offsets are fixed for one letter at size 80; nothing is measured, so another size needs
// other offsets.
void PaintLetter(TCanvas& canvas, const TIOBauteil& b, const char* letter) {
  blockdraw::Text(canvas, b.Selected ? clRed : clBlack, 80, blockdraw::CentreX(b.BodyRect) - 22,
                  blockdraw::CentreY(b.BodyRect) - 38, letter);
}
}  // namespace

TLocalClock LocalClockNow() {
  auto now = timing::Time().WallClock();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  // to_time_t may round; take the milliseconds from the same second it gives.
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      now - std::chrono::system_clock::from_time_t(t));
  // A time of 10.7 s rounded up to 11 leaves -300 ms here; it becomes second 10 and 700 ms.
  // Without this step the "ms" output could go below zero.
  if (ms.count() < 0) {
    t -= 1;
    ms += std::chrono::seconds(1);
  }
  std::tm tm{};
  localtime_r(&t, &tm);
  // tm counts years from 1900 and months and weekdays from 0, so tm_year 124, tm_mon 0 and tm_wday
  // 0 become 2024, 1 and 1 (Sunday).
  return TLocalClock{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday + 1,
                     tm.tm_hour,        tm.tm_min,     tm.tm_sec,  (int)ms.count()};
}

// ---- date ----

const TBlockClass TBTSysDate::Row{
    .Name = "TBTSysDate",
    .TypeName = {"Systemdatum", "System date", "Date syst\xE8me"},
    .LibraryPage = "uhren.bib",
    .Prefix = {"DT"},
    .Outputs = 5,
    .InputNames = kBlankPins,
    .OutputNames = PinList(kDateOut),
    .HelpContext = 18225,
    .Create = &Construct<TBTSysDate>,
    .LibraryOrder = 2,
};

TBTSysDate::TBTSysDate() : TGrundBT(Row) {}

void TBTSysDate::Calculate() {
  TLocalClock c = LocalClockNow();
  SetAnalogOutput(0, c.DayOfWeek);
  SetAnalogOutput(1, c.Day);
  SetAnalogOutput(2, c.Month);
  SetAnalogOutput(3, c.Year);
  // Older projects have no text output.
  if (OutputCount >= 5) {
    DateText = ::DateText(c);
    SetOutputText(4, DateText);
  }
}

void TBTSysDate::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintLetter(canvas, *this, "D");
}

std::string TBTSysDate::GetHint() {
  return TGrundBT::GetHint() + "\r" + ::DateText(LocalClockNow());
}

// ---- time ----

const TBlockClass TBTSysTime::Row{
    .Name = "TBTSysTime",
    .TypeName = {"Systemzeit", "System time", "Heure syst\xE8me"},
    .LibraryPage = "uhren.bib",
    .Prefix = {"TM"},
    .Outputs = 5,
    .InputNames = kBlankPins,
    .OutputNames = PinList(kTimeOut),
    .HelpContext = 18220,
    .Create = &Construct<TBTSysTime>,
    .LibraryOrder = 1,
};

TBTSysTime::TBTSysTime() : TGrundBT(Row) {}

void TBTSysTime::Calculate() {
  TLocalClock c = LocalClockNow();
  SetAnalogOutput(0, c.Millisecond);
  SetAnalogOutput(1, c.Second);
  SetAnalogOutput(2, c.Minute);
  SetAnalogOutput(3, c.Hour);
  // With only four outputs the text is skipped, since index 4 would lie past the last one.
  if (OutputCount >= 5) {
    TimeText = ::TimeText(c);
    SetOutputText(4, TimeText);
  }
}

void TBTSysTime::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintLetter(canvas, *this, "T");
}

std::string TBTSysTime::GetHint() {
  return TGrundBT::GetHint() + "\r" + ::TimeText(LocalClockNow());
}

// ---- slow pulse generator ----

const TBlockClass TBTTaktgeber::Row{
    .Name = "TBTTaktgeber",
    .TypeName = {"Taktgenerator\r0,1s...1000s", "Pulse generator\r0,1s...1000s",
                 "Impulsion\r0,1s...1000s"},
    .LibraryPage = "uhren.bib",
    .Prefix = {"G"},
    .Outputs = 1,
    .InputNames = kBlankPins,
    .OutputNames = kBlankPins,
    .HelpContext = 18270,
    .HasProperties = true,
    .Create = &Construct<TBTTaktgeber>,
    .LibraryOrder = 7,
};

// Phase moves in TimerTick, so the block has to ask for the ticks.
TBTTaktgeber::TBTTaktgeber() : TGrundBT(Row) { WantsTimerTick = 1; }

const TFieldTable<TBTTaktgeber>& TBTTaktgeber::Fields() {
  using T = TBTTaktgeber;
  using F = TFieldOf<T>;
  static const TFieldTable<T> table{
      F::Integer("Interval", &T::Interval)
          .Check(1, 9999)
          .SpinRow("Intervall", 1, 9999, 64)
          .Suffix(" [x100ms]"),
  };
  return table;
}

const TBlockFields* TBTTaktgeber::ClassFields() const { return BlockFields<TBTTaktgeber>(); }

// With Interval 3 the third tick toggles: 150 ms for each level, a period of 300 ms. The test is
// >= so that an Interval lowered below the running count toggles at the next tick instead of
// counting on past it.
void TBTTaktgeber::TimerTick() {
  if (++TickCount >= Interval) {
    Phase = !Phase;
    TickCount = 0;
  }
}

// A toggle reaches the pin at the next step; of several toggles between two steps only the last
// level is seen.
void TBTTaktgeber::Calculate() { SetDigitalOutput(0, Phase); }

// The phase is kept: a new run goes on with the level the last one ended with.
void TBTTaktgeber::SimStart() { TickCount = 0; }

void TBTTaktgeber::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  int cx = blockdraw::CentreX(BodyRect), top = BodyRect.Top;
  canvas.Pen.Style = TPenStyle::psSolid;
  canvas.Pen.Width = 2;
  canvas.Pen.Color = Selected ? clRed : clBlack;
  const int hi = top + 20, lo = top + 40;
  // Two and a half periods, edges at -20, -10, 0, +10 and +20.
  canvas.MoveTo(cx - 25, lo);
  int x = cx - 20;
  bool high = false;
  // Each pass draws along the old level to the edge and then the vertical stroke. Starting low,
  // five toggles end high, so the closing line runs along the top.
  for (int edge = 0; edge < 5; ++edge, x += 10) {
    canvas.LineTo(x, high ? hi : lo);
    high = !high;
    canvas.LineTo(x, high ? hi : lo);
  }
  canvas.LineTo(cx + 25, high ? hi : lo);
  // The pen belongs to the canvas, so width 2 would carry over to what is drawn later.
  canvas.Pen.Width = 1;
}

// The period is two levels of Interval x 50 ms each, hence the factor 100: Interval 5 shows 500
// ms.
std::string TBTTaktgeber::GetHint() {
  return TGrundBT::GetHint() + "\rT = " + std::to_string(Interval * 100) + " ms";
}
