#pragma once
// The OPC client dialog's widgets over its model (comm/opc/DLG_OPC_DA2_Client.h): host and
// computer search, server combo, update rate, the server's items, the chosen items and their
// buttons, OK and Cancel.
#include <QDialog>

#include "comm/opc/DLG_OPC_DA2_Client.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

class TOpcClientDlgView : public QDialog {
  Q_OBJECT
public:
  explicit TOpcClientDlgView(TOPCclientDlg& model, QWidget* parent = nullptr);
  // Runs the dialog for the model modally; mrOk or mrCancel.
  static int Run(TOPCclientDlg& model);

  QLineEdit* host_;
  QComboBox* servers_;
  QSpinBox* rate_;
  QListWidget *items_, *used_;
  QPushButton *browse_, *add_, *del_, *clear_, *up_, *down_;

private:
  void Show();  // the model's state into the widgets
  TOPCclientDlg& model_;
  bool showing_ = false;
};
