/*
 * Copies the switching state of a panel time switch to output 0. SimStart rearms the schedule and
 * sets the output at once; later TimerTick advances the schedule and sets the output again, while
 * Calculate does nothing. The day and week blocks differ in their class rows and share this code.
 */
#include "blocks/panel/BT_TagesSchaltuhr.h"

#include "panel/controls/FP_Schaltuhr_taeglich.h"

namespace {
constexpr const char* kOutputs[] = {"Q"};
}  // namespace

const TBlockClass TBTTagesSchaltuhr::Row{
    .Name = "TBTTagesSchaltuhr",
    .TypeName = {"Tagesschaltuhr", "Day timer", "Timer journalier"},
    .LibraryPage = "uhren.bib",
    .Prefix = {"DTi"},
    .Inputs = 0,
    .Outputs = 1,
    .InputNames = kBlankPins,
    .OutputNames = PinList(kOutputs),
    .HelpContext = 18210,
    .ElementClass = "TTagesSchaltuhr",
    .Create = &Construct<TBTTagesSchaltuhr>,
    .LibraryOrder = 5,
};

const TBlockClass TBTWochenSchaltuhr::Row{
    .Name = "TBTWochenSchaltuhr",
    .TypeName = {"Wochenschaltuhr", "Week timer", "Timer semaine"},
    .LibraryPage = "uhren.bib",
    .Prefix = {"WTi"},
    .Inputs = 0,
    .Outputs = 1,
    .InputNames = kBlankPins,
    .OutputNames = PinList(kOutputs),
    .HelpContext = 18215,
    .ElementClass = "TWochenSchaltuhr",
    .Create = &Construct<TBTWochenSchaltuhr>,
    .LibraryOrder = 6,
};

TBTTimeSwitch::TBTTimeSwitch(const TBlockClass& row) : TBTFront(row) { WantsTimerTick = 1; }

TTimeSwitch* TBTTimeSwitch::Switch() const { return ElementAs<TTimeSwitch>(); }

void TBTTimeSwitch::SimStart() {
  TickCount = 0;
  TTimeSwitch* s = Switch();
  if (!s) return;
  s->RearmSchedule();
  SetDigitalOutput(0, s->SwitchState);
}

void TBTTimeSwitch::TimerTick() {
  // The old count is compared: 0 to 18 return, and the 20th call, which sees 19, goes on.
  if (TickCount++ != 19) return;
  TickCount = 0;
  TTimeSwitch* s = Switch();
  if (!s) return;
  s->InvalidateInner();
  s->TickSchedule();
  // Read after TickSchedule, so a change made there reaches the output in the same tick.
  SetDigitalOutput(0, s->SwitchState);
}
