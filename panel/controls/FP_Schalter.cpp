#include "panel/controls/FP_Schalter.h"

#include "panel/framework/WebPublish.h"

#include <algorithm>

#include "panel/controls/SwitchArt.h"
#include "platform/TimeSource.h"
#include "services/Desktop.h"
#include "services/IniFile.h"
#include "services/RawRecord.h"
#include "services/Translate.h"

namespace {

constexpr uint16_t kSpace = 32, kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36;
constexpr int kWebPressMs = 250;
}  // namespace

int SwitchColorBase(TFarbe colour) { return 12100 + 100 * (int)colour; }
bool SwitchPictureTransparent(int type) { return type == 0 || type == 4 || type == 10; }


// =============================================================================================

TSchalter::TSchalter()
    : TFP_Element(Row), button_(std::make_unique<TGradBtn>()), lamp_(std::make_unique<TIAgaloLED>()) {
  Farbe = schwarz;
  Typ = Kippschalter2;
  Rotation = 0;
  Clicksound = true;
  BackgroundFollowsPanel = true;
  SetBorderWidth(3);
  lamp_->SetParent(this);
  lamp_->SetVisible(false);
  lamp_->SetEnabled(false);
  button_->SetParent(this);
  button_->SetBeginColor(RGB(192, 192, 192));
  button_->SetEndColor(RGB(128, 128, 128));
  button_->SetGradientStyle(gsHorizontal);
  button_->SwapColors = false;
  button_->ShowFocus = false;
  button_->BisteKnopf = true;
  button_->SetCaption("Click");
  button_->SetVisible(false);
  button_->OnDblClick = [this] { DblClick(); };
  button_->OnMouseDown = [this](TMouseButton b, TShiftState s, int x, int y) {
    if (b == mbLeft) MouseDown(b, s, x, y);
  };
  button_->OnMouseUp = [this](TMouseButton b, TShiftState s, int x, int y) {
    if (b == mbLeft) MouseUp(b, s, x, y);
  };
  FaceKind = fkSwitchPicture;
  SetFarbe(schwarz);
  SetCursor(crHandPoint);
  TabStop = true;
  for (int i = 0; i < 10; ++i) {
    auto h = std::make_unique<THotkey>();
    h->OnKeyDown = [this](THotkey* k) { HotkeyPressed(k); };
    h->OnKeyUp = [this](THotkey* k) { HotkeyReleased(k); };
    Hotkeys.push_back(std::move(h));
  }
  HotkeyActions = std::make_unique<std::vector<std::string>>();
  SetTaster(false);
}

TSchalter::~TSchalter() = default;

bool TSchalter::GetEingeschaltet() {
  bool result = state_;
  if (WebPressTime != 0 && timing::Time().TickCount() - WebPressTime > (uint64_t)kWebPressMs) {
    SetEingeschaltet(false);
    WebPressTime = 0;
  }
  return result;
}

void TSchalter::SetTaster(bool v) {
  Taster = v;
  if (v) {
    SetHint(ByLanguage("Taster", "Push button", "Bouton-poussoir"));
    SetTyp(Druckschalter);
  }
  if (v)
    *HotkeyActions = {" --- ", "= PSH"};
  else
    *HotkeyActions = {" ---", "= TOG", "= ON", "= OFF", "= RST"};
}

void TSchalter::SetEingeschaltet(bool v) {
  if (v == state_) return;
  state_ = v;
  if (FaceKind == fkGradientButton) button_->SetLatched(v);
  Invalidate();
  if (FaceKind == fkGradientButton) button_->Invalidate();
  if (FaceKind == fkPlasticLamp) {
    lamp_->StoreLedOn(v);
    lamp_->SetOuterBorderStyle(v ? iablsDown : iablsUp);
    lamp_->Invalidate();
  }
}

void TSchalter::SetFarbe(TFarbe colour) {
  Farbe = colour;
  int base = SwitchColorBase(colour) + 2 * (int)Typ;
  OffPicture = SwitchPicture(base);
  OnPicture = SwitchPicture(base + 1);
  for (TBitmap* p : {&OffPicture, &OnPicture}) {
    switch (Rotation) {
      case 1: RotateBitmapClockwise(*p); break;
      case 2: RotateBitmap180(*p); break;
      case 3: RotateBitmap(*p); break;
      default: break;
    }
    p->Transparent = SwitchPictureTransparent(Typ);
    if (!p->Empty()) p->TransparentColor = p->ColorAt(0, 0);
  }
  if (!(GetBisteHSkalierbar() && GetBisteVSkalierbar())) {
    int fw = FrameWidth();
    SetBounds(Left(), Top(), OnPicture.Width() + 2 * fw, OnPicture.Height() + 2 * fw);
  }
  Invalidate();
}

void TSchalter::SetTyp(TSchalterTyp type) {
  Typ = type;
  SetFarbe(Farbe);
}

void TSchalter::SetClicksound(bool v) {
  Clicksound = v;
  Invalidate();
}

void TSchalter::SetBounds(int left, int top, int width, int height) {
  TFP_Element::SetBounds(left, top, width, height);
  AlignFaces();
}

void TSchalter::AlignFaces() {
  TRect r = InnerRect();
  int w = std::max(0, r.Width()), h = std::max(0, r.Height());
  if (button_) button_->SetBounds(r.Left, r.Top, w, h);
  if (lamp_ && lampAligned_) lamp_->SetBounds(r.Left, r.Top, w, h);
}

void TSchalter::SetFaceVisibility() {
  button_->SetVisible(FaceKind == fkGradientButton);
  lamp_->SetVisible(FaceKind == fkPlasticLamp);
}

void TSchalter::Capture(bool on) { captured_ = on; }

// ---- user operation ----

void TSchalter::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // The second press of a double click comes only as the double click (ssDouble): it is a press
  // like any other, or a quick second click would be lost.
  if (Enabled() && Visible()) SetFocus();
  if (button != mbLeft) return;
  if (Taster) {
    Capture(true);
    SetEingeschaltet(true);
  } else {
    SetEingeschaltet(!state_);
  }
}

void TSchalter::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (button != mbLeft || !Taster) return;
  SetEingeschaltet(false);
  Capture(false);
}

void TSchalter::MouseWheel(TShiftState shift, int delta, int x, int y) {
  if (Taster || delta == 0) return;
  SetEingeschaltet(delta > 0);
}

void TSchalter::KeyDown(uint16_t& key, TShiftState shift) {
  if (key != kSpace && key != kPageUp && key != kEnd && key != kPageDown && key != kHome) return;
  if (Taster) {
    Capture(true);
    SetEingeschaltet(true);
    return;
  }
  if (key == kSpace)
    SetEingeschaltet(!state_);
  else
    SetEingeschaltet(key == kPageUp || key == kEnd);
}

void TSchalter::KeyUp(uint16_t& key, TShiftState shift) {
  if (key != kSpace && key != kPageUp && key != kEnd && key != kPageDown && key != kHome) return;
  if (!Taster) return;
  SetEingeschaltet(false);
  Capture(false);
}

void TSchalter::HotkeyPressed(THotkey* hotkey) {
  switch (hotkey->Action) {
    case 1:
      if (Taster)
        SetEingeschaltet(true);
      else
        SetEingeschaltet(!state_);
      break;
    case 2: SetEingeschaltet(true); break;
    case 3: SetEingeschaltet(false); break;
    case 4: ApplyPreset(); break;
    default: break;
  }
}

void TSchalter::HotkeyReleased(THotkey* hotkey) {
  if (hotkey->Action == 1 && Taster) SetEingeschaltet(false);
}

void TSchalter::WriteHtmlBody(THtmlLines& lines) {
  SaveSnapshot(*this);
  lines.push_back(HtmlImageLink(*this, "/TempFiles/" + SnapshotName(*this) + ".jpg", Hint(), 2));
}

void TSchalter::HandleWebAction(int code) {
  if (code != 2) return TFP_Element::HandleWebAction(code);
  if (Taster) {
    SetEingeschaltet(true);
    WebPressTime = timing::Time().TickCount();
    // The tick count 0 means "no press": a press at that very tick counts from 1.
    if (WebPressTime == 0) WebPressTime = 1;
  } else {
    SetEingeschaltet(!state_);
  }
}

// ---- element overrides ----

void TSchalter::Paint(TCanvas& canvas) {
  TFP_Element::Paint(canvas);
  TRect r = InnerRect();
  int fw = FrameWidth();
  TCanvasExtras* x = CanvasExtras(canvas);
  switch (FaceKind) {
    case fkSwitchPicture: {
      const TBitmap& pic = state_ ? OnPicture : OffPicture;
      if (x && !pic.Empty()) {
        if (GetBisteHSkalierbar() || GetBisteVSkalierbar())
          x->StretchBitmap(r, pic);
        else
          x->DrawBitmap(fw, fw, pic);
      }
      break;
    }
    case fkGradientButton: break;  // the button face is a child control and paints itself
    case fkUserPictures: {
      const TBitmap& pic = state_ ? OnPicture : OffPicture;
      if (x && !pic.Empty()) x->StretchBitmap(r, pic);
      break;
    }
    case fkPlasticLamp: break;  // so is the lamp face
    default: break;
  }
  if (Focused()) PaintFocusMark(canvas);
}

bool TSchalter::GetBisteHSkalierbar() const {
  if (FaceKind == fkSwitchPicture) return Typ >= Wippe1 && Typ <= Wippe4;
  return FaceKind >= fkGradientButton && FaceKind <= fkPlasticLamp;
}

bool TSchalter::GetBisteVSkalierbar() const { return GetBisteHSkalierbar(); }

void TSchalter::SetBisteTransparent(bool v) {
  TFP_Element::SetBisteTransparent(v);
  if (FaceKind != fkSwitchPicture && FaceKind != fkUserPictures) return;
  for (TBitmap* p : {&OnPicture, &OffPicture}) {
    if (p->Empty()) continue;
    p->Transparent = v || FaceKind == fkSwitchPicture;
    p->TransparentColor = p->ColorAt(0, 0);
  }
}

void TSchalter::EditFrameAndBackground() {
  TFP_Element::EditFrameAndBackground();
  SetFarbe(Farbe);
}

void TSchalter::ApplyPreset() { SetEingeschaltet(DefaultOn); }

void TSchalter::SaveSettings(TIniFile& ini, const std::string& prefix) {
  if (Taster) return;
  ini.WriteBool(SettingsSection(prefix), "Status", state_);
}

bool TSchalter::LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) {
  if (Taster) return true;
  std::string section = SettingsSection(prefix);
  if (checkOnly) return ini.ValueExists(section, "Status");
  SetEingeschaltet(ini.ReadBool(section, "Status", DefaultOn));
  return true;
}

void TSchalter::RecordFields(TRecordFields& f) {
  TFP_Element::RecordFields(f);
  int colour = Farbe, type = Typ;
  bool defaultOn = DefaultOn;
  f.RawByte("Farbe", colour, TRange::Check(schwarz, blau));
  f.RawByte("Typ", type, TRange::Check(Kippschalter, Drucktaster));
  f.Boolean("DefaultOn", defaultOn);
  if (f.Reading()) {
    Farbe = (TFarbe)colour;
    DefaultOn = defaultOn;
    SetFarbe(Farbe);
    SetTyp((TSchalterTyp)type);
    SetEingeschaltet(DefaultOn);
  }
  if (f.Since(2)) {
    bool button = FaceKind == fkGradientButton;
    f.Boolean("FaceKind = 1", button);
    if (f.Reading() && button) FaceKind = fkGradientButton;
    std::string caption = button_->Caption();
    f.String("Button.Caption", caption);
    // A latched button holds its two colours exchanged; the record keeps them in their own
    // order, and reading gives them to the button unlatched (showing the state at the end
    // latches it again).
    bool swapped = button_->Latched();
    TColor first = swapped ? button_->EndColor() : button_->BeginColor();
    TColor second = swapped ? button_->BeginColor() : button_->EndColor();
    f.RawColour("Button.BeginColor", first);
    f.RawColour("Button.EndColor", second);
    int gradient = button_->GradientStyle(), text = button_->TextStyle();
    f.RawByte("Button.GradientStyle", gradient, TRange::Check(gsHorizontal, gsHorizCenter));
    f.RawByte("Button.TextStyle", text, TRange::Check(tsNormal, tsInset));
    int32_t w = Width(), h = Height();
    f.Integer("Width", w, TRange::Check(0, 32767));
    f.Integer("Height", h, TRange::Check(0, 32767));
    CheckElementSize(f, w, h);
    TFont font = button_->Font();
    int height = font.Height, style = font.Style & 0x0F;
    TColor fontColour = font.Color;
    f.ShortString("Button.Font.Name", font.Name, 31);
    f.RawInt16("Button.Font.Height", height);
    f.RawByte("Button.Font.Style", style);
    f.RawColour("Button.Font.Color", fontColour);
    if (f.Reading()) {
      button_->SetCaption(caption);
      button_->SetBeginColor(first);
      button_->SetEndColor(second);
      button_->SetGradientStyle((TGradientStyle)gradient);
      button_->SetTextStyle((TTextStyle)text);
      SetBounds(Left(), Top(), w, h);
      button_->SetVisible(FaceKind == fkGradientButton);
      button_->SetTxtHiliteClr(first);
      button_->SetTxtShadowClr(second);
      font.Height = height;
      font.Style = (uint8_t)(style & 0x0F);
      font.Color = fontColour;
      button_->SetFont(font);
    }
  }
  if (f.Since(3)) {
    int kind = FaceKind, rotation = Rotation;
    f.RawInt16("FaceKind", kind, TRange::Check(fkSwitchPicture, fkPlasticLamp));
    f.RawByte("Rotation", rotation, TRange::Check(0, 3));
    if (f.Reading()) {
      FaceKind = (int16_t)kind;
      Rotation = (uint8_t)rotation;
      SetFarbe(Farbe);
    }
    if (FaceKind == fkUserPictures) {
      f.Part("OnPicture", [&] {
        if (f.Writing())
          WriteBmpToStream(f.Writer(), OnPicture);
        else
          ReadBmpFromStream(f.Reader(), OnPicture);
      });
      f.Part("OffPicture", [&] {
        if (f.Writing())
          WriteBmpToStream(f.Writer(), OffPicture);
        else
          ReadBmpFromStream(f.Reader(), OffPicture);
      });
      if (f.Reading()) SetBisteTransparent(GetBisteTransparent());
    } else if (FaceKind == fkPlasticLamp) {
      TColor lampColour = lamp_->LedPlasticColor();
      int cls = lamp_->LedClass();
      int32_t angle = lamp_->Angle(), depth = lamp_->OuterBorderDepth();
      f.RawColour("Lamp.LedPlasticColor", lampColour);
      f.RawByte("Lamp.LedClass", cls, TRange::Check(ialcRect, ialcTrapezium));
      f.Integer("Lamp.Angle", angle);
      f.Integer("Lamp.OuterBorderDepth", depth, kStoredBorderDepth);
      if (f.Reading()) {
        lampAligned_ = false;
        lamp_->SetLedPlasticColor(lampColour);
        lamp_->SetLedClass((TIALedClass)cls);
        lamp_->SetAngle(angle);
        lamp_->SetOuterBorderDepth(depth);
        lampAligned_ = true;
        AlignFaces();
      }
    }
    if (f.Reading()) SetFaceVisibility();
  }
  if (!f.Reading()) return;
  // Every face shows the state afresh.
  SetEingeschaltet(!state_);
  SetEingeschaltet(!state_);
  AlignFaces();
  Invalidate();
}

// ---- the dialog ----

void TSchalter::FillDialog(TSchalterDlgValues& v) const {
  v.Hint = Hint();
  v.FaceKind = FaceKind;
  v.Caption = button_->Caption();
  bool swapped = button_->Latched();
  v.BeginColor = swapped ? button_->EndColor() : button_->BeginColor();
  v.EndColor = swapped ? button_->BeginColor() : button_->EndColor();
  v.Vertical = button_->GradientStyle() != gsHorizontal;
  v.TextStyle = button_->TextStyle();
  v.Font = button_->Font();
  v.Typ = Typ;
  v.Farbe = Farbe;
  v.Rotation = Rotation;
  v.OnPicture = OnPicture;
  v.OffPicture = OffPicture;
  v.Transparent = GetBisteTransparent();
  v.LampColor = lamp_->LedPlasticColor();
  v.LampClass = lamp_->LedClass();
  v.LampAngle = lamp_->Angle();
  v.LampBorderDepth = lamp_->OuterBorderDepth();
  v.LampBorderStyle = lamp_->OuterBorderStyle();
  v.DefaultEnabled = !Taster;
  v.DefaultOn = Taster ? false : DefaultOn;
}

void TSchalter::ApplyDialog(const TSchalterDlgValues& v) {
  SetHint(v.Hint);
  int kind = std::clamp(v.FaceKind, 0, 3);
  // The button's colours are set unexchanged; the state shown at the end latches it again.
  bool wasOn = state_;
  SetEingeschaltet(false);
  FaceKind = (int16_t)kind;
  switch (kind) {
    case fkSwitchPicture:
      button_->SetVisible(false);
      lamp_->SetVisible(false);
      Farbe = (TFarbe)std::clamp(v.Farbe, 0, 4);
      Typ = (TSchalterTyp)std::clamp(v.Typ, 0, 10);
      Rotation = (uint8_t)(v.Rotation & 3);
      SetFarbe(Farbe);
      break;
    case fkGradientButton: {
      button_->SetVisible(true);
      lamp_->SetVisible(false);
      button_->SetCaption(v.Caption);
      button_->SetBeginColor(v.BeginColor);
      button_->SetEndColor(v.EndColor);
      button_->SetTxtHiliteClr(v.BeginColor);
      button_->SetTxtShadowClr(v.EndColor);
      button_->SetGradientStyle(v.Vertical ? gsVertical : gsHorizontal);
      button_->SetTextStyle((TTextStyle)std::clamp(v.TextStyle, 0, 2));
      button_->SetFont(v.Font);
      break;
    }
    case fkUserPictures:
      button_->SetVisible(false);
      lamp_->SetVisible(false);
      OnPicture = v.OnPicture;
      OffPicture = v.OffPicture;
      SetBisteTransparent(v.Transparent);
      break;
    case fkPlasticLamp:
      lamp_->SetVisible(true);
      button_->SetVisible(false);
      lamp_->SetLedPlasticColor(v.LampColor);
      lamp_->SetLedClass((TIALedClass)std::clamp(v.LampClass, 0, 5));
      lamp_->SetAngle(v.LampAngle);
      lamp_->SetOuterBorderDepth(std::clamp(v.LampBorderDepth, 0, 8));
      lamp_->SetOuterBorderStyle((TIABorderLedStyle)std::clamp(v.LampBorderStyle, 0, 2));
      break;
  }
  AlignFaces();
  (void)wasOn;
  DefaultOn = !Taster && v.DefaultOn;
  state_ = !DefaultOn;  // shown afresh below
  SetEingeschaltet(DefaultOn);
  Invalidate();
}

int TSchalter::EditProperties() {
  if (!Desktop().HasDialog<TSchalterDlgRequest>()) return mrCancel;
  TSchalterDlgValues v;
  FillDialog(v);
  TSchalterDlgRequest request{*this, v};
  int result = Desktop().RunDialog(request, mrCancel);
  if (result == mrOk) ApplyDialog(v);
  Invalidate();
  return result;
}

// ---- the dialog's lists ----

std::vector<std::string> SchalterFaceKindNames() {
  return {ByLanguage("Schalter / Taster", "Switch / Push button", "Interrupteur / Bouton-poussoir"),
          ByLanguage("Schaltfl\xE4" "che", "Active area", "Zone active"),
          ByLanguage("Benutzerdefinierte Bitmap", "User-defined bitmap", "Avec image personnalis\xE9" "e"),
          ByLanguage("Plastiklampenschalter", "Plastic lamp switch",
                     "Interrupteur avec lampe plastique")};
}

std::vector<std::string> SchalterTypeNames() {
  return {ByLanguage("Kippschalter I", "Flip switch I", "Mod\xE8le \xE0 levier - 1"),
          ByLanguage("Druckschalter", "Button switch", "Mod\xE8le \xE0 poussoir carr\xE9"),
          ByLanguage("Wippschalter", "Bob switch", "Mod\xE8le \xE0 bascule"),
          ByLanguage("Drehschalter I", "Rotary switch I", "Mod\xE8le rotatif - 1"),
          ByLanguage("Kippschalter II", "Flip switch II", "Mod\xE8le \xE0 levier - 2"),
          ByLanguage("Wippschalter ein/aus", "Bob switch on/off", "Mod\xE8le \xE0 bascule on/off"),
          ByLanguage("Wippschalter einfach", "Bob switch simple", "Mod\xE8le \xE0 bascule simple"),
          ByLanguage("Wippschalter mit Beleuchtung I", "Bob switch with illumination I",
                     "Mod\xE8le \xE0 bascule avec \xE9" "clairage - 1"),
          ByLanguage("Wippschalter mit Beleuchtung II", "Bob switch with illumination II",
                     "Mod\xE8le \xE0 bascule avec \xE9" "clairage - 2"),
          ByLanguage("Drehschalter II", "Rotary switch II", "Mod\xE8le rotatif - 2"),
          ByLanguage("Drucktaster", "Push button", "Mod\xE8le \xE0 poussoir rond")};
}

std::vector<std::string> SchalterColorNames() {
  return {ByLanguage("schwarz/wei\xDF", "Black / White", "Noir / Blanc"),
          ByLanguage("gr\xFCn", "Green", "Vert"), ByLanguage("gelb", "Yellow", "Jaune"),
          ByLanguage("rot", "Red", "Rouge"), ByLanguage("blau", "Blue", "Bleu")};
}

std::vector<std::string> SchalterLampShapeNames() {
  return {ByLanguage("Rechteck", "Rectangle", "Rectangle"), ByLanguage("Kreis", "Circle", "Cercle"),
          ByLanguage("Halbkreis", "Semicircle", "Demi-cercle"),
          ByLanguage("Dreieck", "Triangle", "Triangle"), ByLanguage("Trapez", "Trapezium", "Trap\xE8ze"),
          ByLanguage("Raute", "Rhomb", "Losange")};
}

TIALedClass SchalterLampShapeClass(int index) {
  static const TIALedClass map[6] = {ialcRect, ialcRound, ialcHalfCircle, ialcTriangle, ialcTrapezium, ialcRomb};
  return map[std::clamp(index, 0, 5)];
}

int SchalterLampShapeIndex(TIALedClass cls) {
  for (int i = 0; i < 6; ++i)
    if (SchalterLampShapeClass(i) == cls) return i;
  return 0;
}

int SchalterLampAngleIndex(int angle) {
  switch (angle) {
    case 0: return 0;
    case 900: return 1;
    case 1800: return 2;
    case -900:
    case 2700: return 3;
    default: return -1;
  }
}
