#pragma once
// The switching-time dialog of the time switches as a form over its model
// (panel/controls/DLG_WochenSchaltuhr.h).
class TWochenUhr_Dlg;

// Shows the form for the model; on OK the model holds the user's choice. The modal result.
int RunWochenUhrDlg(TWochenUhr_Dlg& model);
