#pragma once
// The switch and push-button element. A latching switch changes state on each operation; with
// `Taster` set it is a push button, on only while held. It shows its state by one of four faces:
// a switch picture (11 types in 5 colours, turned by quarter turns), a gradient button, a pair of
// pictures the user loads, or a plastic lamp. The switch and push-button blocks read it in every
// step through `GetEingeschaltet`.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "panel/controls/GradBtn.h"
#include "panel/displays/IAgaloLED.h"
#include "panel/framework/Bitmap.h"
#include "panel/framework/FP_Element.h"

enum TFarbe : uint8_t { schwarz = 0, gruen = 1, gelb = 2, rot = 3, blau = 4 };
enum TSchalterTyp : uint8_t {
  Kippschalter = 0,
  Druckschalter = 1,
  Wippschalter = 2,
  Drehschalter = 3,
  Kippschalter2 = 4,
  Wippe1 = 5,
  Wippe2 = 6,
  Wippe3 = 7,
  Wippe4 = 8,
  Drehschalter2 = 9,
  Drucktaster = 10
};
// Face kinds.
enum : int16_t { fkSwitchPicture = 0, fkGradientButton = 1, fkUserPictures = 2, fkPlasticLamp = 3 };

// Number base of the pictures of a colour; the picture of type t in state s is base + 2t + s.
int SwitchColorBase(TFarbe colour);
// Whether the pictures of a type are drawn with their top-left colour left out.
bool SwitchPictureTransparent(int type);

struct TSchalterDlgValues;

class TSchalter : public TFP_Element {
public:
  static const TElementClass Row;
  // A black "Kippschalter II" (33 x 46 with the border of 3), off, a switch.
  TSchalter();
  ~TSchalter() override;

  // ---- fields, in declared order ----
  TFarbe Farbe = schwarz;
  bool Clicksound = true;
  TSchalterTyp Typ = Kippschalter2;
  bool Taster = false;
  bool DefaultOn = false;
  TBitmap OnPicture, OffPicture;
  uint8_t Rotation = 0;       // quarter turns clockwise of the switch pictures
  uint64_t WebPressTime = 0;  // tick count of the last web press of a push button, 0 = none
  TGradBtn& Button() { return *button_; }
  TIAgaloLED& Lamp() { return *lamp_; }
  int16_t FaceKind = fkSwitchPicture;

  // ---- for the blocks and the main window ----
  // The state; a push button pressed from the web is released by the first reading more than
  // 250 ms after the press, which still returns on.
  bool GetEingeschaltet();
  bool Eingeschaltet() const { return state_; }
  void SetTaster(bool v);

  // ---- published setters ----
  void SetEingeschaltet(bool v);
  // Loads both pictures of the type in this colour, turned by `Rotation`; unless the element is
  // scalable both ways it takes the picture's size plus its frame.
  void SetFarbe(TFarbe colour);
  void SetTyp(TSchalterTyp type);
  void SetClicksound(bool v);

  // ---- user operation (run mode) ----
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseWheel(TShiftState shift, int delta, int x, int y) override;
  void KeyDown(uint16_t& key, TShiftState shift) override;
  void KeyUp(uint16_t& key, TShiftState shift) override;
  // The snapshot linked with action 2: a click in the browser presses or flips it.
  void WriteHtmlBody(THtmlLines& lines) override;
  // A web page action: 2 toggles a switch and presses a push button; others go to the base.
  void HandleWebAction(int code) override;
  // True while a push button holds the mouse or a key.
  bool Captured() const { return captured_; }

  // ---- element overrides ----
  void Paint(TCanvas& canvas) override;
  int EditProperties() override;
  bool GetBisteHSkalierbar() const override;
  bool GetBisteVSkalierbar() const override;
  void SetBisteTransparent(bool v) override;
  void EditFrameAndBackground() override;
  void ApplyPreset() override;
  void SaveSettings(TIniFile& ini, const std::string& prefix) override;
  bool LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
  void RecordFields(TRecordFields& f) override;
  void SetBounds(int left, int top, int width, int height) override;

  // The record's fields, one table for each file version that added some (1, 2, 3), and the
  // lamp face's; the dialog's values come from them too.
  static const TFieldTable<TSchalter>& Fields();
  static const TFieldTable<TSchalter>& ButtonFields();
  static const TFieldTable<TSchalter>& FaceFields();
  static const TFieldTable<TSchalter>& LampFields();

  // The dialog's values from the element, and the element from confirmed values.
  void FillDialog(TSchalterDlgValues& v) const;
  void ApplyDialog(const TSchalterDlgValues& v);

private:
  void HotkeyPressed(THotkey* hotkey);
  void HotkeyReleased(THotkey* hotkey);
  void Capture(bool on);
  void AlignFaces();
  void SetFaceVisibility();

  bool state_ = false;
  std::unique_ptr<TGradBtn> button_;
  std::unique_ptr<TIAgaloLED> lamp_;
  bool captured_ = false;
};

// ---- the properties dialog ----

// What the dialog "Schalter / Taster" edits. `FillDialog` sets every value from the element's
// field bindings; after OK `ApplyDialog` sets the bindings of the face kind chosen.
struct TSchalterDlgValues {
  std::string Hint;
  int FaceKind = 0;
  // kind 0
  int Typ = 0, Farbe = 0, Rotation = 0;
  // kind 1
  std::string Caption;
  TColor BeginColor = 0, EndColor = 0;
  bool Vertical = false;
  int TextStyle = 0;
  TFont Font;
  // kind 2
  TBitmap OnPicture, OffPicture;
  bool Transparent = false;
  // kind 3
  TColor LampColor = 0;
  int LampClass = 0;
  int LampAngle = 0;
  int LampBorderDepth = 2;
  int LampBorderStyle = 0;
  // "Default": disabled for a push button
  bool DefaultEnabled = true;
  bool DefaultOn = false;
};

// The dialog form; the widget side installs it. `Execute` shows it for `element` with `values`
// and returns the modal result; on OK `values` holds the user's choice. Without one installed
// the properties of a switch cannot be edited (EditProperties answers mrCancel).
// The switch's own dialog is the desktop's dialog for TSchalterDlgRequest (services/Desktop.h):
// the widget form in the application; without one the dialog is cancelled at once.
struct TSchalterDlgRequest {
  TSchalter& Element;
  TSchalterDlgValues& Values;
};

// The dialog's lists in the current language.
std::vector<std::string> SchalterFaceKindNames();
std::vector<std::string> SchalterTypeNames();
std::vector<std::string> SchalterColorNames();
// The "Form:" list of the lamp face, and its mapping to the lamp's shapes.
std::vector<std::string> SchalterLampShapeNames();
TIALedClass SchalterLampShapeClass(int index);
int SchalterLampShapeIndex(TIALedClass cls);
// The "Winkel:" list index of an angle (0, 900, 1800; -900 and 2700 give 270 degrees), -1 for
// any other angle.
int SchalterLampAngleIndex(int angle);
