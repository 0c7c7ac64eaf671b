/*
 * Runs a stopwatch whose whole time state lives in the panel element: the elapsed time is
 * CurrentTicks minus StartTicks, in counts of the time source. The circuit inputs and the
 * element's own callbacks lead to the same start, stop and reset methods. Calculate handles the
 * edges first and then, if the watch runs, moves CurrentTicks on and refreshes the outputs.
 */
#include "blocks/panel/BT_Stoppuhr.h"

#include <cmath>

#include "panel/controls/FP_Stoppuhr.h"
#include "platform/TimeSource.h"
#include "services/StateFields.h"

namespace {
constexpr const char* kInputs[] = {"|RUN", "|STP", "|RST"};
constexpr const char* kOutputs[] = {"T", "$T"};
}  // namespace

const TBlockClass TBTStopUhr::Row{
    .Name = "TBTStopUhr",
    .TypeName = {"Stoppuhr", "Stop watch", "Chronom\xE8tre"},
    .LibraryPage = "uhren.bib",
    .Prefix = {"Stp"},
    .Inputs = 3,
    .Outputs = 2,
    .InputNames = PinList(kInputs),
    .OutputNames = PinList(kOutputs),
    .HelpContext = 18200,
    .ElementClass = "TStopUhr",
    .Create = &Construct<TBTStopUhr>,
    .LibraryOrder = 3,
};

TBTStopUhr::TBTStopUhr() : TBTFront(Row) {}

TStopUhr* TBTStopUhr::Watch() const { return ElementAs<TStopUhr>(); }

// The callbacks are set again for each element that is linked, and they capture this block.
void TBTStopUhr::SetElement(TFP_Element* element) {
  TBTFront::SetElement(element);
  if (TStopUhr* w = Watch()) {
    w->OnStart = [this] { StopwatchStart(); };
    w->OnStop = [this] { StopwatchStop(); };
    w->OnReset = [this] { StopwatchReset(); };
  }
}

void TBTStopUhr::ShowText() {
  if (OutputCount > 1)
    if (TStopUhr* w = Watch()) SetOutputText(1, w->TimeText);
}

void TBTStopUhr::ShowStoppedTime() {
  TStopUhr* w = Watch();
  if (!w) return;
  long double seconds = timing::CountsToSeconds(w->CurrentTicks - w->StartTicks);
  // Rounded to milliseconds: 1.23456 s becomes 1.235. While the watch runs, Calculate puts out the
  // unrounded value.
  SetAnalogOutput(0, std::nearbyint(seconds * 1000.0L) / 1000.0L);
  ShowText();
}

void TBTStopUhr::SimStart() {
  TStopUhr* w = Watch();
  SetAnalogOutput(0, 0);
  if (!w) return;
  // Equal counts mean an elapsed time of zero; neither needs to be zero itself.
  w->CurrentTicks = w->StartTicks;
  w->IsRunning = false;
  w->InvalidateChangedDigits();
  w->Invalidate();
  ShowText();
}

void TBTStopUhr::StopwatchStart() {
  TStopUhr* w = Watch();
  if (!w) return;
  if (!w->IsRunning) {
    // Moving the start by the length of the pause keeps the elapsed time. With start 100, current
    // 150 and now 400, the start becomes 350 and the elapsed count stays 50.
    int64_t now = timing::Time().Counter();
    // A paused interval does not count.
    w->StartTicks += now - w->CurrentTicks;
    w->CurrentTicks = now;
  }
  w->IsRunning = true;
  w->InvalidateChangedDigits();
  w->Invalidate();
}

void TBTStopUhr::StopwatchStop() {
  TStopUhr* w = Watch();
  // A second stop must not take a new count, or the pause would be added to the time.
  if (!w || !w->IsRunning) return;
  w->CurrentTicks = timing::Time().Counter();
  w->IsRunning = false;
  w->InvalidateChangedDigits();
  w->Invalidate();
  ShowStoppedTime();
}

void TBTStopUhr::StopwatchReset() {
  SimStart();
  if (TStopUhr* w = Watch()) {
    w->InvalidateChangedDigits();
    w->Invalidate();
  }
}

void TBTStopUhr::Calculate() {
  bool run = GetDigitalInput(0), stop = GetDigitalInput(1), reset = GetDigitalInput(2);
  // If several inputs fall in one step, they act in this order, so a reset wins over a start.
  if (LastRun && !run) StopwatchStart();
  if (LastStop && !stop) StopwatchStop();
  if (LastReset && !reset) StopwatchReset();
  TStopUhr* w = Watch();
  if (w && w->IsRunning) {
    w->CurrentTicks = timing::Time().Counter();
    w->InvalidateChangedDigits();
    SetAnalogOutput(0, timing::CountsToSeconds(w->CurrentTicks - w->StartTicks));
    ShowText();
  }
  LastRun = run;
  LastStop = stop;
  LastReset = reset;
}

void TBTStopUhr::StateFields(TStateFields& s) {
  TStopUhr* w = Watch();
  if (!w) return;
  int64_t elapsed = w->CurrentTicks - w->StartTicks;
  // The 64-bit count is stored as two 32-bit fields.
  int32_t high = (int32_t)(elapsed >> 32), low = (int32_t)(uint32_t)elapsed;
  bool running = w->IsRunning;
  s.Bool("Running", running, false);
  s.Integer("TimeH", high, 0);
  s.Integer("TimeL", low, 0);
  if (!s.Loading()) return;
  int64_t now = timing::Time().Counter();
  // The low half goes through unsigned, because a negative value would otherwise spread its sign
  // over the high half.
  elapsed = (int64_t)(((uint64_t)(uint32_t)high << 32) | (uint32_t)low);
  // The start is rebuilt from the current counter, so the time between saving and loading is not
  // counted.
  w->StartTicks = now - elapsed;
  w->CurrentTicks = now;
  w->IsRunning = running;
  w->InvalidateChangedDigits();
  ShowStoppedTime();
  w->Invalidate();
}
