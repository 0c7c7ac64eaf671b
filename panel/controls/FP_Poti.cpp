/*
 * Runs a rotary knob whose position is the whole number `Step`, from 0 to `StepCount`; `value_`,
 * which the blocks read, is derived from it. Mouse, wheel, keys, hotkeys and web clicks change
 * `Step` and end in `StepChanged`, which recomputes `value_` and repaints. `SetWert` goes the
 * other way and searches for the step that fits a value; presets and stored settings come in
 * through it. Code that writes the range members directly must call `UpdateValue` or `StepChanged`
 * afterwards.
 */
#include "panel/controls/FP_Poti.h"
#include "panel/framework/ElementDialog.h"
#include "panel/framework/ElementClasses.h"

#include "services/FieldBinding.h"

#include "panel/framework/WebPublish.h"

#include <algorithm>
#include <cmath>

#include "core/Geometry.h"
#include "panel/controls/EntryCheck.h"
#include "panel/controls/InputDialogRows.h"
#include "panel/framework/Design.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/Translate.h"

namespace {

constexpr uint16_t kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36;
constexpr double kPi = 3.14159265358979323846;

int Round(double x) { return (int)RoundHalfEven(x); }

}  // namespace

TPoti::TPoti(const TElementClass& row) : TFP_Element(row) {
  SetBevelOuter(bvNone);
  SetBevelWidth(1);
  SetBorderWidth(2);
  SetBounds(Left(), Top(), 48, 48);
  SetBisteDigital(false);
  BackgroundFollowsPanel = true;
  SetCursor(crHandPoint);
  TabStop = true;
  // `HotkeyPressed` numbers its cases in the order of these labels, counted from 0, so "= RST" is
  // case 4; a new order here needs the same change there.
  MakeHotkeys(10, {" ---", "= MIN", "= MAX", "= CTR", "= RST", "= INC", "= DEC"},
              [this](THotkey* k) { HotkeyPressed(k); });
  UpdateValue();
}

// Switching on makes the linear value equal to `Step`; switching off leaves range and step count
// as they are. The closing `UpdateValue` is needed because `SetStepCount` does not refresh
// `value_`.
void TPoti::SetBisteDigital(bool v) {
  BisteDigital = v;
  if (!v) return;
  SetMinValue(0);
  SetMaxValue(255);
  SetStepCount(255);
  UpdateValue();
}

// Each curve runs from `MinValue` at step 0 to `MaxValue` at the last step. Halfway, at step 100
// of 200 over 0..100, linear gives 50, case 1 about 24 and case 2, its mirror image, about 76.
// `StepCount` is a divisor here and must not be 0.
void TPoti::UpdateValue() {
  double n = StepCount, k = Step, d = MaxValue - MinValue;
  switch (ValueCharacteristic) {
    case 1: value_ = MinValue + d / n * ((std::pow(10.0, k / n) - 1) * n / 9); break;
    case 2: value_ = MinValue + d / n * (n - (std::pow(10.0, (n - k) / n) - 1) * n / 9); break;
    default: value_ = MinValue + d / n * k; break;
  }
}

// Walks `Step` up until the value reaches x, then down while it is still above. With 0..100 in 200
// steps, 50.3 climbs from step 0 to step 101 (50.5) and falls back to 100 (50.0). A range of
// almost no width and a NaN leave the knob where it is.
void TPoti::SetWert(double x) {
  if (std::fabs(MinValue - MaxValue) < 1e-6) return;
  if (std::isnan(x)) return;
  if (MinValue < MaxValue) {
    x = std::clamp(x, MinValue, MaxValue);
    UpdateValue();
    while (value_ < x && Step < StepCount) {
      ++Step;
      UpdateValue();
    }
    while (value_ > x && Step > 0) {
      --Step;
      UpdateValue();
    }
  } else {
    // In a falling range such as 100..0 the values shrink as `Step` grows, so the clamp bounds and
    // both comparisons are swapped; the knob ends on the nearest value not below x.
    x = std::clamp(x, MaxValue, MinValue);
    UpdateValue();
    while (value_ > x && Step < StepCount) {
      ++Step;
      UpdateValue();
    }
    while (value_ < x && Step > 0) {
      --Step;
      UpdateValue();
    }
  }
  StepChanged();
}

void TPoti::SetStepCount(int n) {
  // At least 10 steps keep the divisions by `StepCount` away from zero.
  StepCount = std::clamp(n, 10, 1000);
  Step = std::min(Step, StepCount);
}

// A minimum equal to the maximum is refused without a message and the old one stays. One above the
// maximum is accepted and gives a falling range.
void TPoti::SetMinValue(double x) {
  if (std::fabs(x - MaxValue) < 1e-16) return;
  MinValue = x;
  UpdateValue();
  Invalidate();
}

void TPoti::SetMaxValue(double x) {
  if (std::fabs(x - MinValue) < 1e-16) return;
  MaxValue = x;
  UpdateValue();
  Invalidate();
}

void TPoti::SetCharacteristic(int c) {
  ValueCharacteristic = (uint8_t)c;
  UpdateValue();
}

void TPoti::StepChanged() {
  UpdateValue();
  Invalidate();
}

void TPoti::HandleWebAction(int code) {
  // Only the codes of the map's triangles turn the pot; 1 is every element's snapshot refresh.
  if (code < 100 || code > 110) return TFP_Element::HandleWebAction(code);
  // Code 100 + i stands for i * 10 percent, as `WriteHtmlExtra` hands them out. With 255 steps,
  // code 103 gives 76.5, which rounds half to even, to step 76.
  Step = std::clamp(Round(StepCount * (code * 10.0 - 1000) / 100), 0, StepCount);
  StepChanged();
}

void TPoti::HotkeyPressed(THotkey* hotkey) {
  switch (hotkey->Action) {
    case 1: Step = 0; break;
    case 2: Step = StepCount; break;
    case 3: Step = StepCount / 2; break;
    case 4: SetWert(PresetValue); break;
    case 5: Step = std::min(Step + 1, StepCount); break;
    case 6: Step = std::max(Step - 1, 0); break;
    default: return;
  }
  StepChanged();
}

// ---- user operation ----

void TPoti::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft) {
    // The swallowed press starts no drag but still takes the focus below.
    if (SkipNextPress) {
      SkipNextPress = false;
    } else {
      lastX_ = x;
      lastY_ = y;
      dragging_ = true;
      dragStart_ = Desktop().PointerPosition();
      DetentHold = 0;
      Invalidate();
    }
  }
  if (Enabled() && Visible()) SetFocus();
}

void TPoti::MouseMove(TShiftState shift, int x, int y) {
  if (!dragging_) return;
  // After the centre has caught the knob, this many mouse moves are swallowed. The last position
  // still follows, so the knob does not jump when the hold ends.
  if (DetentHold > 0) {
    --DetentHold;
    lastX_ = x;
    lastY_ = y;
    return;
  }
  // One pixel to the right or upwards is one step up; y grows downwards, hence the minus.
  int e = std::clamp(Step + (x - lastX_) - (y - lastY_), 0, StepCount);
  int g = StepCount / 2;
  // Catches a move that reaches or crosses the centre: from step 98 of 200, a move of 5 gives 103
  // and is set back to 100. A knob already at the centre meets neither test and can leave it.
  if (CentreDetent && ((e >= g && Step < g) || (e <= g && Step > g))) {
    e = g;
    DetentHold = 15;
  }
  Step = e;
  lastX_ = x;
  lastY_ = y;
  StepChanged();
}

void TPoti::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (button != mbLeft || !dragging_) return;
  // Cleared before the pointer jumps back, so a `MouseMove` caused by the jump would not turn the
  // knob.
  dragging_ = false;
  Desktop().MovePointer(dragStart_);
}

void TPoti::MouseWheel(TShiftState shift, int delta, int x, int y) {
  if (delta > 0) Step = std::min(Step + 1, StepCount);
  if (delta < 0) Step = std::max(Step - 1, 0);
  if (delta != 0) StepChanged();
}

void TPoti::KeyDown(uint16_t& key, TShiftState shift) {
  switch (key) {
    case kPageUp: Step = std::min(Step + 1, StepCount); break;
    case kPageDown: Step = std::max(Step - 1, 0); break;
    case kEnd: Step = StepCount; break;
    case kHome: Step = 0; break;
    default: break;
  }
  StepChanged();
}

// ---- painting ----

TPoint TPoti::MarkerCentre() const {
  double half = StepCount / 2.0;
  // Runs from -4.0 to 0.8 radians. The middle, -1.6, is close to straight up because y grows
  // downwards, so step 0 lies at the lower left and the last step at the lower right.
  double a = (Step - half) / half * 2.4 - 1.6;
  int fw = FrameWidth(), w = Width(), h = Height();
  return TPoint{Round(std::cos(a) * (w - fw) / 5.0 + w / 2.0),
                Round(std::sin(a) * (h - fw) / 5.0 + h / 2.0)};
}

std::vector<TPoti::TTick> TPoti::ScaleTicks() const {
  std::vector<TTick> ticks;
  if (ScaleCharacteristic == 0) return ticks;
  int fw = FrameWidth(), c = Band();
  int cx = Width() / 2, cy = Height() / 2;
  int r = Round((Height() - 2 * fw) / 2.0 - c);
  auto tick = [&](double p, bool isLong) {
    int t = isLong ? c : c / 2;
    ticks.push_back(
        {TPoint{cx + Round(std::sin(p) * (r + t)), cy + Round(std::cos(p) * (r + t))}, isLong});
  };
  // These angles count from straight down, so pi is the top and pi + 2.4 the lower left, where
  // step 0 lies. This tick is there even when `ScaleDivisions` is negative and the loop does not
  // run.
  tick(kPi + 2.4, ScaleStart == 1);
  int n = ScaleDivisions, counter = 0;
  for (int j = 0; j <= n; ++j) {
    // `g` inverts curve 1 of `UpdateValue`, so a tick stands where the knob reaches that fraction
    // of the range: half the range lies at log10(5.5), about 0.74 of the way. Characteristic 3
    // counts from the right end and mirrors this.
    double g = n > 0 ? std::log10(1 + 9.0 * j / n) : 0, lin = n > 0 ? (double)j / n : 0;
    double p = ScaleCharacteristic == 1   ? kPi + 2.4 - 4.8 * lin
               : ScaleCharacteristic == 2 ? kPi + 2.4 - 4.8 * g
                                          : kPi - 2.4 + 4.8 * g;
    // Counts the ticks since the last long one. With `ScaleStart` 1, `ScaleSpacing` 5 and ten
    // divisions, j = 0, 5 and 10 are long; a `ScaleStart` below 1 makes all ticks short.
    ++counter;
    bool isLong =
        ScaleStart >= 1 && (j + 1 == ScaleStart || (j + 1 > ScaleStart && counter >= ScaleSpacing));
    if (isLong) counter = 0;
    tick(p, isLong);
  }
  return ticks;
}

TColor TPoti::KnobColor(int style) {
  static const TColor colours[10] = {RGB(200, 200, 205), RGB(128, 128, 128), RGB(40, 70, 180),
                                     RGB(40, 150, 60),   RGB(190, 40, 40),   RGB(220, 200, 40),
                                     RGB(90, 120, 200),  RGB(90, 170, 110),  RGB(200, 90, 90),
                                     RGB(220, 210, 110)};
  return colours[std::clamp(style, 0, 9)];
}

// The index is the `KnobStyle` number kept in the record, so both tables here, `KnobColor` and the
// metallic test in `Paint` must agree on the order.
std::vector<std::string> TPoti::KnobStyleNames() {
  const char* material[10] = {"Metallisch", "Plastik",    "Plastik",    "Plastik",    "Plastik",
                              "Plastik",    "Metallisch", "Metallisch", "Metallisch", "Metallisch"};
  const char* colour[10] = {"Silber", "Grau", "Blau",    "Gr\xFCn", "Rot",
                            "Gelb",   "Blau", "Gr\xFCn", "Rot",     "Gelb"};
  std::vector<std::string> names;
  for (int i = 0; i < 10; ++i) names.push_back(Translate(material[i]) + " " + Translate(colour[i]));
  return names;
}

void TPoti::Paint(TCanvas& canvas) {
  TFP_Element::Paint(canvas);
  int fw = FrameWidth(), c = Band();
  TRect k{fw + c + 2, fw + c + 2, Width() - fw - c - 1, Height() - fw - c - 1};
  TPoint centre{Width() / 2, Height() / 2};
  canvas.Pen = TPen{ScaleColor, 1};
  // Drawn before the knob, whose disc then covers the inner part of each line and leaves only the
  // ends showing.
  for (const TTick& t : ScaleTicks()) canvas.Line(centre.X, centre.Y, t.End.X, t.End.Y);
  // The knob face, drawn by the program: a disc in the style's colour with a highlight; the
  // metallic styles get a brighter ring.
  TColor face = KnobColor(KnobStyle);
  bool metallic = KnobStyle == 0 || KnobStyle >= 6;
  canvas.Pen = TPen{RGB(64, 64, 64), 1};
  canvas.Brush = TBrush{face, TBrushStyle::bsSolid};
  canvas.Ellipse(k);
  if (metallic && k.Width() > 8) {
    canvas.Pen = TPen{clWhite, 1};
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.Ellipse(TRect{k.Left + 3, k.Top + 3, k.Right - 3, k.Bottom - 3});
  }
  canvas.Pen = TPen{RGB(192, 192, 192), Focused() ? 2 : 1};
  canvas.Brush.Style = TBrushStyle::bsClear;
  canvas.Ellipse(TRect{k.Left, k.Top, k.Right - 1, k.Bottom - 1});
  if (Focused()) PaintFocusMark(canvas);
  TPoint m = MarkerCentre();
  int r = MarkerRadius();
  TRect dot{m.X - r, m.Y - r, m.X + r, m.Y + r};
  canvas.Pen = TPen{MarkerColor, 1};
  canvas.Brush = TBrush{MarkerColor, TBrushStyle::bsSolid};
  canvas.Ellipse(dot);
  // White left and top edges and black right and bottom ones make the dot look raised.
  canvas.Brush.Style = TBrushStyle::bsClear;
  canvas.Pen = TPen{clWhite, 1};
  canvas.Line(dot.Left, dot.Bottom - 1, dot.Left, dot.Top);
  canvas.Line(dot.Left, dot.Top, dot.Right, dot.Top);
  canvas.Pen = TPen{clBlack, 1};
  canvas.Line(dot.Right, dot.Top, dot.Right, dot.Bottom);
  canvas.Line(dot.Right, dot.Bottom, dot.Left, dot.Bottom);
}

// ---- settings and record ----

void TPoti::SaveSettings(TIniFile& ini, const std::string& prefix) {
  // The value is stored and not the step, so it can be found again after `StepCount` has changed.
  ini.WriteFloat(SettingsSection(prefix), "Value", value_);
}

// With `checkOnly` the knob is not touched. Otherwise a missing value falls back to `PresetValue`,
// and the result is true all the same.
bool TPoti::LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) {
  std::string section = SettingsSection(prefix);
  if (checkOnly) return ini.ValueExists(section, "Value");
  // SetWert clamps a stored value outside the current range.
  SetWert(ini.ReadFloat(section, "Value", PresetValue));
  return true;
}

const TFieldTable<TPoti>& TPoti::Fields() {
  using F = TFieldOf<TPoti>;
  // 16-bit values of the model, as the slider keeps them (a painted tick each).
  constexpr int64_t kLow = -32768, kHigh = 32767;
  // Writes the member past its setter. Through `SetMinValue`, a change from 0..100 to 100..200
  // would keep the old minimum, because 100 still equals the maximum at that moment.
  auto member = [](double TPoti::*m) { return [m](TPoti& p, double v) { p.*m = v; }; };
  static const TFieldTable<TPoti> table{
      {
          F::RawColour("MarkerColor", &TPoti::MarkerColor).ColourRow("Zeiger"),
          // The record sets the range as a user would; the dialog takes it as typed.
          F::RawDouble("MinValue", &TPoti::MinValue, &TPoti::SetMinValue)
              .RangeRow("Bereich", "MaxValue")
              .Shown(ShowEntryNumber, ReadEntryNumber)
              .RowSets<double>(member(&TPoti::MinValue)),
          F::RawDouble("MaxValue", &TPoti::MaxValue, &TPoti::SetMaxValue)
              .RowSets<double>(member(&TPoti::MaxValue)),
          F::RawInt16("StepCount", &TPoti::StepCount, &TPoti::SetStepCount)
              .SpinRow("Aufl\xF6sung", 10, 1000, 64),
          F::RawByte("ValueCharacteristic", &TPoti::ValueCharacteristic,
                     [](TPoti& p, uint8_t c) { p.SetCharacteristic(c); })
              .Clamp(0, 2)
              .ComboRow(
                  "Charakteristik",
                  [] {
                    std::string log = Translate("Logarithmisch") + " ";
                    return std::vector<std::string>{Translate("Linear"), log + Translate("Rechts"),
                                                    log + Translate("Links")};
                  },
                  120),
          F::RawDouble("PresetValue", &TPoti::PresetValue)
              .IntRow("Vorgabe", 64)
              .Shown(ShowEntryNumber, ReadEntryNumber),
          F::Integer("KnobStyle", &TPoti::KnobStyle)
              .Clamp(0, 9)
              .Since(3)
              .ComboRow(
                  "Knopf ", [] { return KnobStyleNames(); }, 120),
          F::RawColour("ScaleColor", &TPoti::ScaleColor).Since(3).ColourRow("Farbe"),
          F::Integer("ScaleCharacteristic", &TPoti::ScaleCharacteristic)
              .Clamp(0, 3)
              .Since(3)
              .ComboRow(
                  "Charakteristik ", [] { return CharacteristicItems(true); }, 120),
          F::Integer("ScaleDivisions", &TPoti::ScaleDivisions)
              .Clamp(kLow, kHigh)
              .Since(3)
              .SpinRow("Teilungen", 1, 100, 64),
          F::Integer("ScaleStart", &TPoti::ScaleStart)
              .Clamp(kLow, kHigh)
              .Since(3)
              .SpinRow("Start", 1, 100, 64),
          F::Integer("ScaleSpacing", &TPoti::ScaleSpacing)
              .Clamp(kLow, kHigh)
              .Since(3)
              .SpinRow("Abstand", 1, 100, 64),
          F::Integer("Width", &TPoti::Width).Since(3),
          F::Integer("Height", &TPoti::Height).Since(3),
          F::Boolean("CentreDetent", &TPoti::CentreDetent)
              .Since(3)
              .CheckRow("Mittelstellung einrastend"),
      },
      [](const TStagedFields& staged, const TRecordFields& f) {
        if (staged.Find("Width")) CheckStagedElementSize(staged, f);
      },
      [](TPoti& p, const TStagedFields& staged) {
        // A record without a width gives a 40 x 40 pot, not the constructor's 48 x 48.
        if (staged.Find("Width"))
          p.SetBounds(p.Left(), p.Top(), (int)staged.Int("Width"), (int)staged.Int("Height"));
        else p.SetBounds(p.Left(), p.Top(), 40, 40);
        p.ApplyPreset();
      }};
  return table;
}

const TElementFields* TPoti::ClassFields() const { return ElementFields<TPoti>(); }

// ---- properties ----

int TPoti::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(BisteDigital ? TDPoti::Row.HelpContext : TPoti::Row.HelpContext);
  TPropSheet& s = d.Sheet();
  TFieldRows<TPoti> rows(*this, Fields());
  if (!BisteDigital) rows.Add(s, "MinValue");
  rows.Add(s, "PresetValue");
  if (!BisteDigital) rows.Add(s, "StepCount");
  rows.Add(s, "ValueCharacteristic");
  s.AddCaptionProp(Translate("Knopf"));
  for (const char* name : {"KnobStyle", "MarkerColor", "CentreDetent"}) rows.Add(s, name);
  s.AddCaptionProp(Translate("Skale"));
  for (const char* name :
       {"ScaleColor", "ScaleDivisions", "ScaleSpacing", "ScaleStart", "ScaleCharacteristic"})
    rows.Add(s, name);
  AddHotkeyAndOptionRows(rows, *this, s, true);
  TDialogRowsBackup backup(*this);
  int result = d.ShowModal();
  // The second press of the double click that opened the dialog starts no drag.
  dragging_ = false;
  SkipNextPress = true;
  if (result != mrOk) return result;
  std::string bad;
  bool taken = rows.Commit(&bad, [&](TStagedFields& v, std::string& refused) {
    const TFieldValue* minV = v.Find("MinValue");
    const TFieldValue* maxV = v.Find("MaxValue");
    // `minV` is null when the range row was left out, as for a digital pot. The bound is that of
    // `SetWert`, which would ignore every value on such a range.
    if (minV && std::fabs((double)FieldFloat(*minV) - (double)FieldFloat(*maxV)) < 1e-6) {
      refused = rows.Stage("MinValue")->Typed(1);
      return false;
    }
    return true;
  });
  if (!taken) {
    backup.Restore();
    RefuseEntry(Hint(), bad);
    return mrCancel;
  }
  // Without `userEdit` the knob keeps its step, and `StepChanged` works out the value of that step
  // in the new range.
  if (userEdit) ApplyPreset();
  StepChanged();
  return result;
}

// ---- web ----

void TPoti::WriteHtmlPage(THtmlLines& lines) {
  THtmlLines extra;
  WriteHtmlExtra(extra);
  WriteHtmlMapPage(*this, lines, extra);
}

void TPoti::WriteHtmlExtra(THtmlLines& lines) {
  // Eleven triangles from the centre to the rim, 0 % to 100 % around the scale.
  static constexpr TPoint kRim[12] = {{20, 100}, {0, 70},   {0, 50},   {0, 30},
                                      {10, 0},   {40, 0},   {60, 0},   {90, 0},
                                      {100, 30}, {100, 50}, {100, 70}, {80, 100}};
  auto px = [this](TPoint pct) {
    return TPoint{Round(pct.X / 100.0 * Width()), Round(pct.Y / 100.0 * Height())};
  };
  THtmlLines areas;
  // Neighbouring triangles share a rim point, so eleven need twelve. They run clockwise from the
  // lower left; the bottom, between the last point and the first, has no area. For i = 5 the
  // triangle is the top one, with code 105 and "50%".
  for (int i = 0; i <= 10; ++i) {
    TPoint tri[3] = {px({50, 50}), px(kRim[i]), px(kRim[i + 1])};
    areas.push_back(HtmlAreaPoly(*this, 100 + i, tri, std::to_string(i * 10) + "%"));
  }
  WriteHtmlImageMap(*this, lines, areas);
}
