#pragma once
// The manufacturer information of a device: its class's three links, each with a button that
// opens it in the browser. Showing the dialog opens the first link that is set; closing it keeps
// what the user typed into the links.
#include <QDialog>
#include <array>

#include "hardware/ManufacturerLinks.h"

class QLineEdit;
class QPushButton;

class THerstellerDlg : public QDialog {
  Q_OBJECT
public:
  // `links` is the program's links file (nil: empty links, nothing is written back).
  THerstellerDlg(TIOInterface& device, TIniFile* links, QWidget* parent = nullptr);

  std::array<QLineEdit*, 3> LinkEdits{};
  std::array<QPushButton*, 3> LinkButtons{};
  // What the edits hold now.
  TManufacturerLinks Links() const;

protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

private:
  void Open(const std::string& link);
  std::string deviceClass_;
  TIniFile* links_;
  bool shown_ = false;
};

// Runs the dialog for the device (the main window's "Weitere Informationen..." and the library's
// information box).
void ShowManufacturerInfo(TIOInterface& device, TIniFile* links, QWidget* parent = nullptr);
