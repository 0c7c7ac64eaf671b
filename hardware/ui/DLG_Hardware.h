#pragma once
// The hardware connections dialog: the project's devices with their connection values; one or
// several rows of one connection type are changed together.
#include <QDialog>
#include <string>
#include <vector>

#include "hardware/HardwareConnections.h"

class QPushButton;
class QTreeWidget;

// No signals or slots of its own (connections go to lambdas and member functions).
class THardware_Dlg : public QDialog {
public:
  explicit THardware_Dlg(QWidget* parent = nullptr);

  THardwareConnections Model;
  void LoadFromIni(const std::string& nativeFile);
  void SaveToIni(const std::string& nativeFile) { Model.SaveToIni(nativeFile); }
  void RefreshList();
  void UpdateChangeButton();
  // The change command (double click, ChangeBtn).
  void GridDblClick();
  std::vector<int> SelectedRows() const;

  QTreeWidget* NewGrid = nullptr;
  QPushButton *OK_Btn = nullptr, *CancelBtn = nullptr, *ChangeBtn = nullptr;
  int EditRow = 0;

protected:
  bool event(QEvent* event) override;
};
