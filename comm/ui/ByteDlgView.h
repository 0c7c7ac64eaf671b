#pragma once
// The byte-sequence dialog's widgets over its model (comm/DLG_Byte.h): the help lines, the grid
// of 256 sequences, the hex preview of the current row, Cancel and OK.
#include <QDialog>

#include "comm/DLG_Byte.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

class TByteDlgView : public QDialog {
  Q_OBJECT
public:
  explicit TByteDlgView(TByte_Dlg& model, QWidget* parent = nullptr);

  QPlainTextEdit* HelpMemo;
  QTableWidget* Grid;
  QLabel* Label3;
  QLineEdit* MonitorMemo;
  QPushButton *Button1, *Button2;

  // The preview of the current row, after the grid's text went into the model.
  void setMonitor();
  // OK: column 1 of the grid goes into the model.
  void accept() override;

  // Runs the dialog for the model modally; mrOk or mrCancel.
  static int Run(TByte_Dlg& model);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  TByte_Dlg& model_;
};
