#pragma once
// The user-library block's form over its model (blocks/system/DLG_DLL.h): the library file with
// its import and settings buttons, the list of what the file exports, OK and Cancel; the title
// bar's help button opens the block's help topic.
#include <QDialog>
#include <functional>

#include "blocks/system/DLG_DLL.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TDllDlgView : public QDialog {
  Q_OBJECT
public:
  explicit TDllDlgView(TDLLDlg& model, QWidget* parent = nullptr);
  // Runs the form for the model modally; mrOk or mrCancel.
  static int Run(TDLLDlg& model);

  // The file chooser (a file dialog; tests replace it): the chosen file, empty for none.
  std::function<std::string()> ChooseFile;

  QLabel* Label1;
  QPushButton *Button1, *DlgBtn, *OKBtn, *CancelBtn;
  QPlainTextEdit* Memo1;

  void Show();  // the model's state into the widgets

protected:
  bool event(QEvent* event) override;
  void done(int result) override;

private:
  TDLLDlg& model_;
};
