#pragma once
// Edits the byte notation of the synchronisation string of received data.
#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TSync_Dlg : public QDialog {
  Q_OBJECT
public:
  explicit TSync_Dlg(QWidget* parent = nullptr);

  QLabel *Label1, *Monitor;
  QLineEdit* SynchronEdit;
  QPlainTextEdit *Memo1, *MonitorMemo;
  QPushButton *Button1, *Button2;  // Cancel, OK

  // Puts the stored notation into the edit; `Sync` holds it exactly until the user edits it.
  void SetNotation(const std::string& sync);
  std::string Sync;  // Windows-1252

protected:
  void showEvent(QShowEvent* e) override;

private:
  void UpdatePreview();
};

// The property sheet's sync row: on OK stores the notation as typed and returns true.
bool EditSync(std::string& sync, const std::string& caption, QWidget* parent = nullptr);
