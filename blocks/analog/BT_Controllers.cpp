/*
 * Implements the P, PI, PD, PID and two-point controllers, which compare the X+ and X- inputs and
 * drive one output. The P controller keeps no state, the two-point controller remembers its
 * switching state, and the other three keep a time base and calculate when a sample is due. Those
 * three share their limits, dialog and record through TSampledController, where two flags tell
 * which of them have an integral and which a filter. SimStart has to set the time base before the
 * first Calculate, because elapsed time is measured from it.
 */
#include "blocks/analog/BT_Controllers.h"

#include "services/FieldBinding.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/StateFields.h"
#include "services/Translate.h"

namespace {
// The order of the names is the pin order, and the Calculate methods read the pins by those
// positions. The /RST input acts while it is low.
constexpr const char* kYOut[] = {"Y"};
constexpr const char* kPIn[] = {"X+", "X-", "KP"};
constexpr const char* kPIIn[] = {"X+", "X-", "KP", "KI", "/RST"};
constexpr const char* kPDIn[] = {"X+", "X-", "KP", "KD"};
constexpr const char* kPIDIn[] = {"X+", "X-", "KP", "KI", "KD", "/RST"};
constexpr const char* k2PIn[] = {"X+", "X-", "HYS"};
constexpr const char* k2POut[] = {"ON"};
}  // namespace

const TBlockClass TBT_P_Regler::Row{
    .Name = "TBT_P_Regler",
    .TypeName = {"P-Regler", "P controller", "Contr\xF4leur-P"},
    .LibraryPage = kControlLibraryPage,
    .Prefix = {"P-"},
    .Inputs = 3,
    .Outputs = 1,
    .InputNames = PinList(kPIn),
    .OutputNames = PinList(kYOut),
    .HelpContext = 18844,
    .Create = &Construct<TBT_P_Regler>,
    .LibraryOrder = 1,
};

const TBlockClass TBT_PI_Regler::Row{
    .Name = "TBT_PI_Regler",
    .TypeName = {"PI-Regler", "PI controller", "Contr\xF4leur-PI"},
    .LibraryPage = kControlLibraryPage,
    .Prefix = {"PI-"},
    .Inputs = 5,
    .Outputs = 1,
    .InputNames = PinList(kPIIn),
    .OutputNames = PinList(kYOut),
    .HelpContext = 18847,
    .HasProperties = true,
    .Create = &Construct<TBT_PI_Regler>,
    .LibraryOrder = 2,
};

const TBlockClass TBT_PD_Regler::Row{
    .Name = "TBT_PD_Regler",
    .TypeName = {"PD-Regler", "PD controller", "Contr\xF4leur-PD"},
    .LibraryPage = kControlLibraryPage,
    .Prefix = {"PD-"},
    .Inputs = 4,
    .Outputs = 1,
    .InputNames = PinList(kPDIn),
    .OutputNames = PinList(kYOut),
    .HelpContext = 18850,
    .HasProperties = true,
    .Create = &Construct<TBT_PD_Regler>,
    .LibraryOrder = 3,
};

const TBlockClass TBT_PID_Regler::Row{
    .Name = "TBT_PID_Regler",
    .TypeName = {"PID-Regler", "PID controller", "Contr\xF4leur-PID"},
    .LibraryPage = kControlLibraryPage,
    .Prefix = {"PID-"},
    .Inputs = 6,
    .Outputs = 1,
    .InputNames = PinList(kPIDIn),
    .OutputNames = PinList(kYOut),
    .HelpContext = 18853,
    .HasProperties = true,
    .Create = &Construct<TBT_PID_Regler>,
    .LibraryOrder = 4,
};

const TBlockClass TBT_2_Punkt_Regler::Row{
    .Name = "TBT_2_Punkt_Regler",
    .TypeName = {"2-Punkt-Regler", "Two-position\rcontroller", "Contr\xF4leur\rdeux-positions"},
    .LibraryPage = kControlLibraryPage,
    .Prefix = {"2HYS-"},
    .Inputs = 3,
    .Outputs = 1,
    .InputNames = PinList(k2PIn),
    .OutputNames = PinList(k2POut),
    .HelpContext = 18856,
    .Create = &Construct<TBT_2_Punkt_Regler>,
    .LibraryOrder = 5,
};

// ---- P ----

TBT_P_Regler::TBT_P_Regler() : TGrundBT(Row) {}

void TBT_P_Regler::Calculate() {
  // With X+ = 5, X- = 3 and KP = 2 the output is 4; unlike in the sampled controllers, no limits
  // are applied.
  SetAnalogOutput(0, GetAnalogInput(2) * (GetAnalogInput(0) - GetAnalogInput(1)));
}

void TBT_P_Regler::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintResponseSketch(canvas, *this, {-32, -14, 32, -14});
}

// ---- shared by PI, PD, PID ----

TSampledController::TSampledController(const TBlockClass& row, bool integral, bool filter)
    : TSampledBlock(row), integral_(integral), filter_(filter) {}

const TFieldTable<TSampledController>& TSampledController::Fields() {
  using F = TFieldOf<TSampledController>;
  // One table serves PI, PD and PID. InitValue depends on integral_, which is false for PD, as
  // that controller has no integral to start from.
  static const TFieldTable<TSampledController> table{
      F::Float("OutputMin", &TSampledController::OutputMin)
          .RangeRow("Grenze", "OutputMax")
          .Suffix(" [min/max]"),
      F::Float("OutputMax", &TSampledController::OutputMax),
      F::Float("InitValue", &TSampledController::InitValue)
          .If([](const TSampledController& c) { return c.integral_; })
          .DecimalRow("Init")
          .Verbatim(),
  };
  return table;
}

int TSampledController::EditProperties() {
  TSampledDialog dlg(*this);
  dlg.Sheet().AddCaptionProp(Translate("Ausgang"));
  // Adding OutputMin is enough for both limits, because its range row names OutputMax as the other
  // end.
  dlg.Add(*this, Fields(), "OutputMin");
  if (integral_) {
    dlg.Sheet().AddCaptionProp("Integration");
    dlg.Add(*this, Fields(), "InitValue");
  }
  if (filter_) dlg.AddFilterRows(Filter);
  return dlg.Show();
}

void TSampledController::RecordFields(TRecordFields& f) {
  TGrundBT::RecordFields(f);
  SamplePeriodFields(f);
  f.Fields(*this, Fields());
  // The filter group belongs to controllers built with the filter flag, PD and PID; PI has none.
  if (filter_) f.Group("Filter", [&] { Filter.RecordFields(f); });
}

// ---- PI ----

TBT_PI_Regler::TBT_PI_Regler() : TSampledController(Row, true, false) {}

void TBT_PI_Regler::SimStart() {
  // Two time marks are kept: LastSampleCount is the grid that decides when a sample is due,
  // LastSampleTime the moment of the last real sample, from which dt is measured.
  LastSampleCount = LastSampleTime = Now();
  Integral = InitValue;
}

// The integral grows by the time really elapsed since the previous sample; with a fixed period
// the grid of due points moves on by whole periods, so a late step neither counts time twice nor
// lets the grid fall behind.
void TBT_PI_Regler::Calculate() {
  int64_t now = Now();
  // While reset is low the marks keep moving to now. With a positive period no sample falls due
  // and the output holds its last value; with a negative one the code runs on with dt = 0 and
  // drives e * kp + InitValue.
  if (!GetDigitalInput(4)) {
    Integral = InitValue;
    LastSampleCount = LastSampleTime = now;
  }
  Extended xp = GetAnalogInput(0), xm = GetAnalogInput(1), kp = GetAnalogInput(2),
           ki = GetAnalogInput(3);
  if (Seconds(now - LastSampleCount) < SamplePeriod) return;
  Extended dt = Seconds(now - LastSampleTime);
  Extended e = xp - xm;
  // The integral is limited by itself as well as in the sum. Otherwise it would go on growing
  // while the output is at its limit, and would first have to run back before the output could
  // respond.
  Integral = LimitTo(Integral + e * ki * dt, OutputMin, OutputMax);
  SetAnalogOutput(0, LimitTo(e * kp + Integral, OutputMin, OutputMax));
  LastSampleTime = now;
  int64_t ticks = Sampled() ? PeriodTicks() : 0;
  if (ticks <= 0) {
    LastSampleCount = now;
  } else {
    // With 100 ticks per period, a mark at 1000 and now at 1250, two periods have passed and the
    // mark moves to 1200, so the next sample is due at 1300. At least one period is added, in case
    // the comparison in seconds and the division in ticks disagree by a rounding step.
    int64_t periods = (now - LastSampleCount) / ticks;
    LastSampleCount += (periods < 1 ? 1 : periods) * ticks;
  }
}

void TBT_PI_Regler::StateFields(TStateFields& s) {
  double v = (double)Integral;
  s.Float("Value", v, 0);
  // The state field takes a double, so the integral is copied back just when loading; doing so on
  // saving too would round the running value.
  if (s.Loading()) Integral = v;
}

void TBT_PI_Regler::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  // The points are x, y pairs: a flat start, the jump of the proportional part, then the ramp of
  // the integral.
  PaintResponseSketch(canvas, *this, {-32, 10, -20, 10, -20, -6, 32, -46});
}

// ---- PD ----

TBT_PD_Regler::TBT_PD_Regler() : TSampledController(Row, false, true) {}

void TBT_PD_Regler::SimStart() {
  LastSampleCount = Now();
  Filter.Reset();
}

void TBT_PD_Regler::Calculate() {
  int64_t now = Now();
  Extended dt = Seconds(now - LastSampleCount);
  Extended xp = GetAnalogInput(0), xm = GetAnalogInput(1), kp = GetAnalogInput(2),
           kd = GetAnalogInput(3);
  Extended e = xp - xm;
  // The filter runs before the due check, so it sees the error at every call and not just at the
  // samples.
  Extended ef = Filter.Process(e);
  // No time has passed: the derivative is not defined yet, so the sample is not due.
  if (dt < SamplePeriod || dt <= 0) return;
  // The proportional part uses the raw error, the derivative the filtered one. With kp = 3, e = 2,
  // a filtered change of 1, kd = 0.5 and dt = 0.1 the sum is 6 + 5 = 11 before limiting.
  SetAnalogOutput(0, LimitTo(kp * e + (ef - LastFilteredError) * kd / dt, OutputMin, OutputMax));
  // Updated together with the time mark, so that the next difference and its dt cover the same
  // interval.
  LastFilteredError = ef;
  LastSampleCount = now;
}

void TBT_PD_Regler::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintResponseSketch(canvas, *this, {-32, 10, -20, 10, -20, -46, -16, -6, 32, -6});
}

// ---- PID ----

TBT_PID_Regler::TBT_PID_Regler() : TSampledController(Row, true, true) {}

// Start and reset both restart the time base, so the first sample after either measures its dt
// from that moment.
void TBT_PID_Regler::Restart() {
  Integral = InitValue;
  Filter.Reset();
  LastSampleCount = Now();
}

void TBT_PID_Regler::SimStart() { Restart(); }

void TBT_PID_Regler::Calculate() {
  // Must come before dt is measured. While reset is low and the period is positive, dt starts
  // again from about zero, the method returns early and the output keeps its last value.
  if (!GetDigitalInput(5)) Restart();
  int64_t now = Now();
  Extended xp = GetAnalogInput(0), xm = GetAnalogInput(1), kp = GetAnalogInput(2),
           ki = GetAnalogInput(3), kd = GetAnalogInput(4);
  Extended e = xp - xm;
  Extended ef = Filter.Process(e);
  Extended dt = Seconds(now - LastSampleCount);
  if (dt < SamplePeriod || dt <= 0) return;
  // Limited before it enters the sum, for the same reason as in the PI controller.
  Integral = LimitTo(Integral + ki * e * dt, OutputMin, OutputMax);
  SetAnalogOutput(
      0, LimitTo(kp * e + Integral + (ef - LastFilteredError) * kd / dt, OutputMin, OutputMax));
  LastFilteredError = ef;
  LastSampleCount = now;
}

void TBT_PID_Regler::StateFields(TStateFields& s) {
  double v = (double)Integral;
  s.Float("Value", v, 0);
  if (s.Loading()) Integral = v;
}

void TBT_PID_Regler::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintResponseSketch(canvas, *this, {-32, 10, -20, 10, -20, -46, -16, -14, 32, -40});
}

// ---- two-point ----

TBT_2_Punkt_Regler::TBT_2_Punkt_Regler() : TGrundBT(Row) {}

void TBT_2_Punkt_Regler::Calculate() {
  // Half of HYS lies on either side of X+. With X+ = 20 and HYS = 2 the output turns on when X-
  // falls below 19 and off when it rises above 21; in between it stays as it is.
  Extended xp = GetAnalogInput(0), xm = GetAnalogInput(1), h = GetAnalogInput(2) / 2;
  if (!HysteresisState && xm < xp - h) {
    HysteresisState = 1;
    SetDigitalOutput(0, true);
  } else if (HysteresisState && xm > xp + h) {
    HysteresisState = 0;
    SetDigitalOutput(0, false);
  }
}

void TBT_2_Punkt_Regler::StateFields(TStateFields& s) {
  s.Bool("Status", HysteresisState, false);
  // Calculate writes the output just when the state changes, so a restored state has to be driven
  // here or the pin would not follow it until the next switch.
  if (s.Loading()) SetDigitalOutput(0, HysteresisState != 0);
}

void TBT_2_Punkt_Regler::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintResponseSketch(canvas, *this, {-32, 6, 10, 6, 10, -34, 32, -34, -10, -34, -10, 6});
}
