#pragma once
// The hardware connections dialog: every device of the project with its connection value in one
// list; the user changes the value of one device, or of several devices of the same connection
// type at once, and the main window reads the result back into the devices.
#include <QDialog>
#include <map>
#include <string>
#include <vector>

#include "hardware/HardwareConnections.h"

class QPushButton;
class QTreeWidget;

class THardware_Dlg : public QDialog {
  Q_OBJECT
public:
  explicit THardware_Dlg(QWidget* parent = nullptr);

  // False (after telling the user why) when the file cannot be read; the list then shows no
  // devices.
  bool LoadFromIni(const std::string& nativePath);
  void LoadFromIni(const TIniFile& ini);
  // False (after telling the user why) when the file cannot be written.
  bool SaveToIni(const std::string& nativePath);
  void SaveToIni(TIniFile& ini) const;

  // The change command (double click or ChangeBtn) on the selected rows.
  void GridDblClick();
  void UpdateChangeButton();
  void RefreshList();

  // Rows of the table selected in the list, in list order.
  std::vector<int> SelectedRows() const;
  const THardwareConnections& Connections() const { return model_; }
  // The devices that are down in the current or last run (by section), shown in their rows.
  void SetFaults(std::map<std::string, std::string> faults);

  QPushButton* OK_Btn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* ChangeBtn = nullptr;
  QTreeWidget* NewGrid = nullptr;
  // The table row of the first selected entry (-1: none).
  int EditRow = -1;

protected:
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* e) override;

private:
  THardwareConnections model_;
};
