#pragma once
// Small tool-button pictures drawn in code, so that buttons with similar captions tell their
// commands apart at a glance.
#include <QIcon>

// A front panel with an eye: show the front-panel window.
QIcon ShowPanelIcon();
// A front panel with a pencil: the front panel's properties.
QIcon PanelPropertiesIcon();
// A printer.
QIcon PrintIcon();
// A list of lines: the parts list.
QIcon PartsListIcon();
// A gear: build a standalone program.
QIcon CompileIcon();
// A tree of boxes: the object list; with a chip: the hardware dialog.
QIcon ObjectListIcon();
QIcon HardwareIcon();
