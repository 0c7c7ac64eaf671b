#pragma once
// The shared property dialog: the sheet of rows above a bar with the pin button, OK and Cancel.
#include <QDialog>

#include "services/Props.h"
#include "services/ui/Props.h"

class QPushButton;
class QToolButton;

class TDefault_Dlg : public QDialog, public TPropDialog {
  Q_OBJECT
public:
  explicit TDefault_Dlg(QWidget* parent = nullptr);
  ~TDefault_Dlg() override;

  // The sheet's widgets (`Sheet()` is its model, shared with the scripted dialog of the tests).
  TPropScrollbox* SheetBox;
  QWidget* Panel1;
  QToolButton* PinBtn;
  QPushButton* OKBtn;
  QPushButton* Button1;  // Cancel
  // Picture lists for image combo rows; `TPropScrollbox::SetPictures` supplies their pictures.
  const TPropImageList ImageList1{"ImageList1", 25, 25};
  const TPropImageList MeterBitmaps{"MeterBitmaps", 25, 25};

  static constexpr int kPanelHeight = 47;
  static constexpr int kMaxHeight = 400;
  static constexpr int kMinWidth = 198;
  static constexpr int kScrollBarWidth = 18;

  void SetPinButtonVisible(bool visible) override;
  // Lays the rows out and fits the dialog to them: as wide as the rows, as high as the rows and
  // the button bar up to 400 pixels, and wider by a scroll bar when the rows do not fit.
  void FitToSheet() override;
  // Captions of the current language.
  void TranslateCaptions();

protected:
  int Execute() override;
  void Closed() override;
  bool event(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
};
