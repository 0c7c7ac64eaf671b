#pragma once
// The Qt back end of model timers (services/Timer.h): one QTimer per enabled model timer, on the
// GUI thread. `InstallQtTimers` is idempotent.
void InstallQtTimers();
