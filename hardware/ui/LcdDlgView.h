#pragma once
// The widgets of the LCD device's configuration dialog and of its format dialog over their
// models (hardware/Dlg_LCD.h): every change goes to a model handler, and the widgets show the
// model again after it.
#include <QDialog>
#include <QWidget>

#include "hardware/Dlg_LCD.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TPinEditView;

// The preview of the selected screen: the display's light green, one cell of 8 x 16 pixels a
// character.
class TLcdPreview : public QWidget {
public:
  explicit TLcdPreview(TLCDDlg& model, QWidget* parent = nullptr)
      : QWidget(parent), model_(model) {}

protected:
  void paintEvent(QPaintEvent*) override;

private:
  TLCDDlg& model_;
};

class TLcdDlgView : public QDialog {
  Q_OBJECT
public:
  explicit TLcdDlgView(TLCDDlg& model, QWidget* parent = nullptr);
  ~TLcdDlgView() override;

  QGroupBox *FeldTitel, *LcdBox, *gb_Screen, *gbDisplay, *gbProgramm;
  QRadioButton *LPT1Btn, *LPT2Btn, *AndereBtn, *NoneBtn;
  QLineEdit* PortEdit;
  QComboBox *TypeCombo, *cbScreen, *cbKanal;
  QWidget* Display;
  TLcdPreview* PaintBox1;
  QListWidget *lbInsertType, *lbProgramm;
  QPushButton *AddBtn, *DelBtn, *FormatBtn, *OptionsBtn, *OKBtn, *Button2;
  QLabel *ZeileLabel, *SpalteLabel, *ParamLabel;
  QSpinBox *seZeile, *seSpalte;
  QLineEdit* TextEdit;
  QCheckBox *cb_clearOnStop, *cb_RuntimeEdit;
  QWidget* Panel1;
  TPinEditView* PinEdit;

  // Shows the model as it stands.
  void Refresh();
  static int Run(TLCDDlg& model);

protected:
  void accept() override;
  bool event(QEvent* e) override;

private:
  TLCDDlg& model_;
  bool refreshing_ = false;
};

class TLcdFormatDlgView : public QDialog {
  Q_OBJECT
public:
  explicit TLcdFormatDlgView(TLCDFormatDLG& model, QWidget* parent = nullptr);
  QSpinBox *StellenEdit, *NachkommaEdit;
  QCheckBox *cbVorzeichen, *cbNullen, *cbRechtsbuendig;
  QLineEdit *HTextEdit, *LTextEdit;
  static int Run(TLCDFormatDLG& model);
  // OK: the editors written to the model.
  void accept() override;

private:
  TLCDFormatDLG& model_;
};
