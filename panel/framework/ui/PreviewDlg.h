#pragma once
// The print preview form "Schreiber-Druckvorschau" with its inscription dialog, the QPrinter
// back end of the printer seam and the clipboard's bitmap sink (panel/framework/PreviewDlg.h).
#include <QDialog>
#include <QPrinter>
#include <memory>
#include <string>

#include "panel/framework/PreviewDlg.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QScrollBar;

// The inscription dialog "Ausdruck beschriften...".
class TprTextDlg : public QDialog {
  Q_OBJECT
public:
  explicit TprTextDlg(QWidget* parent = nullptr);
  QLineEdit* HeadlineEdit;
  QPlainTextEdit* Memo1;
};

class TPreviewDlg : public QDialog {
  Q_OBJECT
public:
  TPreviewDlg(TPreviewDlgModel& model, QWidget* parent = nullptr);
  TPreviewDlgModel& Model() { return model_; }
  // Paper fitting for the current printer page inside the panel.
  void FitPaper();
  QWidget* Paper() const { return paper_; }
  QWidget* PaintBox() const { return box_; }
  QCheckBox* CB_SW;
  QCheckBox* CB_Mitte;
  QCheckBox* cb_Hintergrund;
  QScrollBar* ZoomScroller;
  TprTextDlg* TextDialog;
  // Show: the printer's name as caption, the paper fitted.
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  // Runs the inscription dialog (the TextBtn).
  void EditInscription();

private:
  void TakeChecks();
  TPreviewDlgModel& model_;
  QWidget* panel_;
  QWidget* paper_;
  QWidget* box_;
};

// The printer seam on QPrinter. `OutputFile`, when set, prints into that PDF file instead of a
// printer (tests and "print to file").
class TQtPrinter : public TPrinterSeam {
public:
  TQtPrinter();
  int PrinterCount() override;
  int PrinterIndex() override { return index_; }
  void SetPrinterIndex(int index) override;
  int Orientation() override;
  void SetOrientation(int orientation) override;
  std::string PrinterName() override;
  TSize PageSize() override;
  bool PrintPage(const std::string& title,
                 const std::function<void(TCanvas&, TSize)>& paint) override;
  bool Setup() override;
  QPrinter& QtPrinter() { return *printer_; }
  std::string OutputFile;

private:
  std::unique_ptr<QPrinter> printer_;
  int index_ = -1;
};

// The preview form, shown maximised and modally: the desktop's dialog of the preview model.
int RunPreviewForm(TPreviewDlgModel& model);
// Puts the bitmap on the system clipboard (the desktop's dialog of the clipboard bitmap); 0.
int PutBitmapOnClipboard(TClipboardBitmap& bitmap);
// The one QPrinter of the program: the main window's printer.
TQtPrinter& SharedQtPrinter();
