#pragma once
// The frame and background dialog of front-panel elements ("Rahmen & Hintergrund"): bevels,
// widths, frame and background colours (own or following the panel), transparency, and a
// preview of the result. The desktop shows a fresh one for each element's request.
#include <QDialog>
#include <functional>
#include <memory>

#include "panel/framework/FP_Element.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TControlView;

// A colour field that reports a mouse release on it.
class TColorSwatch : public QWidget {
  Q_OBJECT
public:
  explicit TColorSwatch(QWidget* parent);
  TColor Colour() const { return colour_; }
  void SetColour(TColor c);
  std::function<void()> OnMouseUp;

protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

private:
  TColor colour_ = clWhite;
};

class TPanelDlgForm : public QDialog {
  Q_OBJECT
public:
  explicit TPanelDlgForm(QWidget* parent = nullptr);
  ~TPanelDlgForm() override;

  std::string Caption() const;
  void SetCaption(const std::string& caption);
  // Loads the controls from `values`, runs the dialog and on OK stores the controls in `values`.
  int Execute(TPanelDlgValues& values);
  // Runs the dialog on the request's values with the element named in the caption; the caption
  // is the dialog's own again afterwards.
  int Run(TPanelDlgRequest& request);

  void Load(const TPanelDlgValues& values);
  TPanelDlgValues Values() const;
  // The colour chooser (PickColor by default; tests replace it).
  std::function<TColor(TColor current, QWidget* parent)> ChooseColour;

  QGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4;
  QLabel *Label1, *Label2, *Label3, *Label4;
  QSpinBox *se_Border, *se_Bevel;
  QComboBox *cb_Outer, *cb_Inner;
  QRadioButton *rb_Individuell, *rb_Anpassen, *rb_BK_Individuell, *rb_BK_Anpassen;
  TColorSwatch *ColorShape, *BK_Shape;
  QCheckBox* cb_Transparent;
  QPushButton *OKBtn, *CancelBtn;
  // The preview panel and its view.
  std::unique_ptr<TPanelControl> VorschauPanel;
  TControlView* VorschauView = nullptr;

protected:
  bool event(QEvent* e) override;

private:
  void UpdatePreview();
  void PickFor(TColorSwatch* swatch, QRadioButton* individual);
  bool loading_ = false;
};

// The desktop's dialog of the request: a fresh form over the active window.
int RunPanelDlg(TPanelDlgRequest& request);
