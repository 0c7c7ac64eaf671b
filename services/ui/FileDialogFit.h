#pragma once
// Qt's own file dialog (used where the desktop offers none) opens too small for its detail view:
// the name column takes the width and size, type and date are cut off behind a scroll bar. Once
// installed, every file dialog the program opens comes up large enough for all its columns.
class QApplication;

void FitFileDialogs(QApplication& app);
