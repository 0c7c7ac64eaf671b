#pragma once
// The communication blocks' dialogs on the desktop: the COM blocks' byte-sequence dialog.
class TDesktop;

void AddCommDialogs(TDesktop& desktop);
