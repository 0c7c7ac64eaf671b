#include "blocks/panel/BT_Schaltuhr.h"

#include "panel/controls/ClockTime.h"
#include "panel/controls/FP_Schaltuhr.h"
#include "services/StateFields.h"

namespace {
constexpr const char* kInputs[] = {"|RST"};
constexpr const char* kOutputs[] = {"Q"};
}  // namespace

const TBlockClass TBTSchaltUhr::Row{
    .Name = "TBTSchaltUhr",
    .TypeName = {"Wecker", "Alarm clock", "Alarme horloge"},
    .LibraryPage = "uhren.bib",
    .Prefix = {"Ti"},
    .Inputs = 1,
    .Outputs = 1,
    .InputNames = PinList(kInputs),
    .OutputNames = PinList(kOutputs),
    .HelpContext = 18205,
    .ElementClass = "TSchaltUhr",
    .Create = &Construct<TBTSchaltUhr>,
    .LibraryOrder = 4,
};

TBTSchaltUhr::TBTSchaltUhr() : TBTFront(Row) { WantsTimerTick = 1; }

TSchaltUhr* TBTSchaltUhr::Clock() const { return ElementAs<TSchaltUhr>(); }

void TBTSchaltUhr::SimStart() {
  if (TSchaltUhr* c = Clock()) c->OnReset = [this] { SimStart(); };
  TickCount = 0;
  SetDigitalOutput(0, false);
  LastReset = false;
  LastCheck = ClockNow().SecondOfDay();
  Triggered = false;
}

void TBTSchaltUhr::Calculate() {
  bool r = GetDigitalInput(0);
  if (LastReset && !r) SimStart();
  LastReset = r;
}

void TBTSchaltUhr::TimerTick() {
  if (++TickCount < 20) return;
  TickCount = 0;
  TSchaltUhr* c = Clock();
  if (!c) return;
  c->InvalidateTimeLine();
  TClockNow now = ClockNow();
  int a = now.SecondOfDay();
  // On other days the check only moves on: left behind, the first check of the alarm's day
  // would take the passage of midnight for a passed alarm and fire before its time.
  if (c->AlarmWeekday != 0 && c->AlarmWeekday != now.Weekday) {
    LastCheck = a;
    return;
  }
  int h, m, s, ms;
  SplitDayTime(c->AlarmTime, h, m, s, ms);
  int b = LastCheck, alarm = h * 3600 + m * 60 + s;
  // The second case is the passage of midnight: the alarm lay after the last check before
  // midnight, or after midnight up to now.
  if ((b < alarm && a >= b && a >= alarm) || (a < b && (a >= alarm || b < alarm))) {
    SetDigitalOutput(0, true);
    Triggered = true;
  }
  LastCheck = a;
}

std::string TBTSchaltUhr::GetHint() {
  std::string text = TBTFront::GetHint();
  if (TSchaltUhr* c = Clock()) {
    std::string day = WeekdayAbbreviation(c->AlarmWeekday);
    int h, m, s, ms;
    SplitDayTime(c->AlarmTime, h, m, s, ms);
    text += "\r" + (day.empty() ? "" : day + ". ") + ClockTimeText(h, m, s);
  }
  return text;
}

void TBTSchaltUhr::StateFields(TStateFields& s) {
  s.Bool("Triggered", Triggered, false);
  if (s.Loading()) SetDigitalOutput(0, Triggered);
}
