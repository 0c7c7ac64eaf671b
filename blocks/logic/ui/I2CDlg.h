#pragma once
// The form "I2C MASTER": the command sequence of an I2C master block with the buttons that add,
// move and delete its steps, the loop count and the internal-clock switch.
#include <QDialog>
#include <vector>

#include "blocks/logic/BT_I2C_Master.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;

class TI2CDlgForm : public QDialog, public TI2C_Dlg {
  Q_OBJECT
public:
  explicit TI2CDlgForm(QWidget* parent = nullptr);

  QGroupBox* gbProgramm;
  QListWidget* lbProgramm;
  QLabel* LoopLabel;
  QSpinBox* LoopSpin;
  QCheckBox* cb_CLK;
  QPushButton *OKBtn, *Button2;
  // The command buttons by their tag (0..13).
  std::vector<QPushButton*> Buttons;

  // Shows the editor's program; on OK the editor holds the list, loop count and clock switch.
  int ShowModal(TI2CProgramEditor& editor) override;
  // The program being edited while the form is open.
  TI2CProgramEditor& Editor() { return editor_; }
  // Puts an editor into the controls (ShowModal does it before showing).
  void Load(const TI2CProgramEditor& editor);
  // The controls back into the editor (ShowModal does it on OK).
  void Store();

protected:
  bool event(QEvent* e) override;

private:
  void Click(int tag);
  void Refresh();
  TI2CProgramEditor editor_;
};
