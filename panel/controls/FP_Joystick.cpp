/*
 * Holds the stick's position as the pixel place of its knob, not as axis values. `SetPosition`
 * turns axis units of -100..100 into pixels, `PlaceKnob` limits and stores them, and `GetPosition`
 * converts back. Between these the pixel Y counts upwards from the bottom edge; the knob's
 * rectangle, the cross lines and mouse events count from the top, so each crossing needs a flip by
 * `Height()`. The limits from `ComputeLimits` must match the current size before anything is
 * converted. `GetPosition` also ends a web click, so reading the position can move the stick.
 */
#include "panel/controls/FP_Joystick.h"

#include "panel/framework/ElementDialog.h"

#include "services/FieldBinding.h"

#include "panel/controls/InputDialogRows.h"
#include "panel/framework/WebPublish.h"

#include <algorithm>

#include "core/Geometry.h"
#include "platform/TimeSource.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/Translate.h"

namespace {
constexpr uint16_t kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36;
// How long a web click holds the stick before `GetPosition` may let it return.
constexpr uint64_t kWebReturnMs = 251;
int Round(double v) { return (int)RoundHalfEven(v); }
// Direction hotkeys, from action 3 on: N, NW, W, SW, S, SE, E, NE.
constexpr TPoint kDirections[] = {{0, 100},  {-100, 100}, {-100, 0}, {-100, -100},
                                  {0, -100}, {100, -100}, {100, 0},  {100, 100}};
}  // namespace

TFPJoystick::TFPJoystick() : TFP_Element(Row) {
  SetBevelOuter(bvRaised);
  SetBevelInner(bvLowered);
  SetBevelWidth(1);
  SetBorderWidth(6);
  BackgroundFollowsPanel = false;
  SetHintergrundFarbe(0);
  TabStop = true;
  // Unlike a plain selector the stick also needs the key release, so that it can spring back.
  MakeHotkeys(
      10, {" ---", "= NUL", "= RST", "= N", "= NW", "= W", "= SW", "= S", "= SE", "= E", "= NE"},
      [this](THotkey* k) { StickKeyDown(k); }, [this](THotkey* k) { StickKeyUp(k); });
  SetBounds(Left(), Top(), 96, 96);
}

int TFPJoystick::AxisToPixel(int v, int lo, int hi) {
  // With limits 18 and 78, -100 gives 18, 0 gives 48, 50 gives 150 / 200 * 60 + 18 = 63 and 100
  // gives 78.
  return Round((v + 100) / 200.0 * (hi - lo) + lo);
}

int TFPJoystick::PixelToAxis(int p, int lo, int hi) {
  int centre = Round(lo + (hi - lo) / 2.0);
  // The centre pixel has to read as exactly 0. With limits 18 and 79 the centre 48.5 is rounded to
  // 48, which the formula below would turn into -2. Equal limits would divide by zero.
  if (p == centre || hi == lo) return 0;
  return Round((double)(p - lo) / (hi - lo) * 200 - 100);
}

void TFPJoystick::ComputeLimits() {
  int f = FrameWidth();
  // The knob's centre stays at least 10 pixels inside the frame. In a very small field the upper
  // limit can fall below the lower one, which `PlaceKnob` allows for.
  MinX = f + 10;
  MaxX = Width() - f - 10;
  MinY = f + 10;
  MaxY = Height() - f - 10;
}

void TFPJoystick::SetBounds(int left, int top, int width, int height) {
  TFP_Element::SetBounds(left, top, width, height);
  // The limits need the new size and the preset needs the new limits, hence this order. Any resize
  // gives up the current position for the preset.
  ComputeLimits();
  ApplyPreset();
}

// Takes the knob's centre with Y counted from the bottom. Nested min and max are used because
// `std::clamp` is undefined when the lower limit exceeds the upper one.
void TFPJoystick::PlaceKnob(int x, int y) {
  // Limits of a field too small for them: the lower one wins.
  y = std::max(MinY, std::min(y, MaxY));
  x = std::max(MinX, std::min(x, MaxX));
  int h = Height();
  knobTop_ = h - y - kKnobSize / 2;
  knobLeft_ = x - kKnobSize / 2;
  // The cross lines are one pixel thick, meet at the knob's centre and span its whole travel.
  hLine_ = TRect{MinX, h - y, MaxX, h - y + 1};
  vLine_ = TRect{x, h - MaxY, x + 1, h - MinY};
  Invalidate();
}

TPoint TFPJoystick::KnobPixel() const {
  // Undoes `PlaceKnob` with the same halved knob size, so a stored pixel comes back unchanged.
  return TPoint{knobLeft_ + kKnobSize / 2, Height() - knobTop_ - kKnobSize / 2};
}

TPoint TFPJoystick::PixelToAxes(TPoint p) const {
  return TPoint{PixelToAxis(p.X, MinX, MaxX), PixelToAxis(p.Y, MinY, MaxY)};
}

void TFPJoystick::SetPosition(TPoint p) {
  PlaceKnob(AxisToPixel(p.X, MinX, MaxX), AxisToPixel(p.Y, MinY, MaxY));
}

TPoint TFPJoystick::GetPosition() {
  // The position is read before the return below, so the call that finds the time elapsed still
  // reports the clicked position. A web click is thus seen at least once, however rarely the
  // position is read.
  TPoint p = PixelToAxes(KnobPixel());
  if (webMovePending_ && timing::Time().TickCount() - webMoveTime_ >= kWebReturnMs) {
    if (AutoReturn) ApplyPreset();
    // Cleared without `AutoReturn` too, in which case the stick simply stays where it was put.
    webMovePending_ = false;
  }
  return p;
}

void TFPJoystick::HandleWebAction(int code) {
  int k = code - 100;
  if (k < 0 || k > 24) return TFP_Element::HandleWebAction(code);
  webMoveTime_ = timing::Time().TickCount();
  webMovePending_ = true;
  // Column and row of the 5 x 5 grid become steps of 50: code 100 gives (-100, 100), 112 gives (0,
  // 0) and 124 gives (100, -100).
  SetPosition(TPoint{(k % 5 - 2) * 50, -(k / 5 - 2) * 50});
}

void TFPJoystick::StickKeyDown(THotkey* hotkey) {
  int a = hotkey->Action;
  if (a == 1) SetPosition(TPoint{0, 0});
  if (a == 2) ApplyPreset();
  // Actions 3 to 10 match the eight directions in order, so 3 is N and 10 is NE.
  if (a >= 3 && a <= 10) SetPosition(kDirections[a - 3]);
}

void TFPJoystick::StickKeyUp(THotkey* hotkey) {
  int a = hotkey->Action;
  // Action 2 is left out because its key press has already applied the preset.
  if ((a == 1 || (a >= 3 && a <= 10)) && AutoReturn) ApplyPreset();
}

void TFPJoystick::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (!KnobRect().Contains(TPoint{x, y})) {
    if (Enabled() && Visible()) SetFocus();
    return;
  }
  // Only the left button drags, but any button pressed on the knob sets `Pressed` and so lets
  // `MouseUp` return the stick.
  if (button == mbLeft) Dragging = true;
  if (Enabled() && Visible()) SetFocus();
  Pressed = true;
}

void TFPJoystick::MouseMove(TShiftState shift, int x, int y) {
  if (!Dragging) return;
  // Mouse Y counts from the top and is flipped for the conversion.
  TPoint p{x, Height() - y};
  if (CentreSnap) {
    int cx = Round(MinX + (MaxX - MinX) / 2.0), cy = Round(MinY + (MaxY - MinY) / 2.0);
    // Each axis snaps on its own within 4 pixels of the centre, so the knob can glide along one
    // axis while the other is held.
    if (std::abs(p.X - cx) < 5) p.X = cx;
    if (std::abs(p.Y - cy) < 5) p.Y = cy;
  }
  // The knob sits on whole axis units.
  SetPosition(PixelToAxes(p));
}

void TFPJoystick::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  // Releasing after a click beside the knob does nothing, so such a click cannot send the stick
  // back to the preset.
  if (!Pressed && !Dragging) return;
  if (Enabled() && Visible()) SetFocus();
  if (button == mbLeft) Dragging = false;
  if (AutoReturn) ApplyPreset();
  Pressed = false;
}

void TFPJoystick::MouseWheel(TShiftState shift, int delta, int x, int y) {
  int step = delta > 0 ? 1 : delta < 0 ? -1 : 0;
  TPoint p = KnobPixel();
  if (shift & ssShift) p.X += step;
  else p.Y += step;
  // Steps are whole pixels, not axis units: over 60 pixels of travel one unit is only 0.3 pixel
  // and could round back to the same place.
  PlaceKnob(p.X, p.Y);
}

void TFPJoystick::KeyDown(uint16_t& key, TShiftState shift) {
  TPoint p = KnobPixel();
  bool x = (shift & ssShift) != 0;
  // The reference picks the axis once, with Shift for X, so that the cases below serve both.
  int& v = x ? p.X : p.Y;
  switch (key) {
    case kPageUp: v += 1; break;
    case kPageDown: v -= 1; break;
    case kEnd: v = x ? MaxX : MaxY; break;
    case kHome: v = x ? MinX : MinY; break;
    // Other keys leave without placing the knob or asking for a repaint.
    default: return;
  }
  PlaceKnob(p.X, p.Y);
}

void TFPJoystick::Paint(TCanvas& canvas) {
  TFP_Element::Paint(canvas);
  canvas.Brush = TBrush{RGB(128, 128, 128), TBrushStyle::bsSolid};
  canvas.FillRect(hLine_);
  canvas.FillRect(vLine_);
  TRect k = KnobRect();
  canvas.Pen = TPen{KnobColor, 1};
  canvas.Brush = TBrush{KnobColor, TBrushStyle::bsSolid};
  canvas.Ellipse(k);
  canvas.Pen = TPen{clWhite, 1};
  canvas.Brush = TBrush{clWhite, TBrushStyle::bsSolid};
  // A small white ellipse in the upper left quarter gives the knob its highlight.
  canvas.Ellipse(TRect{k.Left + 2, k.Top + 2, k.Left + kKnobSize / 2, k.Top + kKnobSize / 2});
  if (Focused()) PaintFocusMark(canvas);
}

int TFPJoystick::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(HelpContext());
  TPropSheet& s = d.Sheet();
  TFieldRows<TFPJoystick> rows(*this, Fields());
  rows.Add(s, "KnobColor");
  if (!BackgroundFollowsPanel) rows.Add(s, TFP_Element::Fields(), "Background");
  // Both preset rows carry the same caption in the field table, so the axis is added here to tell
  // them apart.
  rows.Add(s, "PresetPosition.X").SetCaption(Translate("Vorgabe") + " [X]");
  rows.Add(s, "PresetPosition.Y").SetCaption(Translate("Vorgabe") + " [Y]");
  rows.Add(s, "CentreSnap");
  rows.Add(s, "AutoReturn");
  AddHotkeyAndOptionRows(rows, *this, s);
  int result = d.ShowModal();
  if (result != mrOk) return result;
  rows.Commit();
  Invalidate();
  return result;
}

void TFPJoystick::SaveSettings(TIniFile& ini, const std::string& prefix) {
  // Axis units are saved, so the setting still fits after the element is resized. Reading them can
  // also complete a pending return from a web click.
  TPoint p = GetPosition();
  std::string section = SettingsSection(prefix);
  ini.WriteInteger(section, "ValueX", p.X);
  ini.WriteInteger(section, "ValueY", p.Y);
}

bool TFPJoystick::LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) {
  std::string section = SettingsSection(prefix);
  // Both axes must be stored for the check to succeed, whereas loading fills in a missing one from
  // the preset.
  if (checkOnly) return ini.ValueExists(section, "ValueX") && ini.ValueExists(section, "ValueY");
  // Values beyond the axes put the knob at the edge of the field.
  int x = std::clamp(ini.ReadInteger(section, "ValueX", PresetPosition.X), -100, 100);
  int y = std::clamp(ini.ReadInteger(section, "ValueY", PresetPosition.Y), -100, 100);
  SetPosition(TPoint{x, y});
  return true;
}

const TFieldTable<TFPJoystick>& TFPJoystick::Fields() {
  using F = TFieldOf<TFPJoystick>;
  static const TFieldTable<TFPJoystick> table{
      {
          // The height comes first.
          F::RawInt16("Height", &TFPJoystick::Height),
          F::RawInt16("Width", &TFPJoystick::Width),
          // Axis units: the dialog and the settings hold -100..100.
          F::Integer(
              "PresetPosition.X", [](const TFPJoystick& j) { return j.PresetPosition.X; },
              [](TFPJoystick& j, int v) { j.PresetPosition.X = v; })
              .Check(-100, 100)
              .SpinRow("Vorgabe", -100, 100, 64),
          F::Integer(
              "PresetPosition.Y", [](const TFPJoystick& j) { return j.PresetPosition.Y; },
              [](TFPJoystick& j, int v) { j.PresetPosition.Y = v; })
              .Check(-100, 100)
              .SpinRow("Vorgabe", -100, 100, 64),
          F::Boolean("CentreSnap", &TFPJoystick::CentreSnap).CheckRow("Mittelstellung einrastend"),
          F::Boolean("AutoReturn", &TFPJoystick::AutoReturn)
              .CheckRow("Automatische R\xFC"
                        "ckstellung"),
          F::Integer("KnobColor", &TFPJoystick::KnobColor).ColourRow("Farbe"),
      },
      CheckStagedElementSize,
      [](TFPJoystick& j, const TStagedFields& staged) {
        // Width and height go in together, so the limits are worked out from the complete size
        // before the preset is turned into pixels.
        j.SetBounds(j.Left(), j.Top(), (int)staged.Int("Width"), (int)staged.Int("Height"));
        j.ComputeLimits();
        j.ApplyPreset();
      }};
  return table;
}

const TElementFields* TFPJoystick::ClassFields() const { return ElementFields<TFPJoystick>(); }

// ---- web ----

void TFPJoystick::WriteHtmlPage(THtmlLines& lines) {
  THtmlLines extra;
  WriteHtmlExtra(extra);
  WriteHtmlMapPage(*this, lines, extra);
}

void TFPJoystick::WriteHtmlExtra(THtmlLines& lines) {
  // A 5 x 5 grid: the top row moves to Y = 100, the left column to X = -100.
  THtmlLines areas;
  // Neighbouring cells round the same expression for their common edge, so no gaps arise: at a
  // width of 96 the first column runs from 0 to 19 and the second from 19 to 38. The codes count
  // row by row from 100, as `HandleWebAction` takes them apart.
  int w = Width(), h = Height();
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c)
      areas.push_back(HtmlAreaRect(*this, 100 + 5 * r + c,
                                   TRect{Round(c * w / 5.0), Round(r * h / 5.0),
                                         Round((c + 1) * w / 5.0), Round((r + 1) * h / 5.0)},
                                   ""));
  WriteHtmlImageMap(*this, lines, areas);
}
