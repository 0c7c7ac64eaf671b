/*
 * Three signal sources driven by elapsed time instead of step counts: a ramp, a pulse train and a
 * five-waveform generator. Each stores a counter value and turns the difference to the present one
 * into seconds, so the waveforms do not depend on how often Calculate runs. SimStart has to set
 * that reference before the first step, or the first difference would cover unrelated time. The
 * pulse and signal blocks add up the time of each step, while the ramp measures from its start.
 */
#include "blocks/analog/BT_Generators.h"

#include <cmath>

#include "blocks/analog/AnalogCommon.h"
#include "platform/TimeSource.h"

namespace {
constexpr const char* kPage = "Quellen.bib";
constexpr const char* kRampIn[] = {"Y1", "Y2", "T", "Y0", "|RUN"};
constexpr const char* kRampOut[] = {"RUN", "T", "Y"};
constexpr const char* kPulseIn[] = {"TH", "TL"};
constexpr const char* kPulseOut[] = {"CLK"};
constexpr const char* kSignalIn[] = {"f", "A"};
constexpr const char* kSignalOut[] = {"DWN", "RUP", "TRI", "REC", "SIN"};

// These enums are pin indices and must keep the order of the name arrays above: kT is 2, the
// position of "T" in kRampIn.
enum { kY1, kY2, kT, kY0, kRun };
enum { kRunOut, kTOut, kYOut };
enum { kDwn, kRup, kTri, kRec, kSin };

int64_t Now() { return timing::Time().Counter(); }
double Seconds(int64_t counts) { return (double)counts / (double)timing::Time().Frequency(); }

void Stroke(TCanvas& canvas, const TIOBauteil& b, int cx, int cy, std::initializer_list<int> xy) {
  // The list holds x, y pairs relative to the centre; mirroring negates x only. Points beyond 16
  // and an unpaired last number are dropped.
  TPoint pts[16];
  int n = 0;
  for (auto it = xy.begin(); it + 1 < xy.end() && n < 16; it += 2)
    pts[n++] = TPoint{cx + (b.Mirrored ? -it[0] : it[0]), cy + it[1]};
  canvas.Pen.Style = TPenStyle::psSolid;
  canvas.Pen.Color = analog::GlyphColor(b);
  canvas.Pen.Width = 2;
  canvas.Polyline(pts, n);
  canvas.Pen.Width = 1;
}
}  // namespace

const TBlockClass TBTRampenGenerator::Row{
    .Name = "TBTRampenGenerator",
    .TypeName = {"Rampengenerator", "Ramp generator", "Rampe"},
    .LibraryPage = kPage,
    .Prefix = {"RG"},
    .Inputs = 5,
    .Outputs = 3,
    .InputNames = PinList(kRampIn),
    .OutputNames = PinList(kRampOut),
    .HelpContext = 18446,
    .Create = &Construct<TBTRampenGenerator>,
    .LibraryOrder = 2,
};

const TBlockClass TBTPulse::Row{
    .Name = "TBTPulse",
    .TypeName = {"Pulsgenerator", "Pulse generator", "G\xE9n\xE9rateur\rde impulsion"},
    .LibraryPage = kPage,
    .Prefix = {"PG"},
    .Inputs = 2,
    .Outputs = 1,
    .InputNames = PinList(kPulseIn),
    .OutputNames = PinList(kPulseOut),
    .HelpContext = 18296,
    .Create = &Construct<TBTPulse>,
    .LibraryOrder = 3,
};

const TBlockClass TBTFktGenerator::Row{
    .Name = "TBTFktGenerator",
    .TypeName = {"Signalgenerator", "Signal generator", "G\xE9n\xE9rateur\rde signal"},
    .LibraryPage = kPage,
    .Prefix = {"SG", "SG", "GS"},
    .Inputs = 2,
    .Outputs = 5,
    .InputNames = PinList(kSignalIn),
    .OutputNames = PinList(kSignalOut),
    .HelpContext = 18445,
    .Create = &Construct<TBTFktGenerator>,
    .LibraryOrder = 1,
};

// ---- ramp ----

void TBTRampenGenerator::SimStart() {
  SetAnalogOutput(kRunOut, 0);
  RampStartCount = Now();
  RampElapsed = 0;
  RampRunning = 0;
  // Starting from low means that a "|RUN" already low is no edge and starts no ramp; the input
  // must go high first and then fall.
  PrevRunLevel = 0;
}

// A falling edge of "|RUN" starts a ramp with the values latched then; a rising edge aborts it.
// After the ramp "Y" follows "Y0" again from the next step on.
void TBTRampenGenerator::Calculate() {
  uint8_t r = GetDigitalInput(kRun) ? 1 : 0;
  if (r != PrevRunLevel) {
    PrevRunLevel = r;
    if (!r) {
      // Start, end and duration are latched together with the time reference, so later changes at
      // the inputs do not bend a running ramp. "Y" is first driven in the step after this one.
      RampStartCount = Now();
      RampRunning = 1;
      SetDigitalOutput(kRunOut, true);
      StartValue = GetAnalogInput(kY1);
      EndValue = GetAnalogInput(kY2);
      RampTime = GetAnalogInput(kT);
    } else {
      RampRunning = 0;
      SetDigitalOutput(kRunOut, false);
    }
    return;
  }
  if (RampRunning) {
    RampElapsed = Seconds(Now() - RampStartCount);
    // On the step past the end, "T" gets the exact duration instead of the overshoot.
    if (RampTime < RampElapsed) {
      SetDigitalOutput(kRunOut, false);
      RampRunning = 0;
      SetAnalogOutput(kTOut, RampTime);
    } else {
      // Linear interpolation: from 2 to 10 in 4 s, after 1 s the output is 2 + 8 * 1 / 4 = 4. A
      // duration of 0 gets here only if no time has passed at all, and the test avoids dividing 0
      // by 0.
      SetAnalogOutput(kYOut, RampTime == 0 ? EndValue
                                           : StartValue + (EndValue - StartValue) *
                                                              (Extended)RampElapsed / RampTime);
      SetAnalogOutput(kTOut, RampElapsed);
    }
    return;
  }
  SetAnalogOutput(kYOut, GetAnalogInput(kY0));
}

void TBTRampenGenerator::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  Stroke(canvas, *this, analog::CentreX(BodyRect), analog::CentreY(BodyRect),
         {-30, 10, -14, 10, 14, -20, 14, 10, 30, 10});
}

// ---- pulse ----

void TBTPulse::SimStart() {
  SetDigitalOutput(0, false);
  LastSampleCount = Now();
  PhaseTime = 0;
  PulseHigh = 0;
}

// The time beyond a switching instant is carried into the next phase, so the mean period stays
// exact when steps do not fall on the instants.
void TBTPulse::Calculate() {
  int64_t now = Now();
  PhaseTime += Seconds(now - LastSampleCount);
  double th = (double)GetAnalogInput(0), tl = (double)GetAnalogInput(1);
  // A negative duration counts as 0; subtracting it below would otherwise lengthen PhaseTime.
  if (th < 0) th = 0;
  if (tl < 0) tl = 0;
  if (PulseHigh && PhaseTime > th) {
    // With a high time of 1 s and 1.2 s elapsed, 0.2 s already belong to the low phase. At most
    // one switch happens per step, so after a very long step the remainder is worked off by the
    // following ones.
    PhaseTime -= th;
    PulseHigh = 0;
    SetDigitalOutput(0, false);
  } else if (!PulseHigh && PhaseTime > tl) {
    PhaseTime -= tl;
    PulseHigh = 1;
    SetDigitalOutput(0, true);
  }
  // Uses the value read at the top; a second reading would lose the time spent in this step.
  LastSampleCount = now;
}

void TBTPulse::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  Stroke(canvas, *this, analog::CentreX(BodyRect), analog::CentreY(BodyRect),
         {-30, 10, -20, 10, -20, -14, -8, -14, -8, 10, 4, 10, 4, -14, 16, -14, 16, 10, 30, 10});
}

// ---- signal ----

void TBTFktGenerator::SimStart() {
  SetAnalogOutput(kDwn, 0);
  LastSampleCount = Now();
  PhaseTime = 0;
}

// One phase for all five waveforms, reduced modulo the period: a step longer than a period keeps
// every waveform within its amplitude.
void TBTFktGenerator::Calculate() {
  int64_t now = Now();
  PhaseTime += Seconds(now - LastSampleCount);
  double f = (double)GetAnalogInput(0);
  // The lower limit also catches zero and negative frequencies. It caps the period at 1000 s and
  // keeps the division below finite.
  if (!(f >= 0.001)) f = 0.001;  // also for NaN
  double period = 1 / f;
  Extended a = GetAnalogInput(1);
  // With a period of 0.5 s, an accumulated 1.3 s is reduced to 0.3 s, a phase of 0.6.
  if (PhaseTime > period) PhaseTime = std::fmod(PhaseTime, period);
  Extended phase = PhaseTime / period;
  Extended ramp = a * phase;
  Extended s = a * std::sin(2 * 3.14159265358979323846264338327950288L * phase);
  SetAnalogOutput(kSin, s);
  // For a positive amplitude the sine's sign tells the half period. The triangle rises from -a to
  // a in the first half and falls back in the second: with a = 2 it passes 0 at phase 0.25 (4 *
  // 0.5 - 2) and again at 0.75 (4 * (2 - 1.5) - 2).
  if (s >= 0) {
    SetAnalogOutput(kRec, a);
    SetAnalogOutput(kTri, 4 * ramp - a);
  } else {
    SetAnalogOutput(kRec, -a);
    SetAnalogOutput(kTri, 4 * (a - ramp) - a);
  }
  // The saws span -a to a over one period and are negatives of each other: a = 2 at phase 0.75
  // gives 1 and -1.
  SetAnalogOutput(kRup, 2 * ramp - a);
  SetAnalogOutput(kDwn, a - 2 * ramp);
  LastSampleCount = now;
}

// Five small glyphs beside the outputs: falling saw, rising saw, triangle, square, sine.
void TBTFktGenerator::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  // Mirroring puts the glyphs at the left edge of the body instead of the right; their height
  // comes from the output pins.
  int x = Mirrored ? BodyRect.Left + 22 : BodyRect.Right - 22;
  for (int i = 0; i < OutputCount && i < 5; ++i) {
    int y = Outputs[(size_t)i].Y;
    switch (i) {
      case kDwn: Stroke(canvas, *this, x, y, {-12, -6, -12, 6, 12, -6}); break;
      case kRup: Stroke(canvas, *this, x, y, {-12, 6, 12, -6, 12, 6}); break;
      case kTri: Stroke(canvas, *this, x, y, {-12, 6, -6, -6, 6, 6, 12, -6}); break;
      case kRec: Stroke(canvas, *this, x, y, {-12, 6, -12, -6, 0, -6, 0, 6, 12, 6, 12, -6}); break;
      // Output 4, the sine, approximated by nine points.
      default:
        Stroke(canvas, *this, x, y,
               {-12, 0, -9, -5, -6, -6, -3, -5, 0, 0, 3, 5, 6, 6, 9, 5, 12, 0});
        break;
    }
  }
}
