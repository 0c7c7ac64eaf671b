#pragma once
// Model texts (Windows-1252) to and from Qt strings, and the context-help binding of dialogs.
#include <QDialog>
#include <QString>
#include <string>

#include "platform/Cp1252.h"

inline QString Q(const std::string& cp1252Text) {
  return QString::fromStdString(cp1252::ToUtf8(cp1252Text));
}

inline std::string FromQ(const QString& s) { return cp1252::FromUtf8(s.toStdString()); }

// Shows the title bar's help button when `context` is set and the program is not standalone.
void SetupContextHelp(QDialog* dlg, int context);
// Answers the context-help request of a dialog (the help button, or F1 on desktops without one)
// with the help topic; true when `e` was such a request.
bool HandleContextHelp(QEvent* e, int context);
