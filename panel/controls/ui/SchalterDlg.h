#pragma once
// The dialog "Schalter / Taster" of the switch element: the face kind with one page per kind
// (switch picture, gradient button, user pictures, plastic lamp), a blinking preview, the
// default state, the hint and the hotkeys. The main window shows it as the desktop's dialog for TSchalterDlgRequest.
#include <QDialog>
#include <QTimer>
#include <functional>
#include <memory>

#include "panel/controls/FP_Schalter.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFontComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class TColorSwatch;
class TControlView;

class TSchalterDlgForm : public QDialog {
  Q_OBJECT
public:
  explicit TSchalterDlgForm(QWidget* parent = nullptr);
  ~TSchalterDlgForm() override;

  // Loads the controls, runs the dialog and on OK stores the controls in `values`.
  int Execute(TSchalter& element, TSchalterDlgValues& values);
  void Load(TSchalter& element, const TSchalterDlgValues& values);
  TSchalterDlgValues Values() const;

  // The colour chooser and the picture file dialog (tests replace them).
  std::function<TColor(TColor current, QWidget* parent)> ChooseColour;
  std::function<std::string(QWidget* parent)> ChoosePicture;
  // Errors (an unreadable picture) are shown here; the dialog stays open.
  std::function<void(const std::string& text)> ShowError;

  // ---- components by their names ----
  QLineEdit* HintEdit;
  QComboBox* TypCombo;
  QStackedWidget* Pages;
  // kind 0
  QComboBox *Typ, *Farbe;
  QToolButton *RotLeft, *RotRight;
  QLabel* SwitchPreview;
  // kind 1
  QLineEdit* Text;
  QFontComboBox* FontName;
  QSpinBox* FontSize;
  QToolButton *BoldBtn, *ItalicBtn, *UnderlineBtn, *StrikeBtn;
  TColorSwatch *FontColour, *BeginSwatch, *EndSwatch;
  QComboBox *Effect, *Direction;
  // kind 2
  QPushButton *LoadOffBtn, *LoadOnBtn;
  QToolButton *PicLeft, *PicRight;
  QCheckBox* cb_Transparent;
  QLabel* PicturePreview;
  // kind 3
  TColorSwatch* LampColour;
  QComboBox *LampForm, *LampAngle;
  QSpinBox* LampBorder;
  // default state and buttons
  QGroupBox* DefaultBox;
  QRadioButton *OnRadio, *OffRadio;
  QPushButton *HotkeysBtn, *OKBtn, *CancelBtn;
  QTimer PreviewTimer;
  bool PreviewOn = false;
  // The previews of kinds 1 and 3.
  std::unique_ptr<TPanelControl> PreviewHost;
  TGradBtn* PreviewButton = nullptr;
  TIAgaloLED* PreviewLamp = nullptr;

  // One preview tick: the previews switch between on and off.
  void PreviewTick();

private:
  void KindChanged();
  void UpdateSwitchPreview();
  void UpdatePicturePreview();
  void UpdateButtonPreview();
  void UpdateLampPreview();
  void LoadPicture(bool on);
  void RotatePictures(bool clockwise);
  void EditHotkeys();
  TSchalter* element_ = nullptr;
  TSchalterDlgValues v_;
  std::unique_ptr<TGradBtn> buttonModel_;
  std::unique_ptr<TIAgaloLED> lampModel_;
  TControlView* buttonView_ = nullptr;
  TControlView* lampView_ = nullptr;
  bool loading_ = false;
};

// Shows a fresh form for each call (the main window registers it as the desktop's dialog).
int RunSchalterDlg(TSchalterDlgRequest& request);
