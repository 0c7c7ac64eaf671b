#pragma once
// The logic blocks' dialogs on the desktop: the memory contents editor of the ROM and RAM blocks
// and the I2C master's program form.
class TDesktop;

void AddLogicDialogs(TDesktop& desktop);
