/*
 * Simulates five time-dependent transfer blocks: first- and second-order lags, a lagged
 * derivative, an integrator and a differentiator. Calculate turns the counter difference since a
 * stored time base into seconds and advances the block's state by one Euler step or difference
 * quotient. With sampling on, a call before the next period is due returns early and leaves the
 * output standing. SimStart has to run before the first Calculate, because it sets the time base
 * from which the first difference is taken. A shared base class supplies the property dialog and
 * the record fields.
 */
#include "blocks/analog/BT_Transfer.h"

#include <cmath>

#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/StateFields.h"
#include "services/Translate.h"

namespace {
constexpr Extended kPT1Limit = analog::kLimit12, kPT2Limit = analog::kLimit20;

// A name's position is the pin index that Calculate reads, so /RST is input 3 here and input 4 in
// the PT2 list. Reordering names without the matching Get calls would mislabel the pins.
constexpr const char* kPT1In[] = {"X", "P", "1/T1", "/RST"};
constexpr const char* kPT2In[] = {"X", "P", "1/T", "D", "/RST"};
constexpr const char* kDT1In[] = {"X", "KD", "T1"};
constexpr const char* kIntIn[] = {"E", "/RST"};
constexpr const char* kDifIn[] = {"X", "/RST"};
constexpr const char* kY[] = {"Y"};
constexpr const char* kA[] = {"A"};

template <class T>
constexpr TBlockClass TransferRow(const char* name, TText3 type, const char* prefix, int inputs,
                                  TPinNames in, TPinNames out, int help) {
  return TBlockClass{
      .Name = name,
      .TypeName = type,
      .LibraryPage = "analog.bib",
      .Prefix = {prefix},
      .Inputs = inputs,
      .Outputs = 1,
      .InputNames = in,
      .OutputNames = out,
      .HelpContext = help,
      .HasProperties = true,
      .Create = &Construct<T>,
  };
}

}  // namespace

const TBlockClass TBTPT1::Row = OnLibraryPage(
    TransferRow<TBTPT1>("TBTPT1", {"PT1"}, "PT1-", 4, PinList(kPT1In), PinList(kY), 18838),
    "analog.bib", 3);
const TBlockClass TBTPT2::Row = OnLibraryPage(
    TransferRow<TBTPT2>("TBTPT2", {"PT2"}, "PT2-", 5, PinList(kPT2In), PinList(kY), 18841),
    "analog.bib", 4);
const TBlockClass TBTDT1::Row = OnLibraryPage(
    TransferRow<TBTDT1>("TBTDT1", {"DT1"}, "DT1-", 3, PinList(kDT1In), PinList(kY), 18842),
    "analog.bib", 5);
// The hex escape ends at the first character that is not a hex digit. The g after \xE9 stops it
// here, as the r does in the differentiator's name.
const TBlockClass TBTIntegrierer::Row = OnLibraryPage(
    TransferRow<TBTIntegrierer>("TBTIntegrierer", {"Integrierer", "Integral", "Int\xE9grale"},
                                "INT", 2, PinList(kIntIn), PinList(kA), 18485),
    "analog.bib", 1);
const TBlockClass TBTDifferenzierer::Row =
    OnLibraryPage(TransferRow<TBTDifferenzierer>(
                      "TBTDifferenzierer", {"Differenzierer", "Differential", "Diff\xE9rentiel"},
                      "DIF", 2, PinList(kDifIn), PinList(kY), 18490),
                  "analog.bib", 2);

// ---- shared ----

TTransferBlock::TTransferBlock(const TBlockClass& row, TFilterUse filter)
    : TSampledBlock(row), filter_(filter) {}

// A block whose filter is Unstored gets the filter rows too; RecordFields then leaves those
// settings out of the record.
int TTransferBlock::EditProperties() {
  TSampledDialog dlg(*this);
  if (filter_ != TFilterUse::None) dlg.AddFilterRows(Filter);
  return dlg.Show();
}

void TTransferBlock::RecordFields(TRecordFields& f) {
  TGrundBT::RecordFields(f);
  SamplePeriodFields(f);
  // The differentiator's filter: files before version 40 lack it (the program writes the newest).
  if (filter_ == TFilterUse::Stored && f.Since(40))
    f.Group("Filter", [&] { Filter.RecordFields(f); });
}

// ---- PT1 ----

TBTPT1::TBTPT1() : TTransferBlock(Row, TFilterUse::None) {}

void TBTPT1::SimStart() {
  LastSampleCount = Now();
  LagState = 0;
  SetAnalogOutput(0, 0);
}

void TBTPT1::Calculate() {
  int64_t now = Now();
  // Reset is active low. Moving the time base along while it is held keeps the reset time out of
  // the first step after release.
  if (!GetDigitalInput(3)) {
    LagState = 0;
    SetAnalogOutput(0, 0);
    LastSampleCount = now;
    return;
  }
  Extended x = GetAnalogInput(0), p = GetAnalogInput(1), w = GetAnalogInput(2);
  Extended dt = Seconds(now - LastSampleCount);
  if (Sampled()) {
    if (dt < SamplePeriod) return;
    // Uses the nominal period rather than dt, so call jitter does not change the result. With
    // period 0.1, w = 2 and x = 1 the state goes 0, 0.2, 0.36; with p = 5 the output is 1.0, then
    // 1.8.
    LagState = LagState + SamplePeriod * (x - LagState) * w;
    SetAnalogOutput(0, p * LagState);
    NextGridPoint(LastSampleCount);
  } else {
    // The step is as long as the gap between calls. Once dt * w exceeds 2 an explicit step
    // overshoots by more than the remaining error, and the clamp bounds the state.
    LagState = analog::Clamp(LagState + dt * (x - LagState) * w, kPT1Limit);
    SetAnalogOutput(0, p * LagState);
    LastSampleCount = now;
  }
}

void TBTPT1::StateFields(TStateFields& s) {
  double v = (double)LagState;
  s.Float("Value", v, 0);
  // When saving, the local copy has done its work, and state and output must stay untouched.
  if (!s.Loading()) return;
  LagState = v;
  SetAnalogOutput(0, LagState);  // unscaled until the next step
}

void TBTPT1::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintResponseSketch(canvas, *this,
                      {-34, 18, -28, 0, -20, -14, -10, -26, 0, -34, 12, -40, 24, -43, 34, -44});
}

// ---- PT2 ----

TBTPT2::TBTPT2() : TTransferBlock(Row, TFilterUse::None) {}

void TBTPT2::SimStart() {
  LastSampleCount = Now();
  LagRate = LagState = 0;
  SetAnalogOutput(0, 0);
}

// The rate is updated first; the state moves with the new rate.
void TBTPT2::Calculate() {
  int64_t now = Now();
  if (!GetDigitalInput(4)) {
    LagRate = LagState = 0;
    SetAnalogOutput(0, 0);
    LastSampleCount = now;
    return;
  }
  Extended x = GetAnalogInput(0), p = GetAnalogInput(1), w = GetAnalogInput(2),
           d = GetAnalogInput(3);
  Extended dt = Seconds(now - LastSampleCount);
  if (Sampled()) {
    if (dt < SamplePeriod) return;
    Extended h = SamplePeriod;
    // The gain p acts on the input here, so LagState is already the scaled output. With h = 0.1, w
    // = 1, p * x = 1 and d = 0.5, the rate goes 0.1, 0.189 and the state 0.01, 0.0289.
    LagRate = analog::Clamp(LagRate + h * (p * x - LagState - 2 * d * LagRate) * w, kPT2Limit);
    LagState = analog::Clamp(LagState + h * LagRate * w, kPT2Limit);
    SetAnalogOutput(0, LagState);
    NextGridPoint(LastSampleCount);
  } else {
    LagRate = LagRate + (p * x - LagState - 2 * d * LagRate) * dt * w;
    LagState = LagState + dt * LagRate * w;
    SetAnalogOutput(0, LagState);
    LastSampleCount = now;
  }
}

// Both values are needed to resume: the state alone would restore the output but lose its current
// motion.
void TBTPT2::StateFields(TStateFields& s) {
  double rate = (double)LagRate, state = (double)LagState;
  s.Float("Value1", rate, 0);
  s.Float("Value2", state, 0);
  if (!s.Loading()) return;
  LagRate = rate;
  LagState = state;
  SetAnalogOutput(0, LagState);
}

void TBTPT2::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintResponseSketch(
      canvas, *this,
      {-34, 18, -24, -20, -16, -44, -8, -40, 0, -26, 8, -20, 16, -26, 24, -30, 34, -28});
}

// ---- DT1 ----

TBTDT1::TBTDT1() : TTransferBlock(Row, TFilterUse::Unstored) {}

void TBTDT1::SimStart() {
  LastSampleCount = Now();
  LagState = 0;
  SetAnalogOutput(0, 0);
  Filter.Reset();
}

// Backward Euler on the filtered input, always with the measured dt. A step in which no time
// passed, or in which T1 + dt is 0, has no defined result: the sample is not due yet.
void TBTDT1::Calculate() {
  int64_t now = Now();
  Extended x = GetAnalogInput(0), kd = GetAnalogInput(1), t1 = GetAnalogInput(2);
  // Runs before the due check, so the filter sees the input on calls that produce no new output as
  // well.
  Extended xf = Filter.Process(x);
  Extended dt = Seconds(now - LastSampleCount);
  if (dt < SamplePeriod || dt <= 0 || t1 + dt == 0) return;
  // Solves T1 * y' + y = KD * x' for the new y. With T1 = 0.9, dt = 0.1 and KD = 2, an input step
  // from 0 to 1 gives 2, and the next step decays to 1.8.
  LagState = (LagState * t1 + (xf - LastFilteredInput) * kd) / (t1 + dt);
  SetAnalogOutput(0, LagState);
  // Moves together with the time base on accepted steps, so the next input difference spans
  // exactly the dt it is paired with.
  LastFilteredInput = xf;
  LastSampleCount = now;
}

void TBTDT1::StateFields(TStateFields& s) {
  double v = (double)LagState;
  s.Float("Value", v, 0);
  if (!s.Loading()) return;
  LagState = v;
  SetAnalogOutput(0, LagState);
}

void TBTDT1::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  // The repeated x of -28 draws the vertical jump before the decay.
  PaintResponseSketch(canvas, *this,
                      {-34, 18, -28, 18, -28, -46, -20, -20, -10, -4, 0, 6, 14, 13, 34, 17});
}

// ---- integrator ----

TBTIntegrierer::TBTIntegrierer() : TTransferBlock(Row, TFilterUse::None) {}

void TBTIntegrierer::SimStart() {
  LastSampleCount = Now();
  Integral = 0;
  SetAnalogOutput(0, 0);
}

void TBTIntegrierer::Calculate() {
  int64_t now = Now();
  if (!GetDigitalInput(1)) {
    Integral = 0;
    SetAnalogOutput(0, 0);
    LastSampleCount = now;
    return;
  }
  Extended e = GetAnalogInput(0);
  if (Sampled()) {
    if (Seconds(now - LastSampleCount) < SamplePeriod) return;
    // Adds one whole period per due sample: e = 2 with period 0.1 adds 0.2, even if the call came
    // slightly late.
    Integral += e * SamplePeriod;
    SetAnalogOutput(0, Integral);
    NextGridPoint(LastSampleCount);
  } else {
    Integral += e * Seconds(now - LastSampleCount);
    SetAnalogOutput(0, Integral);
    LastSampleCount = now;
  }
}

void TBTIntegrierer::StateFields(TStateFields& s) {
  double v = (double)Integral;
  s.Float("Value", v, 0);
  if (!s.Loading()) return;
  Integral = v;
  SetAnalogOutput(0, Integral);
}

void TBTIntegrierer::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  analog::CentredText(canvas, analog::GlyphColor(*this), 50, analog::CentreX(BodyRect),
                      analog::CentreY(BodyRect), "d(+)");
}

// ---- differentiator ----

TBTDifferenzierer::TBTDifferenzierer() : TTransferBlock(Row, TFilterUse::Stored) {}

void TBTDifferenzierer::SimStart() {
  GridOrigin = Now();
  SampleNumber = 1;
  LastFilteredInput = 0;
  SetAnalogOutput(0, 0);
  Filter.Reset();
}

void TBTDifferenzierer::Calculate() {
  if (!GetDigitalInput(1)) {
    // Restarting on every call while /RST is low also clears the filter and keeps the origin at
    // the present, so sample 1 falls due one full period after release.
    SimStart();
    return;
  }
  int64_t now = Now();
  Extended x = GetAnalogInput(0);
  Extended t = Seconds(now - GridOrigin);
  Extended xf = Filter.Process(x);
  if (Sampled()) {
    Extended h = SamplePeriod;
    // Due times are multiples of h from a fixed origin, so a late call does not delay the samples
    // after it.
    if (t < SampleNumber * h) return;
    SetAnalogOutput(0, (xf - LastFilteredInput) / h);
    LastFilteredInput = xf;
    ++SampleNumber;
    // Keeps the numbers small: the origin moves on by 1000 periods after every 1000th sample.
    if (SampleNumber > 1000) {
      // With h = 0.05 the origin moves 50 s and the number drops from 1001 to 1. The next sample
      // stays due at 50.05 s from the old origin, so the grid does not shift.
      GridOrigin += std::llround(h * 1000 * (Extended)CounterFrequency());
      SampleNumber -= 1000;
    }
  } else {
    if (t <= 0) return;  // no time passed: the derivative is not due
    SetAnalogOutput(0, (xf - LastFilteredInput) / t);
    LastFilteredInput = xf;
    // Without sampling the origin serves as the time of the previous step, which makes t the
    // interval since then.
    GridOrigin = now;
  }
}

void TBTDifferenzierer::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  analog::CentredText(canvas, analog::GlyphColor(*this), 44, analog::CentreX(BodyRect),
                      analog::CentreY(BodyRect), "dx/dt");
}
