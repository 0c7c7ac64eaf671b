/*
 * Keeps the knob's place on the track as the only record of the value: GetWert computes the value
 * from the position, and SetWert turns a value into a position. Mouse, wheel, keys, hotkeys, web
 * actions and stored settings end in SetStellung, which clamps to the track. Because the value
 * depends on size, direction and range, code that changes one of these and wants to keep the value
 * reads it before the change and sets it again after UpdateGeometry has renewed the track ends.
 */
#include "panel/controls/FP_Slider.h"
#include "panel/framework/ElementDialog.h"
#include "panel/framework/ElementClasses.h"

#include "services/FieldBinding.h"

#include "panel/framework/WebPublish.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/Geometry.h"
#include "core/GrundBT.h"
#include "panel/controls/EntryCheck.h"
#include "panel/controls/InputDialogRows.h"
#include "panel/framework/Design.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/Translate.h"

namespace {

constexpr uint16_t kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36;
constexpr TColor kKnobEnd = RGB(128, 128, 128);

// Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
int Round(Extended x) { return (int)RoundHalfEven(x); }

}  // namespace

// SetBounds comes before the preset because the track ends are both 0 until it has run. The last
// call leaves a new slider at the low end, whatever the preset is.
TSlider::TSlider(const TElementClass& row) : TFP_Element(row) {
  SetBevelOuter(bvNone);
  SetBevelWidth(1);
  SetBorderWidth(2);
  BackgroundFollowsPanel = true;
  TabStop = true;
  SetCursor(crHandPoint);
  MakeHotkeys(10, {" ---", "= MIN", "= MAX", "= CTR", "= RST", "= INC", "= DEC"},
              [this](THotkey* k) { HotkeyPressed(k); });
  SetBounds(Left(), Top(), 32, 160);
  ApplyPreset();
  SetStellung(minPos_);
}

// The value is read under the old range and set under the new one, so 600 of 0..1000 ends at 255.
// Switching the flag off leaves range and whole values as they are.
void TSlider::SetBisteDigital(bool v) {
  BisteDigital = v;
  if (!v) return;
  Extended keep = GetWert();
  MaxWert = 255;
  MinWert = 0;
  GanzWert = true;
  SetWert(keep);
}

// ---- geometry ----

void TSlider::UpdateGeometry() {
  // Positions count from the low end, which is the bottom when upright and the left when lying. An
  // upright slider 160 high with a frame of 2 gets 11 to 149, a travel of 138 pixels. The groove
  // is 3 pixels thick and reaches a little past both ends of the travel.
  int fw = FrameWidth(), l = TrackLength(), t = Across();
  minPos_ = fw + 9;
  maxPos_ = l - fw - 9;
  int a0 = t / 2 - 2, a1 = t / 2 + 1, b0 = fw + 3, b1 = l - fw - 4;
  groove_ = Senkrecht ? TRect{a0, b0, a1, b1} : TRect{b0, a0, b1, a1};
}

// Sets only the coordinate across the track; the one along it belongs to SetStellung. A knob 26
// wide in a slider 32 wide starts at 3.
void TSlider::PlaceKnobAcross() {
  if (Senkrecht) knobLeft_ = Round((Width() - knobW_) / 2.0L);
  else knobTop_ = Round((Height() - knobH_) / 2.0L);
}

// A plain move, or a call arriving while inGeometry_ is set, goes straight to the base class, so
// the knob is not recomputed from half-changed sizes.
void TSlider::SetBounds(int left, int top, int width, int height) {
  bool resized = width != Width() || height != Height();
  if (!resized || inGeometry_) {
    TFP_Element::SetBounds(left, top, width, height);
    return;
  }
  // A resize keeps the value and centres the knob across the track.
  Extended keep = maxPos_ > minPos_ ? GetWert() : PositionToValue(minPos_);
  bool first = maxPos_ <= minPos_;
  inGeometry_ = true;
  TFP_Element::SetBounds(left, top, width, height);
  inGeometry_ = false;
  UpdateGeometry();
  PlaceKnobAcross();
  if (first) SetStellung(minPos_);
  else SetWert(keep);
  Invalidate();
}

void TSlider::SetStellung(int position) {
  // The lower limit is applied last, so a slider too short for a track (maxPos_ below minPos_)
  // still gets a defined position, minPos_.
  int p = std::max(std::min(position, maxPos_), minPos_);
  if (Senkrecht) knobTop_ = Height() - p - knobH_ / 2;
  else knobLeft_ = p - knobW_ / 2;
  Invalidate();
}

// The exact inverse of SetStellung, using the same halved knob size: at height 160, position 80
// puts the knob's top at 75, and 160 - 75 - 5 gives 80 again.
int TSlider::GetStellung() const {
  return Senkrecht ? Height() - knobTop_ - knobH_ / 2 : knobLeft_ + knobW_ / 2;
}

// The result may lie outside the track; SetStellung does the final clamping. With 0..255 on
// positions 11 to 149, the value 100 gives 54.1 + 11, so 65. A range whose MinWert exceeds its
// MaxWert works too, because the difference and `d` then change sign together.
int TSlider::ValueToPosition(Extended x) const {
  if (GanzWert) x = RoundHalfEven(x);
  Extended d = (Extended)MaxWert - MinWert;
  int s = maxPos_ - minPos_;
  // An empty range has one value: the low end.
  if (d == 0) return minPos_;
  Extended t;
  // Both logarithmic curves run from 0 to 1 over the range. The rising one reaches the middle of
  // the track at about 24 % of the range, the falling one at about 76 %.
  switch (ValueCharacteristic) {
    case 1: t = std::log10(1 + 9 * (x - MinWert) / d); break;
    case 2: t = 1 - std::log10(1 + 9 * (MaxWert - x) / d); break;
    default: t = (x - MinWert) / d; break;
  }
  // Values outside the range (and the logarithm's undefined side) go to the nearer end.
  if (std::isnan(t)) t = (x - MinWert) / d < 0.5L ? 0 : 1;
  // Keeps infinite or very distant values small enough for the conversion to int while still
  // leaving them beyond the ends.
  t = std::clamp(t, (Extended)-1, (Extended)2);
  return Round(t * s + minPos_);
}

// Inverts ValueToPosition without clamping, so a pointer beyond the track gives a value beyond the
// range. The pixels limit the resolution: with 0..1000 on 138 pixels, 501 is placed at the same
// position as 500 and reads back as 500.
Extended TSlider::PositionToValue(int p) const {
  int s = maxPos_ - minPos_;
  Extended d = (Extended)MaxWert - MinWert;
  Extended t = s != 0 ? (Extended)(p - minPos_) / s : 0;
  Extended v;
  switch (ValueCharacteristic) {
    case 1: v = MinWert + d * (std::pow(10.0L, t) - 1) / 9; break;
    case 2: v = MaxWert - d * (std::pow(10.0L, 1 - t) - 1) / 9; break;
    default: v = MinWert + t * d; break;
  }
  if (GanzWert) v = RoundHalfEven(v);
  return v;
}

// The knob stays where it is, so the value read from it changes: in the middle of 0..255 it reads
// 128, and after a new maximum of 100 it reads 50. SetMinWert behaves likewise.
void TSlider::SetMaxWert(int16_t v) {
  MaxWert = v;
  Invalidate();
}

void TSlider::SetMinWert(int16_t v) {
  MinWert = v;
  Invalidate();
}

void TSlider::SetSkalenFarbe(TColor c) {
  SkalenFarbe = c;
  Invalidate();
}

void TSlider::SetSenkrecht(bool v) {
  // Needed because the code below swaps width and height; repeating the same direction would turn
  // the box back.
  if (v == Senkrecht) return;
  Extended keep = GetWert();
  inGeometry_ = true;
  // Width and height change places in the base class directly, while Senkrecht still has its old
  // value.
  TFP_Element::SetBounds(Left(), Top(), Height(), Width());
  inGeometry_ = false;
  if (v) {
    knobW_ = 26;
    knobH_ = 10;
  } else {
    knobW_ = 10;
    knobH_ = 26;
  }
  // Has to change after GetWert above and before UpdateGeometry below, since both take the
  // direction of the track from it.
  Senkrecht = v;
  UpdateGeometry();
  PlaceKnobAcross();
  SetWert(keep);
  Invalidate();
}

// ---- steps ----

void TSlider::StepBy(int direction) {
  // With more values than pixels, adding 1 to the value could round back to the same pixel and the
  // knob would stick, so the step is then one pixel. On 138 pixels, 0..100 moves by whole values
  // and 0..255 by pixels, nearly 2 units each.
  int d = (int)MaxWert - MinWert;
  if (GanzWert && std::abs(maxPos_ - minPos_) > std::abs(d)) SetWert(GetWert() + direction);
  else SetStellung(GetStellung() + direction);
}

// "= MIN", "= MAX" and "= CTR" aim at places on the track, not at values: with a rising
// logarithmic curve over 0..255 the centre reads 61, not 128.
void TSlider::HotkeyPressed(THotkey* hotkey) {
  switch (hotkey->Action) {
    case 1: SetStellung(minPos_); break;
    case 2: SetStellung(maxPos_); break;
    case 3: SetStellung(minPos_ + (maxPos_ - minPos_) / 2); break;
    case 4: SetWert(PresetValue); break;
    case 5: StepBy(1); break;
    case 6: StepBy(-1); break;
    default: break;
  }
}

void TSlider::HandleWebAction(int code) {
  // Only the codes of the map's bands move the knob; 1 is every element's snapshot refresh.
  if (code < 100 || code > 120) return TFP_Element::HandleWebAction(code);
  // Code 100 + i stands for i twentieths of the travel, matching the areas WriteHtmlExtra writes:
  // on 11 to 149, code 110 gives 69 + 11 = 80.
  SetStellung(Round((Extended)(maxPos_ - minPos_) / 20 * (code - 100) + minPos_));
}

// ---- user operation ----

void TSlider::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // Only the knob is dragged.
  if (!KnobRect().Contains(TPoint{x, y})) return;
  if (button == mbLeft) Dragging = true;
  if (Enabled() && Visible()) SetFocus();
  // A hold left over from an earlier drag would otherwise swallow the first moves of this one.
  DetentHold = 0;
}

void TSlider::MouseMove(TShiftState shift, int x, int y) {
  // After the knob has caught at the centre, the next ten mouse moves are dropped, which makes it
  // rest there.
  if (DetentHold > 0) {
    --DetentHold;
    return;
  }
  if (!Dragging) return;
  int old = GetStellung();
  // Turns the pointer into a position from the low end; upright sliders count from the bottom
  // while `y` counts from the top.
  int c = Senkrecht ? Height() - y : x;
  int m = minPos_ + (maxPos_ - minPos_) / 2;
  // Catches the knob when a move reaches or crosses the centre from either side. With the centre
  // at 80, going from 75 to 85 stops at 80. Starting exactly at the centre fulfils neither test,
  // so the knob can leave again.
  if (CentreDetent && ((c >= m && old < m) || (c <= m && old > m))) {
    DetentHold = 10;
    c = m;
  }
  // Through the value, so that whole values snap the knob to their positions.
  SetStellung(ValueToPosition(PositionToValue(c)));
}

void TSlider::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  // A drag ends wherever the left button is released; without a drag, only a release over the knob
  // takes the focus.
  if (!Dragging && !KnobRect().Contains(TPoint{x, y})) return;
  if (Enabled() && Visible()) SetFocus();
  if (button == mbLeft) Dragging = false;
}

void TSlider::MouseWheel(TShiftState shift, int delta, int x, int y) {
  // One step for each wheel event, however large `delta` is.
  if (delta > 0) StepBy(1);
  if (delta < 0) StepBy(-1);
}

void TSlider::KeyDown(uint16_t& key, TShiftState shift) {
  switch (key) {
    case kPageUp: StepBy(1); break;
    case kPageDown: StepBy(-1); break;
    case kEnd: SetStellung(maxPos_); break;
    case kHome: SetStellung(minPos_); break;
    default: break;
  }
}

// ---- painting ----

std::vector<TSlider::TTick> TSlider::ScaleTicks() const {
  std::vector<TTick> ticks;
  int n = ScaleDivisions;
  // No scale for characteristic 0 or a negative count. Otherwise `n` divisions give n + 1 ticks,
  // and the tests for n > 0 below avoid a division by zero.
  if (ScaleCharacteristic == 0 || n < 0) return ticks;
  int fw = FrameWidth();
  Extended a, b;
  if (Senkrecht) {
    // `a` is the low end and `b` the high end in drawing coordinates, the same travel the knob's
    // centre has. Upright, `a` is therefore the larger number.
    a = Height() - fw - 9;
    b = fw + 9;
  } else {
    a = fw + 9;
    b = Width() - fw - 9;
  }
  int counter = 0;
  for (int j = 0; j <= n; ++j) {
    // The ticks for equal value steps on a logarithmic track: they crowd at the high end for scale
    // 2 and at the low end for scale 3, as value curves 1 and 2 place them.
    Extended g = n > 0 ? std::log10(1 + 9.0L * j / n) : 0;
    Extended lin = n > 0 ? (Extended)j / n : 0;
    int at;
    switch (ScaleCharacteristic) {
      // The loop's direction decides which ticks become long: an upright linear scale is counted
      // from the bottom, a lying one from the right.
      case 1: at = Senkrecht ? Round(a + lin * (b - a)) : Round(b + lin * (a - b)); break;
      case 2: at = Round(a + g * (b - a)); break;
      default: at = Round(b - g * (b - a)); break;
    }
    ++counter;
    bool isLong = false;
    // The tick numbered ScaleStart (from 1) is long, then each ScaleSpacing-th after it: start 3
    // and spacing 5 give 3, 8, 13. A start below 1 gives no long ticks.
    if (ScaleStart >= 1 && (j + 1 == ScaleStart || (j + 1 > ScaleStart && counter >= ScaleSpacing)))
      isLong = true;
    if (isLong) counter = 0;
    ticks.push_back({at, isLong});
  }
  return ticks;
}

// Painted from back to front: scale, groove, knob.
void TSlider::Paint(TCanvas& canvas) {
  TFP_Element::Paint(canvas);
  int fw = FrameWidth();
  int f = Across() - fw - 1;
  canvas.Pen = TPen{SkalenFarbe, 1};
  for (const TTick& t : ScaleTicks()) {
    // Short ticks lose a sixth at both sides. At 32 across with a frame of 2, `f` is 29, so long
    // ticks run from 3 to 29 and short ones from 7 to 25.
    int from = t.Long ? fw + 1 : fw + f / 6 + 1, to = t.Long ? f : f - f / 6;
    if (Senkrecht) canvas.Line(from, t.At, to, t.At);
    else canvas.Line(t.At, from, t.At, to);
  }
  const TRect& g = groove_;
  canvas.Pen = TPen{clBlack, 1};
  canvas.Brush = TBrush{Focused() ? RGB(128, 128, 128) : RGB(192, 192, 192), TBrushStyle::bsSolid};
  canvas.FillRect(g);
  // Black at the left and top with white at the right and bottom makes the groove look sunken.
  canvas.Line(g.Left, g.Bottom - 1, g.Left, g.Top);
  canvas.Line(g.Left, g.Top, g.Right, g.Top);
  canvas.Pen = TPen{clWhite, 1};
  canvas.Line(g.Right - 1, g.Top, g.Right - 1, g.Bottom);
  canvas.Line(g.Left, g.Bottom - 1, g.Right, g.Bottom - 1);
  // The knob: a raised panel, its gradient across its short side.
  TRect k = KnobRect();
  GradientRect(canvas, k, clWhite, RunState().GradientEnabled, !Senkrecht, kKnobEnd);
  TRect bevel = k;
  Frame3D(canvas, bevel, clWhite, kKnobEnd, 2);
  if (Focused()) PaintFocusMark(canvas);
}

// ---- settings and record ----

void TSlider::SaveSettings(TIniFile& ini, const std::string& prefix) {
  // Stores the value and not the position, so it keeps its meaning when the slider is given
  // another size.
  ini.WriteFloat(SettingsSection(prefix), "Value", (double)GetWert());
}

bool TSlider::LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) {
  std::string section = SettingsSection(prefix);
  if (checkOnly) return ini.ValueExists(section, "Value");
  // SetStellung clamps a stored value outside the current range to its end.
  SetWert(ini.ReadFloat(section, "Value", PresetValue));
  return true;
}

const TFieldTable<TSlider>& TSlider::Fields() {
  using F = TFieldOf<TSlider>;
  // The limits of int16_t, the type of the number fields they guard.
  constexpr int64_t kLow = -32768, kHigh = 32767;
  static const TFieldTable<TSlider> table{
      {
          F::RawColour("SkalenFarbe", &TSlider::SkalenFarbe, &TSlider::SetSkalenFarbe)
              .ColourRow("Farbe"),
          F::RawColour("HintergrundFarbe", &TSlider::HintergrundFarbe,
                       &TSlider::SetHintergrundFarbe),
          F::RawBool("GanzWert", &TSlider::GanzWert).CheckRow("Ganze Werte"),
          F::RawInt16("MaxWert", &TSlider::MaxWert, &TSlider::SetMaxWert).RowCheck(kLow, kHigh),
          F::RawInt16("MinWert", &TSlider::MinWert, &TSlider::SetMinWert)
              .RowCheck(kLow, kHigh)
              .RangeRow("Bereich", "MaxWert"),
          F::RawBool("Senkrecht", &TSlider::Senkrecht, &TSlider::SetSenkrecht)
              .CheckRow("Senkrecht"),
          F::RawInt16("Height", &TSlider::Height),
          F::RawInt16("Width", &TSlider::Width),
          F::Integer("PresetValue", &TSlider::PresetValue)
              .Clamp(kLow, kHigh)
              .IntRow("Vorgabe", 64)
              .RowCheck(kLow, kHigh),
          F::Integer("ValueCharacteristic", &TSlider::ValueCharacteristic)
              .Clamp(0, 2)
              .Since(3)
              .ComboRow(
                  "Charakteristik", [] { return CharacteristicItems(false); }, 120),
          F::Integer("ScaleCharacteristic", &TSlider::ScaleCharacteristic)
              .Clamp(0, 3)
              .Since(3)
              .ComboRow(
                  "Charakteristik ", [] { return CharacteristicItems(true); }, 120),
          F::Integer("ScaleDivisions", &TSlider::ScaleDivisions)
              .Clamp(kLow, kHigh)
              .Since(3)
              .SpinRow("Teilungen", 1, 100, 64),
          F::Integer("ScaleStart", &TSlider::ScaleStart)
              .Clamp(kLow, kHigh)
              .Since(3)
              .SpinRow("Start", 1, 100, 64),
          F::Integer("ScaleSpacing", &TSlider::ScaleSpacing)
              .Clamp(kLow, kHigh)
              .Since(3)
              .SpinRow("Abstand", 1, 100, 64),
          F::Boolean("CentreDetent", &TSlider::CentreDetent)
              .Since(3)
              .CheckRow("Mittelstellung einrastend"),
      },
      CheckStagedElementSize,
      [](TSlider& s, const TStagedFields& staged) {
        // SetSenkrecht swaps width and height when the direction changes, so the staged size is
        // set explicitly afterwards.
        s.SetBounds(s.Left(), s.Top(), (int)staged.Int("Width"), (int)staged.Int("Height"));
        // SetBounds skips the geometry when the size is unchanged, so it is renewed here before
        // the preset is turned into a position.
        s.UpdateGeometry();
        s.PlaceKnobAcross();
        s.ApplyPreset();
      }};
  return table;
}

const TElementFields* TSlider::ClassFields() const { return ElementFields<TSlider>(); }

// ---- properties ----

int TSlider::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(BisteDigital ? TDSlider::Row.HelpContext : TSlider::Row.HelpContext);
  TPropSheet& s = d.Sheet();
  TFieldRows<TSlider> rows(*this, Fields());
  // A digital slider has a fixed range and gets no range row.
  if (!BisteDigital) rows.Add(s, "MinWert");
  for (const char* name : {"GanzWert", "PresetValue", "ValueCharacteristic", "Senkrecht"})
    rows.Add(s, name);
  s.AddCaptionProp(Translate("Knopf"));
  rows.Add(s, "CentreDetent");
  s.AddCaptionProp(Translate("Skale"));
  for (const char* name :
       {"SkalenFarbe", "ScaleDivisions", "ScaleSpacing", "ScaleStart", "ScaleCharacteristic"})
    rows.Add(s, name);
  AddHotkeyAndOptionRows(rows, *this, s, true);
  // Created before the dialog opens, so a refused entry can be undone with the state from before
  // the editing.
  TDialogRowsBackup backup(*this);
  int result = d.ShowModal();
  if (result != mrOk) return result;
  // Every number is checked before anything is taken over; the range must not be empty and the
  // preset is held inside it.
  std::string bad;
  bool taken = rows.Commit(&bad, [&](TStagedFields& v, std::string& refused) {
    // The current limits serve as defaults, because a digital slider has no range row to supply
    // them.
    int64_t minV = v.Int("MinWert", MinWert), maxV = v.Int("MaxWert", MaxWert);
    if (minV == maxV) {
      TFieldProp* range = rows.Stage("MinWert");
      refused = range ? range->Typed(1) : std::to_string(maxV);
      return false;
    }
    // std::clamp needs its lower bound first, but a range may run downwards: with 100..0 a preset
    // of 150 becomes 100.
    v.Set("PresetValue",
          std::clamp(v.Int("PresetValue"), std::min(minV, maxV), std::max(minV, maxV)));
    return true;
  });
  if (!taken) {
    backup.Restore();
    PanelMessageBox(Hint(),
                    "'" + bad + "' " + Translate("ist kein g\xFCltiger Wert") +
                        " (-32768 .. 32767, " + Translate("Bereich") + " > 0)",
                    TPromptIcon::Warning, TPromptButtons::Ok);
    return mrCancel;
  }
  if (userEdit) ApplyPreset();
  // The track ends depend on FrameWidth(), so they are computed again after the dialog.
  UpdateGeometry();
  Invalidate();
  return result;
}

// ---- web ----

void TSlider::WriteHtmlPage(THtmlLines& lines) {
  THtmlLines extra;
  WriteHtmlExtra(extra);
  WriteHtmlMapPage(*this, lines, extra);
}

void TSlider::WriteHtmlExtra(THtmlLines& lines) {
  // 21 bands over the track, 0 % at the low end.
  THtmlLines areas;
  int s = maxPos_ - minPos_;
  for (int i = 0; i <= 20; ++i) {
    // Upright bands are laid upwards from maxPos_, which, measured from the top, is the low end
    // because both ends keep the same margin. With 11 to 149, band 0 covers y 142 to 149 and band
    // 10 covers 77 to 83, around the centre. Neighbours share a rounded edge, so no gap arises.
    TRect r = Senkrecht ? TRect{0, maxPos_ - Round((i + 1) * (Extended)s / 21), Width(),
                                maxPos_ - Round(i * (Extended)s / 21)}
                        : TRect{minPos_ + Round(i * (Extended)s / 21), 0,
                                minPos_ + Round((i + 1) * (Extended)s / 21), Height()};
    // The label counts in steps of 5 %, the twentieths HandleWebAction uses; 21 bands are needed
    // to include both 0 and 100 %.
    areas.push_back(HtmlAreaRect(*this, 100 + i, r, std::to_string(Round(i / 20.0L * 100)) + "%"));
  }
  WriteHtmlImageMap(*this, lines, areas);
}
