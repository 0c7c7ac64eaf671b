#pragma once
// The system blocks' dialogs on the desktop: the user-library block's form.
class TDesktop;

void AddSystemDialogs(TDesktop& desktop);
