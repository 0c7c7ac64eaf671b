/*
 * Draws and operates an on/off control with four faces: a stock pair of pictures, a gradient
 * button, the user's own pictures or a plastic lamp. Mouse, keys, hotkeys, web clicks and the
 * default value all end in SetEingeschaltet, which keeps state_ and updates the face chosen by
 * FaceKind. With Taster set a press switches on and the release switches off; otherwise a press
 * toggles. The stored record and the dialog work on the same field tables, but the dialog prefers
 * a field's row setter where there is one. SetFarbe reloads both pictures, so the user's pictures
 * have to be set after it.
 */
#include "panel/controls/FP_Schalter.h"

#include "panel/framework/WebPublish.h"

#include <algorithm>

#include "panel/controls/SwitchArt.h"
#include "platform/TimeSource.h"
#include "services/Desktop.h"
#include "services/FieldBinding.h"
#include "services/IniFile.h"
#include "services/RawRecord.h"
#include "services/Translate.h"

namespace {

constexpr uint16_t kSpace = 32, kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36;
// How long a web press holds a push button on at the least; GetEingeschaltet checks it.
constexpr int kWebPressMs = 250;
}  // namespace

// Each colour has a block of 100 picture numbers, and each type takes two of them, off and then
// on. Colour 3 with type 4 gives 12400 + 8, so 12408 is the off picture and 12409 the on picture.
int SwitchColorBase(TFarbe colour) { return 12100 + 100 * (int)colour; }
bool SwitchPictureTransparent(int type) { return type == 0 || type == 4 || type == 10; }

// =============================================================================================

TSchalter::TSchalter()
    : TFP_Element(Row),
      button_(std::make_unique<TGradBtn>()),
      lamp_(std::make_unique<TIAgaloLED>()) {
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
  // The button face lies over the inner area and gets the mouse there, so its left presses and
  // releases are handed to the switch's own handlers.
  button_->OnMouseDown = [this](TMouseButton b, TShiftState s, int x, int y) {
    if (b == mbLeft) MouseDown(b, s, x, y);
  };
  button_->OnMouseUp = [this](TMouseButton b, TShiftState s, int x, int y) {
    if (b == mbLeft) MouseUp(b, s, x, y);
  };
  FaceKind = fkSwitchPicture;
  // Loads the pictures and sizes the element to them. It reads Typ, Rotation, FaceKind and the
  // frame width, so these are set before it.
  SetFarbe(schwarz);
  SetCursor(crHandPoint);
  TabStop = true;
  for (int i = 0; i < 10; ++i) {
    auto h = std::make_unique<THotkey>();
    h->OnKeyDown = [this](THotkey* k) { HotkeyPressed(k); };
    h->OnKeyUp = [this](THotkey* k) { HotkeyReleased(k); };
    Hotkeys.push_back(std::move(h));
  }
  // SetTaster writes through this pointer, so the list has to exist before the call below.
  HotkeyActions = std::make_unique<std::vector<std::string>>();
  SetTaster(false);
}

TSchalter::~TSchalter() = default;

// A web press has no release of its own, so reading the state ends it. The value is taken before
// the release, so even a late reader sees the press once: pressed at tick 1000 and first read at
// 1300, the call returns true and switches off, and the next one returns false. A caller must
// therefore expect that reading can change the state and repaint the element.
bool TSchalter::GetEingeschaltet() {
  bool result = state_;
  if (WebPressTime != 0 && timing::Time().TickCount() - WebPressTime > (uint64_t)kWebPressMs) {
    SetEingeschaltet(false);
    WebPressTime = 0;
  }
  return result;
}

// Turning this on also replaces the hint and picks the push button picture; turning it off leaves
// both as they are.
void TSchalter::SetTaster(bool v) {
  Taster = v;
  if (v) {
    SetHint(ByLanguage("Taster", "Push button", "Bouton-poussoir"));
    SetTyp(Druckschalter);
  }
  // The position in the list is the Action number that HotkeyPressed switches on, so entries can't
  // be moved without changing the cases there.
  if (v) *HotkeyActions = {" --- ", "= PSH"};
  else *HotkeyActions = {" ---", "= TOG", "= ON", "= OFF", "= RST"};
}

// The one place where the state reaches the face. An unchanged value returns at once, and only the
// face of the current FaceKind is updated; code that changes the face or its kind has to force a
// real change afterwards to get the state shown, as RecordFields and ApplyDialog do.
void TSchalter::SetEingeschaltet(bool v) {
  if (v == state_) return;
  state_ = v;
  // The latched button holds its two colours exchanged, which is why the colour getters in
  // ButtonFields ask for Latched first.
  if (FaceKind == fkGradientButton) button_->SetLatched(v);
  Invalidate();
  if (FaceKind == fkGradientButton) button_->Invalidate();
  if (FaceKind == fkPlasticLamp) {
    lamp_->StoreLedOn(v);
    lamp_->SetOuterBorderStyle(v ? iablsDown : iablsUp);
    lamp_->Invalidate();
  }
}

// Rebuilds both pictures from colour, type and rotation, whatever the face. OffPicture and
// OnPicture also hold the user's pictures, which this call overwrites.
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
    // Read after the rotation, so the colour comes from the corner that is now at the top left. An
    // empty bitmap has no such pixel.
    if (!p->Empty()) p->TransparentColor = p->ColorAt(0, 0);
  }
  // A face that can't be scaled takes the size of its picture plus the frame on both sides: a
  // picture of 40 x 60 in a frame of 3 gives 46 x 66. A scalable one keeps the size it has.
  if (!(GetBisteHSkalierbar() && GetBisteVSkalierbar())) {
    int fw = FrameWidth();
    SetBounds(Left(), Top(), OnPicture.Width() + 2 * fw, OnPicture.Height() + 2 * fw);
  }
  Invalidate();
}

// The type is part of the picture number, so SetFarbe has to load the pair again.
void TSchalter::SetTyp(TSchalterTyp type) {
  Typ = type;
  SetFarbe(Farbe);
}

void TSchalter::SetClicksound(bool v) {
  Clicksound = v;
  Invalidate();
}

// Every change of size passes here, which keeps the two child faces on the inner area.
void TSchalter::SetBounds(int left, int top, int width, int height) {
  TFP_Element::SetBounds(left, top, width, height);
  AlignFaces();
}

void TSchalter::AlignFaces() {
  TRect r = InnerRect();
  // A frame wider than the element would give negative sizes; they become 0.
  int w = std::max(0, r.Width()), h = std::max(0, r.Height());
  if (button_) button_->SetBounds(r.Left, r.Top, w, h);
  if (lamp_) lamp_->SetBounds(r.Left, r.Top, w, h);
}

// At most one child face is visible. For the two picture kinds both are hidden, as Paint draws
// those itself.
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
    // The release of a switch does nothing, so the toggle happens on the press.
    SetEingeschaltet(!state_);
  }
}

void TSchalter::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  // No check for a press before it: SetEingeschaltet ignores an off that changes nothing.
  if (button != mbLeft || !Taster) return;
  SetEingeschaltet(false);
  Capture(false);
}

void TSchalter::MouseWheel(TShiftState shift, int delta, int x, int y) {
  if (Taster || delta == 0) return;
  // The direction sets the state instead of toggling it, so turning on in the same direction
  // changes nothing more.
  SetEingeschaltet(delta > 0);
}

void TSchalter::KeyDown(uint16_t& key, TShiftState shift) {
  if (key != kSpace && key != kPageUp && key != kEnd && key != kPageDown && key != kHome) return;
  // A held key repeats KeyDown; for a push button the repeats find it already on and have no
  // effect.
  if (Taster) {
    Capture(true);
    SetEingeschaltet(true);
    return;
  }
  // Space toggles, Page Up and End switch on, Page Down and Home switch off.
  if (key == kSpace) SetEingeschaltet(!state_);
  else SetEingeschaltet(key == kPageUp || key == kEnd);
}

void TSchalter::KeyUp(uint16_t& key, TShiftState shift) {
  // Has to accept the same keys as KeyDown; a key missing here would leave a push button on after
  // its release.
  if (key != kSpace && key != kPageUp && key != kEnd && key != kPageDown && key != kHome) return;
  if (!Taster) return;
  SetEingeschaltet(false);
  Capture(false);
}

// The numbers follow the list in SetTaster. A push button's list ends at 1, so the cases from 2 on
// belong to the toggle switch.
void TSchalter::HotkeyPressed(THotkey* hotkey) {
  switch (hotkey->Action) {
    case 1:
      if (Taster) SetEingeschaltet(true);
      else SetEingeschaltet(!state_);
      break;
    case 2: SetEingeschaltet(true); break;
    case 3: SetEingeschaltet(false); break;
    case 4: ApplyPreset(); break;
    default: break;
  }
}

void TSchalter::HotkeyReleased(THotkey* hotkey) {
  // Action 1 is the only one with a release side, and only for a push button.
  if (hotkey->Action == 1 && Taster) SetEingeschaltet(false);
}

void TSchalter::WriteHtmlBody(THtmlLines& lines) {
  SaveSnapshot(*this);
  // The 2 is the code that HandleWebAction takes as a press. The snapshot is saved first, so the
  // link points to a picture of the current state.
  lines.push_back(HtmlImageLink(*this, "/TempFiles/" + SnapshotName(*this) + ".jpg", Hint(), 2));
}

void TSchalter::HandleWebAction(int code) {
  if (code != 2) return TFP_Element::HandleWebAction(code);
  if (Taster) {
    // Only the press arrives from the web. The time noted here lets GetEingeschaltet end it after
    // kWebPressMs; another press before that starts the time anew.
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
  // The base draws first, the face goes on top of it and the focus mark comes last, so that no
  // picture covers it.
  TFP_Element::Paint(canvas);
  TRect r = InnerRect();
  int fw = FrameWidth();
  // Null for a canvas without these extras; the pictures are then left out and the rest is still
  // drawn.
  TCanvasExtras* x = CanvasExtras(canvas);
  switch (FaceKind) {
    case fkSwitchPicture: {
      const TBitmap& pic = state_ ? OnPicture : OffPicture;
      if (x && !pic.Empty()) {
        // Scalable types fill the inner area; the others are drawn at their own size from the
        // frame's inner corner, which fits because SetFarbe sized the element to the picture.
        if (GetBisteHSkalierbar() || GetBisteVSkalierbar()) x->StretchBitmap(r, pic);
        else x->DrawBitmap(fw, fw, pic);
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

// Among the switch pictures only the types from Wippe1 to Wippe4 can be scaled; the other three
// faces always can. SetFarbe and Paint both decide by this, so the size of the element and the way
// of drawing stay in step.
bool TSchalter::GetBisteHSkalierbar() const {
  if (FaceKind == fkSwitchPicture) return Typ >= Wippe1 && Typ <= Wippe4;
  return FaceKind >= fkGradientButton && FaceKind <= fkPlasticLamp;
}

bool TSchalter::GetBisteVSkalierbar() const { return GetBisteHSkalierbar(); }

void TSchalter::SetBisteTransparent(bool v) {
  TFP_Element::SetBisteTransparent(v);
  // Only these two kinds are drawn from the bitmaps; the button and the lamp have nothing to set
  // here.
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
  // A push button has no lasting state, so nothing is written for it, and LoadSettings reports
  // success without looking for a value.
  if (Taster) return;
  ini.WriteBool(SettingsSection(prefix), "Status", state_);
}

bool TSchalter::LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) {
  if (Taster) return true;
  std::string section = SettingsSection(prefix);
  // Only tells whether a value is stored; the state stays as it is.
  if (checkOnly) return ini.ValueExists(section, "Status");
  SetEingeschaltet(ini.ReadBool(section, "Status", DefaultOn));
  return true;
}

// ---- the record ----

// Each file version added its fields behind the earlier ones, and the reader set each version's
// fields before the next began: one table per version keeps that order of the setters.
const TFieldTable<TSchalter>& TSchalter::Fields() {
  using F = TFieldOf<TSchalter>;
  using T = TSchalter;
  // The setters run in this order, so Farbe loads a pair with the previous type and Typ then loads
  // the right one.
  static const TFieldTable<TSchalter> table{
      // The dialog only takes the picture's parts; the picture follows from all three at the end.
      F::RawByte("Farbe", &T::Farbe, &T::SetFarbe)
          .Check(schwarz, blau)
          .RowSets<int>([](T& t, int c) { t.Farbe = (TFarbe)std::clamp(c, 0, 4); }),
      F::RawByte("Typ", &T::Typ, &T::SetTyp)
          .Check(Kippschalter, Drucktaster)
          .RowSets<int>([](T& t, int type) { t.Typ = (TSchalterTyp)std::clamp(type, 0, 10); }),
      F::Boolean("DefaultOn", &T::DefaultOn,
                 [](T& t, bool on) {
                   t.DefaultOn = on;
                   // An element read from a record starts in its default state.
                   t.SetEingeschaltet(on);
                 }),
  };
  return table;
}

const TFieldTable<TSchalter>& TSchalter::ButtonFields() {
  using F = TFieldOf<TSchalter>;
  using T = TSchalter;
  // A latched button holds its two colours exchanged; the record keeps them in their own order,
  // and reading gives them to the button unlatched (showing the state at the end latches it
  // again). The text's light and shade take the same two colours.
  auto first = [](const T& t) {
    return t.button_->Latched() ? t.button_->EndColor() : t.button_->BeginColor();
  };
  auto second = [](const T& t) {
    return t.button_->Latched() ? t.button_->BeginColor() : t.button_->EndColor();
  };
  // Font gives a copy here, so a change reaches the button only through SetFont. Each font field
  // alters one attribute and keeps the others.
  auto font = [](T& t, auto change) {
    TFont f = t.button_->Font();
    change(f);
    t.button_->SetFont(f);
  };
  static const TFieldTable<TSchalter> table{
      {
          F::Boolean(
              "FaceKind = 1", [](const T& t) { return t.FaceKind == fkGradientButton; },
              [](T& t, bool button) {
                // A false says only that the face is no button, so the kind stays as it is. A
                // lamp, for example, is written as false here and gets its kind from FaceKind in
                // the version 3 fields.
                if (button) t.FaceKind = fkGradientButton;
              }),
          F::String(
              "Button.Caption", [](const T& t) { return t.button_->Caption(); },
              [](T& t, const std::string& c) { t.button_->SetCaption(c); }),
          F::RawColour("Button.BeginColor", first,
                       [](T& t, TColor c) {
                         t.button_->SetBeginColor(c);
                         t.button_->SetTxtHiliteClr(c);
                       }),
          F::RawColour("Button.EndColor", second,
                       [](T& t, TColor c) {
                         t.button_->SetEndColor(c);
                         t.button_->SetTxtShadowClr(c);
                       }),
          F::RawByte(
              "Button.GradientStyle", [](const T& t) { return t.button_->GradientStyle(); },
              [](T& t, TGradientStyle g) { t.button_->SetGradientStyle(g); })
              .Check(gsHorizontal, gsHorizCenter),
          // The dialog offers two of the gradients.
          F::DialogOnly(
              "Button.Vertical",
              [](const T& t) { return t.button_->GradientStyle() != gsHorizontal; },
              [](T& t, bool v) { t.button_->SetGradientStyle(v ? gsVertical : gsHorizontal); }),
          F::RawByte(
              "Button.TextStyle", [](const T& t) { return t.button_->TextStyle(); },
              [](T& t, TTextStyle s) { t.button_->SetTextStyle(s); })
              .Check(tsNormal, tsInset)
              .RowSets<int>(
                  [](T& t, int s) { t.button_->SetTextStyle((TTextStyle)std::clamp(s, 0, 2)); }),
          F::Integer("Width", &T::Width).Check(0, 32767),
          F::Integer("Height", &T::Height).Check(0, 32767),
          F::ShortString(
              "Button.Font.Name", 31, [](const T& t) { return t.button_->Font().Name; },
              [font](T& t, const std::string& name) { font(t, [&](TFont& f) { f.Name = name; }); }),
          F::RawInt16(
              "Button.Font.Height", [](const T& t) { return t.button_->Font().Height; },
              [font](T& t, int h) { font(t, [&](TFont& f) { f.Height = h; }); }),
          F::RawByte(
              "Button.Font.Style",
              [](const T& t) { return (uint8_t)(t.button_->Font().Style & 0x0F); },
              [font](T& t, uint8_t s) {
                // Only the lower four bits count, in reading as in writing: 0x1F is taken as 0x0F.
                font(t, [&](TFont& f) { f.Style = (uint8_t)(s & 0x0F); });
              }),
          F::RawColour(
              "Button.Font.Color", [](const T& t) { return t.button_->Font().Color; },
              [font](T& t, TColor c) { font(t, [&](TFont& f) { f.Color = c; }); }),
      },
      CheckStagedElementSize,
      [](T& t, const TStagedFields& staged) {
        // Both sides were staged and are set in one call, so the faces are aligned once to the
        // final size.
        t.SetBounds(t.Left(), t.Top(), (int)staged.Int("Width"), (int)staged.Int("Height"));
        // A record of version 2 ends with these fields and never reaches SetFaceVisibility, so the
        // button has to be shown here.
        t.button_->SetVisible(t.FaceKind == fkGradientButton);
      }};
  return table;
}

const TFieldTable<TSchalter>& TSchalter::FaceFields() {
  using F = TFieldOf<TSchalter>;
  using T = TSchalter;
  // Its closing step loads the pictures again, now with the rotation. It needs colour and type
  // from Fields, which the record holds earlier.
  static const TFieldTable<TSchalter> table{
      {
          F::RawInt16("FaceKind", &T::FaceKind)
              .Check(fkSwitchPicture, fkPlasticLamp)
              .RowSets<int>([](T& t, int kind) { t.FaceKind = (int16_t)std::clamp(kind, 0, 3); }),
          F::RawByte("Rotation", &T::Rotation).Check(0, 3).RowSets<int>([](T& t, int r) {
            // Wraps around instead of clamping: 5 becomes 1 and -1 becomes 3.
            t.Rotation = (uint8_t)(r & 3);
          }),
      },
      {},
      [](T& t, const TStagedFields&) { t.SetFarbe(t.Farbe); }};
  return table;
}

const TFieldTable<TSchalter>& TSchalter::LampFields() {
  using F = TFieldOf<TSchalter>;
  using T = TSchalter;
  // Part of the record only when FaceKind is the lamp. The stored border depth is held to
  // kStoredBorderDepth, while the dialog clamps it to 0 to 8.
  static const TFieldTable<TSchalter> table{
      {
          F::RawColour(
              "Lamp.LedPlasticColor", [](const T& t) { return t.lamp_->LedPlasticColor(); },
              [](T& t, TColor c) { t.lamp_->SetLedPlasticColor(c); }),
          F::RawByte(
              "Lamp.LedClass", [](const T& t) { return t.lamp_->LedClass(); },
              [](T& t, TIALedClass c) { t.lamp_->SetLedClass(c); })
              .Check(ialcRect, ialcTrapezium)
              .RowSets<int>(
                  [](T& t, int c) { t.lamp_->SetLedClass((TIALedClass)std::clamp(c, 0, 5)); }),
          F::Integer(
              "Lamp.Angle", [](const T& t) { return (int32_t)t.lamp_->Angle(); },
              [](T& t, int32_t a) { t.lamp_->SetAngle(a); }),
          F::Integer(
              "Lamp.OuterBorderDepth",
              [](const T& t) { return (int32_t)t.lamp_->OuterBorderDepth(); },
              [](T& t, int32_t d) { t.lamp_->SetOuterBorderDepth(d); })
              .InRange(kStoredBorderDepth)
              .RowSets<int>([](T& t, int d) { t.lamp_->SetOuterBorderDepth(std::clamp(d, 0, 8)); }),
          // Not stored: the lamp shows it from the state.
          F::DialogOnly(
              "Lamp.OuterBorderStyle", [](const T& t) { return t.lamp_->OuterBorderStyle(); },
              [](T& t, int s) {
                t.lamp_->SetOuterBorderStyle((TIABorderLedStyle)std::clamp(s, 0, 2));
              }),
      },
      {},
      [](T& t, const TStagedFields&) { t.AlignFaces(); }};
  return table;
}

// One path for reading and writing, so the two can't get out of step. The order of the calls is
// the order in the file: a new field goes behind the present ones under a higher Since, or older
// files would be read wrongly.
void TSchalter::RecordFields(TRecordFields& f) {
  TFP_Element::RecordFields(f);
  f.Fields(*this, Fields());
  if (f.Since(2)) f.Fields(*this, ButtonFields());
  if (f.Since(3)) {
    f.Fields(*this, FaceFields());
    // When reading, FaceKind has just come from FaceFields, so it is the stored kind that decides
    // what follows.
    if (FaceKind == fkUserPictures) {
      f.Part("OnPicture", [&] {
        if (f.Writing()) WriteBmpToStream(f.Writer(), OnPicture);
        else ReadBmpFromStream(f.Reader(), OnPicture);
      });
      f.Part("OffPicture", [&] {
        if (f.Writing()) WriteBmpToStream(f.Writer(), OffPicture);
        else ReadBmpFromStream(f.Reader(), OffPicture);
      });
      // The pictures have only now been read, so the element's transparency has to be applied to
      // them again.
      if (f.Reading()) SetBisteTransparent(GetBisteTransparent());
    } else if (FaceKind == fkPlasticLamp) {
      f.Fields(*this, LampFields());
    }
    if (f.Reading()) SetFaceVisibility();
  }
  if (!f.Reading()) return;
  // Every face shows the state afresh.
  SetEingeschaltet(!state_);
  // Two toggles leave the value as it was but get past the early return in SetEingeschaltet. With
  // the state on, the face is shown off and then on, whichever kind was read.
  SetEingeschaltet(!state_);
  AlignFaces();
  Invalidate();
}

// ---- the dialog ----

namespace {

using TDlgValues = TSchalterDlgValues;
// Lies outside the face kinds 0 to 3, so it can't match a FaceKind.
constexpr int kEveryKind = -1;

// A value of the dialog's form and the binding it comes from and goes back to.
struct TDlgLink {
  int Kind;  // the face kind whose page shows it, or every kind
  std::function<void(const TSchalter&, TDlgValues&)> Fill;
  std::function<void(TSchalter&, const TDlgValues&)> Apply;
};

// Ties a field, found by its name, to the member of the dialog values that the lambda returns by
// reference; the type for the conversion comes from that member. The closures keep a pointer into
// the table, so the table must outlive the links, as the static tables do.
template <class B, class A>
TDlgLink Link(int kind, const TFieldTable<B>& table, std::string_view name, A member) {
  using M = std::decay_t<decltype(member(std::declval<TDlgValues&>()))>;
  const TField<B>* field = table.Find(name);
  // A misspelt name shows when the list is first built, not at the row where it is used.
  if (!field) throw std::logic_error("no field " + std::string(name));
  return {kind,
          [field, member](const TSchalter& s, TDlgValues& v) {
            member(v) = fieldbinding::FromValue<M>(field->Get(s));
          },
          [field, member](TSchalter& s, const TDlgValues& v) {
            // The row setter clamps or only stores the value, where the record's setter may reload
            // pictures at once. The cast serves the lambda, which takes a mutable reference; the
            // value is only read.
            auto& set = field->RowSet ? field->RowSet : field->Set;
            set(s, fieldbinding::ToValue<M>(member(const_cast<TDlgValues&>(v))));
          }};
}

// In the order the dialog sets them.
const std::vector<TDlgLink>& SchalterDlgLinks() {
  using V = TDlgValues;
  // Built on first use. Hint and FaceKind hold for every kind; each of the others belongs to the
  // page of one kind, and ApplyDialog skips it for the rest.
  static const std::vector<TDlgLink> links{
      Link(
          kEveryKind, TFP_Element::Fields(), "Hint", [](V & v) -> auto& { return v.Hint; }),
      Link(
          kEveryKind, TSchalter::FaceFields(), "FaceKind",
          [](V & v) -> auto& { return v.FaceKind; }),
      Link(
          fkSwitchPicture, TSchalter::Fields(), "Farbe", [](V & v) -> auto& { return v.Farbe; }),
      Link(
          fkSwitchPicture, TSchalter::Fields(), "Typ", [](V & v) -> auto& { return v.Typ; }),
      Link(
          fkSwitchPicture, TSchalter::FaceFields(), "Rotation",
          [](V & v) -> auto& { return v.Rotation; }),
      Link(
          fkGradientButton, TSchalter::ButtonFields(), "Button.Caption",
          [](V & v) -> auto& { return v.Caption; }),
      Link(
          fkGradientButton, TSchalter::ButtonFields(), "Button.BeginColor",
          [](V & v) -> auto& { return v.BeginColor; }),
      Link(
          fkGradientButton, TSchalter::ButtonFields(), "Button.EndColor",
          [](V & v) -> auto& { return v.EndColor; }),
      Link(
          fkGradientButton, TSchalter::ButtonFields(), "Button.Vertical",
          [](V & v) -> auto& { return v.Vertical; }),
      Link(
          fkGradientButton, TSchalter::ButtonFields(), "Button.TextStyle",
          [](V & v) -> auto& { return v.TextStyle; }),
      Link(
          fkGradientButton, TSchalter::ButtonFields(), "Button.Font.Name",
          [](V & v) -> auto& { return v.Font.Name; }),
      Link(
          fkGradientButton, TSchalter::ButtonFields(), "Button.Font.Height",
          [](V & v) -> auto& { return v.Font.Height; }),
      Link(
          fkGradientButton, TSchalter::ButtonFields(), "Button.Font.Style",
          [](V & v) -> auto& { return v.Font.Style; }),
      Link(
          fkGradientButton, TSchalter::ButtonFields(), "Button.Font.Color",
          [](V & v) -> auto& { return v.Font.Color; }),
      Link(
          fkPlasticLamp, TSchalter::LampFields(), "Lamp.LedPlasticColor",
          [](V & v) -> auto& { return v.LampColor; }),
      Link(
          fkPlasticLamp, TSchalter::LampFields(), "Lamp.LedClass",
          [](V & v) -> auto& { return v.LampClass; }),
      Link(
          fkPlasticLamp, TSchalter::LampFields(), "Lamp.Angle",
          [](V & v) -> auto& { return v.LampAngle; }),
      Link(
          fkPlasticLamp, TSchalter::LampFields(), "Lamp.OuterBorderDepth",
          [](V & v) -> auto& { return v.LampBorderDepth; }),
      Link(
          fkPlasticLamp, TSchalter::LampFields(), "Lamp.OuterBorderStyle",
          [](V & v) -> auto& { return v.LampBorderStyle; }),
  };
  return links;
}

}  // namespace

void TSchalter::FillDialog(TSchalterDlgValues& v) const {
  // Filled for all kinds, not only the current one, so the other pages also have values when the
  // user changes the kind.
  for (const TDlgLink& link : SchalterDlgLinks()) link.Fill(*this, v);
  // The user's pictures are raw parts of the record, with the element's transparency.
  v.OnPicture = OnPicture;
  v.OffPicture = OffPicture;
  v.Transparent = GetBisteTransparent();
  // A push button has no default state.
  v.DefaultEnabled = !Taster;
  v.DefaultOn = Taster ? false : DefaultOn;
}

// The order matters: the old face is switched off while FaceKind still names it, then the new kind
// is set, then its own values, and the state comes last.
void TSchalter::ApplyDialog(const TSchalterDlgValues& v) {
  // The button's colours are set unexchanged; the state shown at the end latches it again.
  SetEingeschaltet(false);
  const auto& links = SchalterDlgLinks();
  for (const TDlgLink& link : links)
    if (link.Kind == kEveryKind) link.Apply(*this, v);
  button_->SetVisible(FaceKind == fkGradientButton);
  lamp_->SetVisible(FaceKind == fkPlasticLamp);
  // Goes by the kind just applied. The pictures are put in before SetBisteTransparent, which works
  // on the bitmaps it finds.
  if (FaceKind == fkUserPictures) {
    OnPicture = v.OnPicture;
    OffPicture = v.OffPicture;
    SetBisteTransparent(v.Transparent);
  }
  // Values from the pages of other kinds are dropped here.
  for (const TDlgLink& link : links)
    if (link.Kind == FaceKind) link.Apply(*this, v);
  // The row setters only stored colour, type and rotation, so one call builds the pair from all
  // three.
  if (FaceKind == fkSwitchPicture) SetFarbe(Farbe);
  AlignFaces();
  DefaultOn = !Taster && v.DefaultOn;
  // The opposite of the wanted state, so that the call below is a real change: a default of on
  // sets off here, and SetEingeschaltet(true) then updates the new face.
  state_ = !DefaultOn;  // shown afresh below
  SetEingeschaltet(DefaultOn);
  Invalidate();
}

int TSchalter::EditProperties() {
  // With no dialog registered the result is a cancel, and the element stays untouched.
  if (!Desktop().HasDialog<TSchalterDlgRequest>()) return mrCancel;
  TSchalterDlgValues v;
  FillDialog(v);
  TSchalterDlgRequest request{*this, v};
  int result = Desktop().RunDialog(request, mrCancel);
  // The edited values go to the element only on OK.
  if (result == mrOk) ApplyDialog(v);
  Invalidate();
  return result;
}

// ---- the dialog's lists ----

std::vector<std::string> SchalterFaceKindNames() {
  // The position is the face kind, 0 to 3. Some literals are split because a hex escape takes in
  // every hex digit after it: the c of "che" would become part of \xE4.
  return {ByLanguage("Schalter / Taster", "Switch / Push button", "Interrupteur / Bouton-poussoir"),
          ByLanguage("Schaltfl\xE4"
                     "che",
                     "Active area", "Zone active"),
          ByLanguage("Benutzerdefinierte Bitmap", "User-defined bitmap",
                     "Avec image personnalis\xE9"
                     "e"),
          ByLanguage("Plastiklampenschalter", "Plastic lamp switch",
                     "Interrupteur avec lampe plastique")};
}

// Eleven names, the position being the type from 0 to 10, the range to which the row setter of Typ
// clamps.
std::vector<std::string> SchalterTypeNames() {
  return {ByLanguage("Kippschalter I", "Flip switch I", "Mod\xE8le \xE0 levier - 1"),
          ByLanguage("Druckschalter", "Button switch", "Mod\xE8le \xE0 poussoir carr\xE9"),
          ByLanguage("Wippschalter", "Bob switch", "Mod\xE8le \xE0 bascule"),
          ByLanguage("Drehschalter I", "Rotary switch I", "Mod\xE8le rotatif - 1"),
          ByLanguage("Kippschalter II", "Flip switch II", "Mod\xE8le \xE0 levier - 2"),
          ByLanguage("Wippschalter ein/aus", "Bob switch on/off", "Mod\xE8le \xE0 bascule on/off"),
          ByLanguage("Wippschalter einfach", "Bob switch simple", "Mod\xE8le \xE0 bascule simple"),
          ByLanguage("Wippschalter mit Beleuchtung I", "Bob switch with illumination I",
                     "Mod\xE8le \xE0 bascule avec \xE9"
                     "clairage - 1"),
          ByLanguage("Wippschalter mit Beleuchtung II", "Bob switch with illumination II",
                     "Mod\xE8le \xE0 bascule avec \xE9"
                     "clairage - 2"),
          ByLanguage("Drehschalter II", "Rotary switch II", "Mod\xE8le rotatif - 2"),
          ByLanguage("Drucktaster", "Push button", "Mod\xE8le \xE0 poussoir rond")};
}

// Five names for the colours 0 to 4, in the order of the picture blocks that SwitchColorBase
// counts.
std::vector<std::string> SchalterColorNames() {
  return {ByLanguage("schwarz/wei\xDF", "Black / White", "Noir / Blanc"),
          ByLanguage("gr\xFCn", "Green", "Vert"), ByLanguage("gelb", "Yellow", "Jaune"),
          ByLanguage("rot", "Red", "Rouge"), ByLanguage("blau", "Blue", "Bleu")};
}

// The order is that of the map in SchalterLampShapeClass; the two have to change together.
std::vector<std::string> SchalterLampShapeNames() {
  return {ByLanguage("Rechteck", "Rectangle", "Rectangle"),
          ByLanguage("Kreis", "Circle", "Cercle"),
          ByLanguage("Halbkreis", "Semicircle", "Demi-cercle"),
          ByLanguage("Dreieck", "Triangle", "Triangle"),
          ByLanguage("Trapez", "Trapezium", "Trap\xE8ze"),
          ByLanguage("Raute", "Rhomb", "Losange")};
}

// An index out of range gives the nearest end: -1 the rectangle, 9 the rhomb.
TIALedClass SchalterLampShapeClass(int index) {
  static const TIALedClass map[6] = {ialcRect,     ialcRound,     ialcHalfCircle,
                                     ialcTriangle, ialcTrapezium, ialcRomb};
  return map[std::clamp(index, 0, 5)];
}

// Searches the map above, so the two directions always agree. A class not in it counts as the
// first entry, the rectangle.
int SchalterLampShapeIndex(TIALedClass cls) {
  for (int i = 0; i < 6; ++i)
    if (SchalterLampShapeClass(i) == cls) return i;
  return 0;
}

// -900 and 2700 share entry 3. The record takes any integer as the angle, so a value without an
// entry gives -1.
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
