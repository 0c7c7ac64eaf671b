#pragma once
// The pin editor's widgets over its model (hardware/Pin_edit.h): the port list, the channel
// grid (short name, editable description) and the channel box with the configure button and
// the range line. The pin dialog hosts one; the LCD dialog embeds one.
#include <QDialog>
#include <QWidget>

#include "hardware/Pin_edit.h"

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

class TPinEditView : public QWidget {
  Q_OBJECT
public:
  explicit TPinEditView(TPinEdit& model, QWidget* parent = nullptr);
  ~TPinEditView() override;

  QListWidget* PortListBox;
  QTableWidget* Grid;
  QGroupBox* PinBox;
  QPushButton* ConfigureButton;
  QLabel* RangeLabel;

  // Shows the model as it stands.
  void Refresh();
  TPinEdit& Model() const { return model_; }

private:
  TPinEdit& model_;
  bool refreshing_ = false;
};

// The modal pin dialog over `PinPortDlg()`: the editor with a border of 8 pixels above a bar
// with Cancel and OK.
class TPinPortDlgView : public QDialog {
  Q_OBJECT
public:
  explicit TPinPortDlgView(TPinPortDlg& model, QWidget* parent = nullptr);
  TPinEditView* PinEdit;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
};

// The pin dialog's runner for the application: shows the widget dialog modally.
int RunPinPortDlg(TPinPortDlg& model);
