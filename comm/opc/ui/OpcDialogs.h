#pragma once
// The OPC client block's dialog on the desktop.
class TDesktop;

void AddOpcDialogs(TDesktop& desktop);
