#pragma once
// What the front-panel framework's widget side does for the models: the print preview, the frame
// and background dialog, the clipboard and the save dialog of element exports.
class TDesktop;

// Registers them on `desktop` (the main window registers them on itself).
void AddPanelFrameworkDialogs(TDesktop& desktop);
