#pragma once
// What the front-panel framework's widget side does for the models: the print preview, the frame
// and background dialog, the clipboard and the save dialog of element exports; the window icon of
// the web pages, taken from the front-panel window.
class TDesktop;
class TFrontplatte;

// Registers them on `desktop` (the main window registers them on itself); without `window` the
// web pages get no window icon.
void AddPanelFrameworkDialogs(TDesktop& desktop, TFrontplatte* window = nullptr);
