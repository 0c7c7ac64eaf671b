#pragma once
// Edits the prefix and suffix byte notations sent around each transmitted value.
#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TFrame_Dlg : public QDialog {
  Q_OBJECT
public:
  explicit TFrame_Dlg(QWidget* parent = nullptr);

  QLabel *Label1, *Label2, *Monitor;
  QLineEdit *PrefixEdit, *SuffixEdit;
  QPlainTextEdit *Memo1, *MonitorMemo;
  QPushButton *Button1, *Button2;  // Cancel, OK

  // Puts the stored notations into the edits. `Prefix` and `Suffix` hold them exactly until the
  // user edits a field; after OK they are the result.
  void SetNotations(const std::string& prefix, const std::string& suffix);
  std::string Prefix, Suffix;  // Windows-1252

protected:
  void showEvent(QShowEvent* e) override;

private:
  void UpdatePreview();
};

// The property sheet's frame row: on OK stores both notations as typed and returns true.
// Texts are Windows-1252.
bool EditFrame(std::string& prefix, std::string& suffix, const std::string& caption,
               QWidget* parent = nullptr);
