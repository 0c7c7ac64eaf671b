#pragma once
// The parts-list window: the list as plain text in a memo, with loading, saving and printing of
// that text and two check boxes that steer how the main window composes it.
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QPlainTextEdit;
class QPrinter;
class QToolButton;

class TSList : public QWidget {
  Q_OBJECT
public:
  explicit TSList(QWidget* parent = nullptr);

  // The main window composes the list again (the check boxes call it); empty: a tick only.
  std::function<void(TSList& sender)> OnRefresh;
  // Instead of the file and printer dialogs (tests): the file chosen, empty for cancel; the
  // printer to print on, null for cancel.
  std::function<std::string(bool save)> ChooseFile;
  std::function<QPrinter*()> ChoosePrinter;
  // File errors.
  std::function<void(const std::string& text)> ShowError;

  void TranslateCaptions();
  std::vector<std::string> Lines() const;
  void SetLines(const std::vector<std::string>& lines);
  void SB_LoadClick();
  void SB_SaveClick();
  void SB_PrintClick();
  // The text as printed: three empty lines, then each line after a Tab character.
  static std::vector<std::string> PrintedLines(const std::vector<std::string>& lines);
  // Prints the memo on `printer` with a character cell of a seventh of an inch.
  void PrintOn(QPrinter& printer);

  QToolButton *SB_Load = nullptr, *SB_Save = nullptr, *SB_Print = nullptr;
  QCheckBox *CB_Makros = nullptr, *CB_Gruppen = nullptr;
  QPlainTextEdit* Memo = nullptr;

protected:
  bool event(QEvent* event) override;
};
