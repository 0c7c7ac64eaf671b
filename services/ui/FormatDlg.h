#pragma once
// The number format dialog with its live examples.
#include <QDialog>
#include <string>

#include "services/FormatDlgModel.h"
#include "services/Formats.h"

class QRadioButton;
class QSpinBox;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QGroupBox;

class TFormatDlg : public QDialog {
  Q_OBJECT
public:
  explicit TFormatDlg(QWidget* parent = nullptr);

  // Caller contract of the property sheet's format row: load the controls from `f` ...
  void LoadFormat(const TFormat& f);
  // ... and, after OK, copy them back (Decimals only under Fixed; untouched spins keep the exact
  // value that was loaded).
  void StoreFormat(TFormat& f) const;

  const TFormatDlgModel& Model() const { return model_; }

  // Controls under their form names (tests and callers reach them directly).
  QRadioButton *FixedBtn, *FloatBtn, *HexBtn, *BinBtn, *ExpBtn, *UnformBtn;
  QSpinBox *VK, *NK, *fStellen;
  QCheckBox *Zero, *cbPlus;
  QLabel *von, *bis;
  QLineEdit *PrefixEdit, *SuffixEdit;
  QPushButton *Button1, *Button2;

protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;

private:
  void FromModel();  // pushes the model into the controls
  void Refresh();    // enabling and examples
  TFormatDlgModel model_;
  bool updating_ = false;
  QGroupBox *formatGroup_, *examplesGroup_, *frameGroup_;
  QLabel *vkLabel_, *nkLabel_, *stellenLabel_, *prefixLabel_, *suffixLabel_;
};

// Runs the dialog on `f` as the property sheet's format row does: captioned `caption`
// (Windows-1252); on OK `f` is changed and true returned, on Cancel `f` stays as it was.
bool EditFormat(TFormat& f, const std::string& caption, QWidget* parent = nullptr);

// The reduced number format form: fixed, float or exponential notation with their digit counts
// and the leading-zero box, and two range examples. It is created with the other dialogs at
// start; no command of the program opens it.
class TFormat_Dlg : public QDialog {
  Q_OBJECT
public:
  explicit TFormat_Dlg(QWidget* parent = nullptr);

  // The same caller contract as `TFormatDlg` (prefix, suffix and plus sign pass through as they
  // were loaded).
  void LoadFormat(const TFormat& f);
  void StoreFormat(TFormat& f) const;
  const TFormatDlgModel& Model() const { return model_; }

  QRadioButton *FixedBtn, *FloatBtn, *ExpBtn;
  QSpinBox *VK, *NK, *fStellen;
  QCheckBox* Zero;
  QLabel *von, *bis;
  QPushButton *Button1, *Button2;  // OK, Cancel

private:
  void FromModel();
  void Refresh();
  TFormatDlgModel model_;
  bool updating_ = false;
};
