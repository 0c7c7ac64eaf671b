#pragma once
// The widget dialog of the correction table: the grid of points, the two edits, the four
// buttons and the run-time check box, all driven by the dialog model.
#include <QDialog>

#include "blocks/analog/BT_Korrekturtabelle.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

class TKorrekturtabelleView : public QDialog {
public:
  TKorrekturtabelleView(TKorrekturtabelleDlg& model, QWidget* parent = nullptr);

  QTableWidget* Grid = nullptr;
  QLineEdit* E_Edit = nullptr;
  QLineEdit* A_Edit = nullptr;
  QPushButton *AddBtn = nullptr, *ChangeBtn = nullptr, *DeleteBtn = nullptr,
              *DeleteAllBtn = nullptr, *OKBtn = nullptr, *CancelBtn = nullptr;
  QCheckBox* cb_RuntimeEdit = nullptr;

  // The model's state into the widgets.
  void Refresh();

protected:
  bool event(QEvent* e) override;

private:
  TKorrekturtabelleDlg& model_;
  bool refreshing_ = false;
};

// Shows the widget dialog for the model; the block's dialog runner.
int RunCorrectionTableDialog(TKorrekturtabelleDlg& model);
