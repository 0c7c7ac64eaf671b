#pragma once
// The devices' dialogs on the desktop: the pin dialog of the device dialogs, the LCD's dialog and
// its format dialog.
class TDesktop;

void AddHardwareDialogs(TDesktop& desktop);
