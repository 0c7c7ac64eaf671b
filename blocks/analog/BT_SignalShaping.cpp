/*
 * Shapes, compares, switches, delays and averages analog signals in a family of small blocks. Each
 * block has a descriptor row with its pins and library place. The step methods read input pins by
 * index, compute and write output pins; the backlash and random blocks skip the write in steps
 * without a new value. The mean value works from timer ticks instead. Editable settings are
 * described in one field table per block, which serves both the dialog and the record. Retained
 * state goes through StateFields, which also puts restored values on the output pins of the
 * backlash and the sample and hold.
 */
#include "blocks/analog/BT_SignalShaping.h"

#include <algorithm>
#include <cmath>

#include "core/BlockDialog.h"
#include "core/Schaltung.h"
#include "services/Helpers.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/StateFields.h"
#include "services/Translate.h"

using namespace analog;

// ---- rows ----

namespace {
// The position of a name in these lists is the pin index the code uses: in the limiter, input 1 is
// "IN" and output 2 is "A". Reordering a list without changing the matching calls would connect
// the wrong pins.
constexpr const char* kLimIn[] = {"EN", "IN", "LiH", "LiL"};
constexpr const char* kLimOut[] = {"ClpL", "ClpH", "A"};
constexpr const char* kDznIn[] = {"X", "XL", "XH"};
constexpr const char* kY[] = {"Y"};
constexpr const char* kHysIn[] = {"X", "HYS"};
constexpr const char* kE[] = {"E"};
constexpr const char* kA[] = {"A"};
constexpr const char* kRgcIn[] = {"XH", "X", "XL"};
constexpr const char* kRgcOut[] = {"OL", "OK", "OH"};
constexpr const char* kVglIn[] = {"A", "B"};
constexpr const char* kVglOut[] = {"A<B", "A=B", "A>B"};
constexpr const char* kRelIn[] = {"E0", "E1", "SEL"};
constexpr const char* kRel2In[] = {"E", "SEL"};
constexpr const char* kRel2Out[] = {"A1", "A0"};
constexpr const char* kShIn[] = {"E", "/Hld"};
constexpr const char* kAdlIn[] = {"IN", "|CLK"};
constexpr const char* kAdlOut[] = {"OUT"};
constexpr const char* kIncIn[] = {"INC", "U/D", "|CLK", "/RST", "SET"};
constexpr const char* kZ[] = {"Z"};

// Entry i must describe entry i + kMeanFirstPeriod of the sample-period table, because
// SetPeriodIndex uses the chosen position with that offset.
const char* const kMeanPeriods[TBTMittelwert::PeriodCount] = {
    "0.1 s", "0.2 s", "0.5 s", "1 s",   "2 s",    "5 s",    "10 s",
    "30 s",  "1 min", "2 min", "5 min", "10 min", "20 min", "30 min"};
// The mean value's list is the sample-period list from 100 ms on.
constexpr int kMeanFirstPeriod = 7;
}  // namespace

// Designated initializers must follow the order in which TBlockClass declares its fields. Fields
// left out, such as HasProperties here, take their defaults.
const TBlockClass TBTLimiter::Row{
    .Name = "TBTLimiter",
    .TypeName = {"Begrenzer\rLimiter", "Limiter", "Limiteur"},
    .LibraryPage = "analog.bib",
    .Prefix = {"LIM"},
    .Inputs = 4,
    .Outputs = 3,
    .InputNames = PinList(kLimIn),
    .OutputNames = PinList(kLimOut),
    .HelpContext = 18450,
    .Create = &Construct<TBTLimiter>,
    .LibraryOrder = 6,
};

const TBlockClass TBT_Totzone::Row{
    .Name = "TBT_Totzone",
    .TypeName = {"Totzone", "Dead zone", "Zone morte"},
    .LibraryPage = "analog.bib",
    .Prefix = {"DZN-"},
    .Inputs = 3,
    .Outputs = 1,
    .InputNames = PinList(kDznIn),
    .OutputNames = PinList(kY),
    .HelpContext = 18429,
    .Create = &Construct<TBT_Totzone>,
    .LibraryOrder = 7,
};

const TBlockClass TBT_Spiel::Row{
    .Name = "TBT_Spiel",
    .TypeName = {"Spiel", "Play", "Lecture"},
    .LibraryPage = "analog.bib",
    .Prefix = {"HYS-"},
    .Inputs = 2,
    .Outputs = 1,
    .InputNames = PinList(kHysIn),
    .OutputNames = PinList(kY),
    .HelpContext = 18428,
    .Create = &Construct<TBT_Spiel>,
    .LibraryOrder = 8,
};

const TBlockClass TBTTrigger::Row{
    .Name = "TBTTrigger",
    .TypeName = {"Trigger"},
    .LibraryPage = "Vergleicher.bib",
    .Prefix = {"TRG"},
    .Inputs = 1,
    .Outputs = 1,
    .InputNames = PinList(kE),
    .OutputNames = PinList(kA),
    .HelpContext = 18415,
    .HasProperties = true,
    .Create = &Construct<TBTTrigger>,
    .LibraryOrder = 2,
};

const TBlockClass TBTRangeCheck::Row{
    .Name = "TBTRangeCheck",
    .TypeName = {"Bereichspr\xFC"
                 "fung",
                 "Range check", "Testeur de limites"},
    .LibraryPage = "Vergleicher.bib",
    .Prefix = {"RGC"},
    .Inputs = 3,
    .Outputs = 3,
    .InputNames = PinList(kRgcIn),
    .OutputNames = PinList(kRgcOut),
    .HelpContext = 18416,
    .Create = &Construct<TBTRangeCheck>,
};

const TBlockClass TBTAnalogVgl::Row{
    .Name = "TBTAnalogVgl",
    .TypeName = {"Analog-\rVergleicher", "Analogue\rcomparator", "Comparateur\ranalogique"},
    .LibraryPage = "Vergleicher.bib",
    .Prefix = {"AVG", "ACP", "CPA"},
    .Inputs = 2,
    .Outputs = 3,
    .InputNames = PinList(kVglIn),
    .OutputNames = PinList(kVglOut),
    .HelpContext = 18430,
    .Create = &Construct<TBTAnalogVgl>,
    .LibraryOrder = 1,
};

const TBlockClass TBTRelais::Row{
    .Name = "TBTRelais",
    .TypeName = {"Relais\r2 Eing\xE4nge", "Relay\r2 Inputs",
                 "Relais\r2 entr\xE9"
                 "es"},
    .LibraryPage = "AMUX.bib",
    .Prefix = {"REL"},
    .Inputs = 3,
    .Outputs = 1,
    .InputNames = PinList(kRelIn),
    .OutputNames = PinList(kA),
    .HelpContext = 18420,
    .Create = &Construct<TBTRelais>,
    .LibraryOrder = 3,
};

const TBlockClass TBTRelais_2::Row{
    .Name = "TBTRelais_2",
    .TypeName = {"Relais\r2 Ausg\xE4nge", "Relay\r2 Outputs", "Relais\r2 sorties"},
    .LibraryPage = "AMUX.bib",
    .Prefix = {"REL"},
    .Inputs = 2,
    .Outputs = 2,
    .InputNames = PinList(kRel2In),
    .OutputNames = PinList(kRel2Out),
    .HelpContext = 18422,
    .Create = &Construct<TBTRelais_2>,
    .LibraryOrder = 4,
};

const TBlockClass TBTSample::Row{
    .Name = "TBTSample",
    .TypeName = {"Sample & Hold", "Sample & Hold", "Echantilloneur\rbloqueur"},
    .LibraryPage = "analog.bib",
    .Prefix = {"S&H"},
    .Inputs = 2,
    .Outputs = 1,
    .InputNames = PinList(kShIn),
    .OutputNames = PinList(kA),
    .HelpContext = 18425,
    .Create = &Construct<TBTSample>,
    .LibraryOrder = 12,
};

const TBlockClass TBT_AnalogDelay::Row{
    .Name = "TBT_AnalogDelay",
    .TypeName = {"Analogverz\xF6gerung", "Analogue delay", "D\xE9lai analogique"},
    .LibraryPage = "analog.bib",
    .Prefix = {"ADL"},
    .Inputs = 2,
    .Outputs = 1,
    .InputNames = PinList(kAdlIn),
    .OutputNames = PinList(kAdlOut),
    .HelpContext = 18427,
    .HasProperties = true,
    .Create = &Construct<TBT_AnalogDelay>,
    .LibraryOrder = 10,
};

const TBlockClass TBT_Inkretment::Row{
    .Name = "TBT_Inkretment",
    .TypeName = {"Inkrementation", "Incrementation", "Incr\xE9mentation"},
    .LibraryPage = "analog.bib",
    .Prefix = {"INC"},
    .Inputs = 5,
    .Outputs = 1,
    .InputNames = PinList(kIncIn),
    .OutputNames = PinList(kZ),
    .HelpContext = 18426,
    .Create = &Construct<TBT_Inkretment>,
    .LibraryOrder = 11,
};

// One output is the analog form. In digital mode EditProperties changes the number of outputs to
// the bits that RangeMax needs.
const TBlockClass TBTRandom::Row{
    .Name = "TBTRandom",
    .TypeName = {"Random\rZufallswert", "Random",
                 "Al\xE9"
                 "atoire"},
    .LibraryPage = "Quellen.bib",
    .Prefix = {"RND"},
    .Inputs = 0,
    .Outputs = 1,
    .OutputNames = PinList(kA),
    .HelpContext = 18545,
    .HasProperties = true,
    .Create = &Construct<TBTRandom>,
};

const TBlockClass TBTMittelwert::Row{
    .Name = "TBTMittelwert",
    .TypeName = {"Mittelwert", "Mean value", "Valeur moyenne"},
    .LibraryPage = "analog.bib",
    .Prefix = {"MW", "MV", "VM"},
    .Inputs = 1,
    .Outputs = 1,
    .InputNames = PinList(kE),
    .OutputNames = PinList(kA),
    .HelpContext = 18435,
    .HasProperties = true,
    .Create = &Construct<TBTMittelwert>,
    .LibraryOrder = 9,
};

// ---- drawing helpers ----

namespace {
// Sets the pen itself and leaves it changed, so code that draws afterwards must set the colour and
// width it wants.
void Line(TCanvas& c, TColor color, int width, int x1, int y1, int x2, int y2) {
  c.Pen.Style = TPenStyle::psSolid;
  c.Pen.Width = width;
  c.Pen.Color = color;
  c.MoveTo(x1, y1);
  c.LineTo(x2, y2);
}

// Black axes through the centre and a red characteristic through the given points (offsets
// from the centre).
void Characteristic(TCanvas& c, const TRect& body, std::initializer_list<TPoint> pts) {
  int cx = CentreX(body), cy = CentreY(body);
  Line(c, clBlack, 1, cx - 30, cy, cx + 30, cy);
  Line(c, clBlack, 1, cx, cy - 30, cx, cy + 30);
  std::vector<TPoint> p;
  // Canvas y grows downward, so a negative offset in pts lies above the centre. The limiter's
  // sketch therefore runs from y = 15 at the lower left to y = -15 at the upper right.
  for (TPoint q : pts) p.push_back(TPoint{cx + q.X, cy + q.Y});
  // The solid pen style is left over from the two axis lines and is not set again.
  c.Pen.Color = clRed;
  c.Pen.Width = 2;
  c.Polyline(p.data(), (int)p.size());
}

// A contact lever in a frame: common pin on the left, the lever to `up` or down.
void Relay(TCanvas& c, const TIOBauteil& b, bool twoOutputs) {
  const TRect& r = b.BodyRect;
  int cx = CentreX(r), cy = CentreY(r);
  TColor color = GlyphColor(b);
  c.Pen.Color = color;
  c.Pen.Width = 1;
  c.Brush.Style = TBrushStyle::bsClear;
  c.Rectangle(TRect{cx - 25, cy - 25, cx + 25, cy + 25});
  c.Brush.Style = TBrushStyle::bsSolid;
  // The lever is drawn in the same fixed position whatever the relay's state; it rises from the
  // common pin at the left towards the upper of two contacts at the right.
  if (twoOutputs) {
    Line(c, color, 2, cx - 20, cy, cx + 15, cy - 12);
    Line(c, color, 1, cx + 15, cy - 15, cx + 25, cy - 15);
    Line(c, color, 1, cx + 15, cy + 15, cx + 25, cy + 15);
  } else {
    // With two inputs the picture is mirrored: the lever starts at the right, and the two contacts
    // are at the left.
    Line(c, color, 2, cx + 20, cy, cx - 15, cy - 12);
    Line(c, color, 1, cx - 25, cy - 15, cx - 15, cy - 15);
    Line(c, color, 1, cx - 25, cy + 15, cx - 15, cy + 15);
  }
}
}  // namespace

// ---- limiter, dead zone, backlash ----

void TBTLimiter::SimStart() {
  SetAnalogOutput(0, 0);
  SetDigitalOutput(1, false);
  SetDigitalOutput(2, false);
}

void TBTLimiter::Calculate() {
  const bool en = GetDigitalInput(0);
  const Extended x = GetAnalogInput(1), hi = GetAnalogInput(2), lo = GetAnalogInput(3);
  // Without "EN" both flags are false and x passes unchanged. A value equal to a limit does not
  // count as clipped. With limits 10 and -10, x = 12 gives 10 and sets "ClpH".
  const bool over = en && x > hi;
  const bool under = en && x < lo;
  Extended a = x;
  if (over) a = hi;
  // Tested last, so the lower limit wins when the limits cross: with hi = 2, lo = 5 and x = 3 both
  // flags are set and the output is 5.
  if (under) a = lo;
  SetAnalogOutput(2, a);
  SetDigitalOutput(1, over);
  SetDigitalOutput(0, under);
}

void TBTLimiter::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  Characteristic(canvas, BodyRect, {{-30, 15}, {-15, 15}, {15, -15}, {30, -15}});
}

void TBT_Totzone::Calculate() {
  const Extended x = GetAnalogInput(0), xl = GetAnalogInput(1), xh = GetAnalogInput(2);
  Extended y;
  // Inside the zone the output is 0; outside, it is the distance to the nearer edge, so there is
  // no jump at the edges. With xl = -1 and xh = 2, x = 5 gives 3, x = -4 gives -3 and x = 1 gives
  // 0. When xl is not below xh, no zone remains and x - xl is used throughout.
  if (xl < xh) y = x >= xh ? x - xh : (x < xl ? x - xl : 0);
  else y = x - xl;
  SetAnalogOutput(0, y);
}

void TBT_Totzone::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  Characteristic(canvas, BodyRect, {{-30, 20}, {-10, 0}, {10, 0}, {30, -20}});
}

void TBT_Spiel::Calculate() {
  const Extended x = GetAnalogInput(0), h = GetAnalogInput(1);
  // The band takes the current width around its centre first.
  const Extended c = LLimit + (HLimit - LLimit) / 2;
  // Resizing around the centre keeps the output at mid-band, so a new width alone changes the
  // output only if x now falls outside the narrower band.
  LLimit = c - h / 2;
  HLimit = c + h / 2;
  // An input beyond the band drags it along, and the output follows at half a width behind. With a
  // width of 2 and a band from -1 to 1, x = 3 moves the band to 1..3 and gives 2. Falling back to
  // 1.5 stays inside and changes nothing.
  if (x > HLimit) {
    HLimit = x;
    LLimit = x - h;
    Output = x - h / 2;
    SetAnalogOutput(0, Output);
  }
  // The same in the other direction: from the band 1..3, x = 0 moves it to 0..2 and gives 1.
  if (x < LLimit) {
    LLimit = x;
    HLimit = x + h;
    Output = x + h / 2;
    SetAnalogOutput(0, Output);
  }
}

void TBT_Spiel::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  int cx = CentreX(BodyRect), cy = CentreY(BodyRect);
  TColor color = GlyphColor(*this);
  Line(canvas, color, 2, cx - 25, cy + 20, cx + 5, cy - 20);
  Line(canvas, color, 2, cx - 5, cy + 20, cx + 25, cy - 20);
  for (int i = -2; i <= 2; ++i)
    Line(canvas, color, 1, cx - 15 + 3 * i, cy + 8 * i, cx + 5 + 3 * i, cy + 8 * i);
}

// ---- trigger ----

void TBTTrigger::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  int cx = CentreX(BodyRect), cy = CentreY(BodyRect);
  TPoint pts[4] = {{cx - 15, cy + 15}, {cx - 15, cy - 15}, {cx + 15, cy - 15}, {cx + 15, cy + 15}};
  canvas.Pen.Color = GlyphColor(*this);
  canvas.Pen.Width = 1;
  canvas.Brush.Style = TBrushStyle::bsSolid;
  canvas.Brush.Color = GlyphColor(*this);
  canvas.Polygon(pts, 4);
  Line(canvas, GlyphColor(*this), 2, cx - 30, cy + 15, cx + 30, cy + 15);
}

namespace {
const TFieldTable<TBTTrigger>& TriggerFields() {
  using F = TFieldOf<TBTTrigger>;
  // Built on the first call and kept for the rest of the program. EditProperties and ClassFields
  // both use this table, so a change here affects the dialog and the record.
  static const TFieldTable<TBTTrigger> table{
      F::RawExtended("Threshold", &TBTTrigger::Threshold).DecimalRow("Schwelle"),
  };
  return table;
}

const TFieldTable<TBT_AnalogDelay>& AnalogDelayFields() {
  using F = TFieldOf<TBT_AnalogDelay>;
  using D = TBT_AnalogDelay;
  // The length is set through RebuildLine and not by writing the member, so the cells and the
  // index match it. Setting a length also clears the values still in the line.
  static const TFieldTable<D> table{
      F::Integer(
          "DelayLength", [](const D& d) { return d.DelayLength; }, &D::RebuildLine)
          .Check(1, D::MaxLength)
          .SpinRow("Verz\xF6gerung", 1, D::MaxLength, 64)
          .Suffix(" [x CLK]"),
  };
  return table;
}

// The block's rows in table order and the options.
template <class B>
int FieldDialog(B& block, const TFieldTable<B>& table) {
  TBlockDialog dlg(block);
  dlg.AddAll(block, table);
  dlg.AddOptions();
  return dlg.Show();
}
}  // namespace

int TBTTrigger::EditProperties() { return FieldDialog(*this, TriggerFields()); }

std::string TBTTrigger::GetHint() {
  return TAnalogBlock::GetHint() + "\r= " + ValueToText(Threshold);
}

// ---- range check, comparator, relays, sample and hold ----

void TBTRangeCheck::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  int cx = CentreX(BodyRect), cy = CentreY(BodyRect);
  canvas.Brush.Style = TBrushStyle::bsSolid;
  canvas.Brush.Color = RGB(192, 192, 192);
  canvas.FillRect(TRect{cx - 30, cy - 10, cx + 30, cy + 10});
  Line(canvas, clBlue, 2, cx - 30, cy + 20, cx + 30, cy + 20);
  Line(canvas, clGreen, 2, cx - 30, cy, cx + 30, cy);
  Line(canvas, clRed, 2, cx - 30, cy - 20, cx + 30, cy - 20);
}

void TBTAnalogVgl::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  // Language 0 gets the German short form; the other languages share "Comp.".
  DrawVerticalTitle(canvas, ProgramSettings().CurrentLanguage == 0 ? "Vergl." : "Comp.", clBlack);
}

void TBTRelais::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  Relay(canvas, *this, false);
}

void TBTRelais_2::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  Relay(canvas, *this, true);
}

void TBTSample::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  CentredText(canvas, GlyphColor(*this), 40, CentreX(BodyRect), CentreY(BodyRect), "S&H");
}

// ---- analog delay ----

TBT_AnalogDelay::TBT_AnalogDelay() : TAnalogBlock(Row) { RebuildLine(DelayLength); }

void TBT_AnalogDelay::RebuildLine(int length) {
  // Clamping comes first, so the line has at least one cell whatever length is passed, and
  // DelayLength equals the number of cells. The constructor calls this too, so the cells exist
  // before a record or a start.
  DelayLength = std::clamp(length, 1, MaxLength);
  DelayCells.assign((size_t)DelayLength, 0.0L);
  DelayIndex = 0;
}

void TBT_AnalogDelay::SimStart() {
  // Keeps the length and clears the contents, so a new run does not put out values from the
  // previous one.
  std::fill(DelayCells.begin(), DelayCells.end(), 0.0L);
  DelayIndex = 0;
}

void TBT_AnalogDelay::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintClockMark(canvas, 1);
  DrawVerticalTitle(canvas, "ADL", clBlack);
}

int TBT_AnalogDelay::EditProperties() { return FieldDialog(*this, AnalogDelayFields()); }

// ---- increment ----

void TBT_Inkretment::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintClockMark(canvas, 2);
  DrawVerticalTitle(canvas, "INC", clBlack);
}

// ---- random ----

int TBTRandom::BitCount(int rangeMax) {
  int b = 1;
  // Counts the halvings down to 1: 9, 4, 2, 1 gives 4 bits, and 255 gives 8. A maximum of 1 or
  // less, also a negative one, gives 1 bit.
  for (int v = rangeMax; v > 1; v /= 2) ++b;
  return b;
}

void TBTRandom::NameOutputs() {
  if (!DigitalMode) {
    for (TBauteilPin& p : Outputs) p.Name = "A";
    return;
  }
  const int b = (int)Outputs.size();
  // The first output is the highest bit: four outputs become B3, B2, B1, B0. Calculate shifts in
  // the same order, so both must change together.
  for (int i = 0; i < b; ++i) Outputs[(size_t)i].Name = "B" + std::to_string(b - 1 - i);
}

void TBTRandom::SimStart() {
  rng_.Reseed(timing::Time().RandomSeed());
  // Together with the counter test in Calculate, this puts the first new value in the fifth step
  // of a run.
  RandomStepCount = 0;
}

void TBTRandom::Calculate() {
  // A new value appears in every fifth step; the four steps between leave the outputs alone.
  if (++RandomStepCount < 5) return;
  RandomStepCount = 0;
  if (!DigitalMode) {
    const Extended width = std::fabs((Extended)RangeMax - (Extended)RangeMin);
    // The draw is scaled by the width and moved to start at RangeMin: with a range from -10 to 10,
    // a draw of 0.25 gives 0.25 * 20 - 10 = -5.
    const Extended v = (Extended)rng_.NextDouble() * width + (Extended)RangeMin;
    SetAnalogOutput(0, (Extended)(double)v);
    return;
  }
  // An empty range counts as one value.
  int64_t m = std::llabs((int64_t)RangeMax - RangeMin + 1);
  if (m == 0) m = 1;
  // m counts both ends, so 0 to 9 gives 10 values. It is worked out in 64 bits because the
  // difference of two int limits can exceed int.
  const int64_t v = (int64_t)rng_.Below((uint64_t)m) + RangeMin;
  const int b = OutputCount;
  // A value of 6 on four outputs gives 0, 1, 1, 0 from B3 to B0. Bits above the number of outputs
  // are dropped, and a negative value shows its low two's complement bits, so -1 sets all outputs.
  for (int i = 0; i < b; ++i) SetDigitalOutput(i, ((uint64_t)v >> (b - 1 - i)) & 1);
}

void TBTRandom::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  CentredText(canvas, GlyphColor(*this), 40, CentreX(BodyRect), CentreY(BodyRect), "?");
}

namespace {
// The record keeps the range as stored; the dialog holds it within the limit.
const TFieldTable<TBTRandom>& RandomFields() {
  using F = TFieldOf<TBTRandom>;
  using R = TBTRandom;
  // Being static, it can be used by the two setter lambdas below without a capture.
  static auto limited = [](int v) { return std::clamp(v, -R::RangeLimit, R::RangeLimit); };
  // RangeMin and RangeMax each appear twice: a plain field without a dialog row, and a dialog-only
  // row that clamps what the user enters. The closing function renames the outputs because their
  // names depend on DigitalMode.
  static const TFieldTable<R> table{
      {
          F::Boolean("DigitalMode", &R::DigitalMode).ComboRow("Ausgang", {"Analog", "Digital"}, 90),
          F::Integer("RangeMin", &R::RangeMin),
          F::Integer("RangeMax", &R::RangeMax),
          F::DialogOnly("Lowest", &R::RangeMin, [](R& r, int v) { r.RangeMin = limited(v); })
              .SpinRow("Bereich", -R::RangeLimit, R::RangeLimit, 64)
              .Suffix(" [min]"),
          F::DialogOnly("Highest", &R::RangeMax, [](R& r, int v) { r.RangeMax = limited(v); })
              .SpinRow("Bereich", -R::RangeLimit, R::RangeLimit, 64)
              .Suffix(" [max]"),
      },
      {},
      [](R& r, const TStagedFields&) { r.NameOutputs(); }};
  return table;
}
}  // namespace

int TBTRandom::EditProperties() {
  TBlockDialog dlg(*this, GetTypeName());
  dlg.AddAll(*this, RandomFields());
  int result = dlg.Show();
  if (dlg.Applied) {
    // The count must be set before the naming, since NameOutputs numbers the bits from the size of
    // Outputs. A RangeMax of 9 in digital mode gives four outputs, B3 to B0.
    SetOutputCount(DigitalMode ? BitCount(RangeMax) : 1);
    NameOutputs();
  }
  return result;
}

std::string TBTRandom::GetHint() {
  std::string text = TAnalogBlock::GetHint() + "\r";
  if (DigitalMode) return text + "digital";
  return text + std::to_string(RangeMin) + "..." + std::to_string(RangeMax);
}

// ---- mean value ----

TBTMittelwert::TBTMittelwert() : TAnalogBlock(Row) {
  // The averaging is done in TimerTick, so the block has to ask for ticks.
  WantsTimerTick = 1;
  SetPeriodIndex(0);
}

void TBTMittelwert::SetPeriodIndex(int index) {
  // Clamping keeps the table access below in range; an index outside the list selects the nearest
  // end.
  MeanPeriodIndex = std::clamp(index, 0, PeriodCount - 1);
  MeanPeriod = SamplePeriodTable()[(size_t)(MeanPeriodIndex + kMeanFirstPeriod)].Stored;
  // Twenty ticks make one second, so 0.2 s becomes 4 ticks. Rounding is needed because a period
  // such as 0.1 s is not exact in binary, and cutting off a product just below 2 would give 1.
  TicksPerSample = (int)RoundHalfEven(Real48ToExtended(MeanPeriod) * 20);
}

void TBTMittelwert::SimStart() {
  SetAnalogOutput(0, GetAnalogInput(0));
  // One short of a full period, so the very first tick takes a sample. Until then the output shows
  // the input as it was at the start.
  TickCounter = TicksPerSample - 1;
  Filling = 1;
  SampleIndex = 0;
  Samples.fill(0);
}

// Averages the latest SampleCount samples in a ring of slots 1 to SampleCount; slot 0 is not used.
// With three slots and the inputs 3, 6, 9, 12 the output runs 3, 4.5, 6, 9, since 12 replaces the
// 3.
void TBTMittelwert::TimerTick() {
  if (++TickCounter != TicksPerSample) return;
  Samples[(size_t)++SampleIndex] = GetAnalogInput(0);
  // While the ring fills, only the slots written so far count, so the cleared ones do not pull the
  // mean towards 0. The index was raised just before, so n is at least 1 here.
  const int n = Filling ? SampleIndex : SampleCount;
  Extended sum = 0;
  // The sum is formed anew for each sample, so rounding errors do not build up over a long run.
  for (int i = 1; i <= n; ++i) sum += Samples[(size_t)i];
  SetAnalogOutput(0, sum / n);
  if (SampleIndex >= SampleCount) {
    // Cleared after the mean is formed. The index goes back to 0 because the next sample raises it
    // to 1 before storing.
    Filling = 0;
    SampleIndex = 0;
  }
  TickCounter = 0;
}

void TBTMittelwert::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  CentredText(canvas, GlyphColor(*this), 40, CentreX(BodyRect), CentreY(BodyRect),
              ByLanguage("MW", "MV", "VM"));
}

namespace {
// The record holds the period's six bytes (read by hand before these fields) and its index as
// stored; the dialog's period row sets both from the list.
const TFieldTable<TBTMittelwert>& MittelwertFields() {
  using F = TFieldOf<TBTMittelwert>;
  using M = TBTMittelwert;
  // The stored index has no dialog row, and reading it does not touch MeanPeriod. The "Period" row
  // calls SetPeriodIndex, which sets index, bytes and ticks together.
  static const TFieldTable<M> table{
      {
          F::RawInt16("MeanPeriodIndex", &M::MeanPeriodIndex),
          F::Integer("SampleCount", &M::SampleCount)
              .Check(2, M::MaxSamples)
              .SpinRow("Anzahl der Messwerte zur Bildung des Mittelwertes", 2, M::MaxSamples, 64),
          F::DialogOnly(
              "Period", [](const M& m) { return m.MeanPeriodIndex; }, &M::SetPeriodIndex)
              .ComboRow(
                  "Abtastrate",
                  [] {
                    return std::vector<std::string>(kMeanPeriods, kMeanPeriods + M::PeriodCount);
                  },
                  64),
      },
      {},
      [](M& m, const TStagedFields&) {
        // The period as stored decides the ticks; at least one tick per sample.
        const Extended ticks = Real48ToExtended(m.MeanPeriod) * 20;
        // The lower bound matters: TimerTick compares for equality after counting up, so with 0
        // ticks the counter would run past the target after the first sample.
        m.TicksPerSample = ticks > 65535 ? 65535 : (ticks >= 1 ? (int)RoundHalfEven(ticks) : 1);
      }};
  return table;
}
}  // namespace

int TBTMittelwert::EditProperties() {
  TBlockDialog dlg(*this);
  // Rows are added by name because the dialog shows the period first, while the table lists the
  // sample count before it.
  dlg.Add(*this, MittelwertFields(), "Period");
  dlg.Add(*this, MittelwertFields(), "SampleCount");
  dlg.AddOptions();
  int result = dlg.Show();
  // The average starts again.
  if (dlg.Applied) SimStart();
  return result;
}

// ---- records and retained state ----

namespace {
// Extended state kept as a float key.
void FloatKey(TStateFields& s, std::string_view key, Extended& v) {
  double d = (double)v;
  s.Float(key, d, 0);
  // Written back when loading only, so saving does not round the running value to double.
  if (s.Loading()) v = d;
}
}  // namespace

void TBT_Spiel::StateFields(TStateFields& s) {
  FloatKey(s, "Output", Output);
  FloatKey(s, "HLimit", HLimit);
  FloatKey(s, "LLimit", LLimit);
  // Calculate writes the pin only when the input leaves the band, so without this a restored block
  // would not show its output until then.
  if (s.Loading()) SetAnalogOutput(0, Output);
}

void TBTSample::StateFields(TStateFields& s) {
  FloatKey(s, "Hold", Hold);
  // Puts the held value on the pin at once, without waiting for the next step.
  if (s.Loading()) SetAnalogOutput(0, Hold);
}

void TBT_Inkretment::StateFields(TStateFields& s) { FloatKey(s, "Z", Z); }

const TBlockFields* TBTTrigger::ClassFields() const {
  return BlockFields<TBTTrigger, &TriggerFields>();
}

const TBlockFields* TBT_AnalogDelay::ClassFields() const {
  return BlockFields<TBT_AnalogDelay, &AnalogDelayFields>();
}

const TBlockFields* TBTRandom::ClassFields() const {
  return BlockFields<TBTRandom, &RandomFields>();
}

void TBTMittelwert::RecordFields(TRecordFields& f) {
  // Base fields, the six period bytes and the block's own fields follow in this order for reading
  // and writing alike. The bytes must come before the fields, whose closing function derives the
  // ticks from MeanPeriod.
  TAnalogBlock::RecordFields(f);
  f.Part("MeanPeriod", [&] {
    if (f.Writing()) WriteReal48(f.Writer(), MeanPeriod);
    else MeanPeriod = ReadReal48(f.Reader());
  });
  f.Fields(*this, MittelwertFields());
}
