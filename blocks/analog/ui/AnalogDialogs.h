#pragma once
// The analogue blocks' dialogs on the desktop: the correction table's.
class TDesktop;

void AddAnalogDialogs(TDesktop& desktop);
