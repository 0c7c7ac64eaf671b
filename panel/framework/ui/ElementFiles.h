#pragma once
// The desktop's side of the element export requests (panel/framework/ElementFiles.h).
#include "panel/framework/ElementFiles.h"

// The save dialog of the request (1 after OK, with the chosen name; 2 after Cancel).
int RunSaveFileRequest(TSaveFileRequest& request);
// Puts the text on the system clipboard; 0.
int PutTextOnClipboard(TClipboardText& text);
// The file filter of a request as Qt's dialogs take it: "Text (*.EXT)|*.EXT" becomes
// "Text (*.EXT) (*.EXT *.ext)", the patterns in both cases.
QString QtFileFilter(const std::string& filter);
