#pragma once
// The Qt back end of model timers (services/Timer.h): one QTimer per enabled model timer, on the
// GUI thread. `InstallQtTimers` is idempotent.
//
// A precise timer delivers as many ticks as its interval fits into the time since it was enabled
// (taken from the time source), so a busy event loop delays ticks but loses none: a recorder
// sampling every millisecond keeps one sample per millisecond. A backlog beyond 5 seconds of
// ticks is dropped rather than delivered in one burst.
void InstallQtTimers();
// Delivers the ticks that are due now, for every enabled timer (what each QTimer's timeout does).
void DeliverDueTimerTicks();
