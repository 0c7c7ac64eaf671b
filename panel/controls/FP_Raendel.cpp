/*
 * Turns mouse drags, wheel turns, keys, hotkeys and web clicks into single steps of an endless
 * knurled wheel. Whatever the source, StepUp or StepDown queues one TWheelEvent and moves Phase,
 * and Paint draws the knurl lines shifted by that offset, so the wheel seems to roll. The code
 * here only adds to the queue; its reader takes the events out. A drag runs from MouseDown over
 * MouseMove to MouseUp, which share Dragging, Captured and the last mouse position.
 */
#include "panel/controls/FP_Raendel.h"

#include "panel/framework/ElementDialog.h"

#include "services/FieldBinding.h"

#include "panel/controls/InputDialogRows.h"
#include "panel/framework/WebPublish.h"

#include <utility>

#include "core/GrundBT.h"
#include "services/Props.h"
#include "services/Translate.h"

namespace {
constexpr uint16_t kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36;
}

TFPRaendel::TFPRaendel() : TFP_Element(Row) {
  SetBevelOuter(bvLowered);
  SetBevelInner(bvNone);
  SetBevelWidth(1);
  SetBorderWidth(1);
  FrameFollowsPanel = false;
  BackgroundFollowsPanel = false;
  SetHintergrundFarbe(RGB(128, 128, 128));
  SetColor(0);
  TabStop = true;
  SetCursor(crHandPoint);
  // An Action is the index into this list: 0 does nothing, 1 steps up, 2 steps down.
  MakeHotkeys(10, {" ---", "= INC", "= DEC"}, [this](THotkey* k) {
    if (k->Action == 1) StepUp();
    if (k->Action == 2) StepDown();
  });
  SetBounds(Left(), Top(), 16, 32);
}

void TFPRaendel::PhaseUp() {
  if (++Phase >= LineSpacing) Phase = 0;
  Invalidate();
}

// Runs down to 1 and then back to LineSpacing: with a spacing of 4 the offsets go 3, 2, 1, 4,
// while PhaseUp goes 2, 3, 0, 1.
void TFPRaendel::PhaseDown() {
  if (--Phase < 1) Phase = LineSpacing;
  Invalidate();
}

// Up means smaller y on a vertical wheel, so its lines move by PhaseDown; on a horizontal one it
// means to the right, towards larger x, hence PhaseUp.
void TFPRaendel::StepUp() {
  WheelEvents.push_back(TWheelEvent{true});
  Horizontal ? PhaseUp() : PhaseDown();
}

void TFPRaendel::StepDown() {
  WheelEvents.push_back(TWheelEvent{false});
  Horizontal ? PhaseDown() : PhaseUp();
}

void TFPRaendel::HandleWebAction(int code) {
  // 4 and 5 are the codes WriteHtmlExtra puts into the image map.
  if (code == 4) StepUp();
  else if (code == 5) StepDown();
  else TFP_Element::HandleWebAction(code);
}

void TFPRaendel::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button != mbLeft) return;
  Desktop().ShowPointer(false);
  // Set before the skip below, so that MouseUp shows the pointer again even after a press that
  // starts no drag.
  Captured = true;
  if (SkipNextMouseDown) {
    SkipNextMouseDown = false;
    return;
  }
  if (Enabled() && Visible()) SetFocus();
  Dragging = true;
  LastMouseX = x;
  LastMouseY = y;
  pressPoint_ = Desktop().PointerPosition();
}

void TFPRaendel::MouseMove(TShiftState shift, int x, int y) {
  if (!Dragging) return;
  // One step per move, however far the pointer went.
  if (Horizontal) {
    if (x < LastMouseX) StepDown();
    else if (x > LastMouseX) StepUp();
  } else {
    if (y < LastMouseY) StepUp();
    else if (y > LastMouseY) StepDown();
  }
  LastMouseX = x;
  LastMouseY = y;
}

void TFPRaendel::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  // Without Captured no left press was taken here, so there is no hidden pointer to bring back.
  if (button != mbLeft || !Captured) return;
  if (Enabled() && Visible()) SetFocus();
  bool dragged = Dragging;
  Dragging = Captured = false;
  // The pointer comes back where the drag began.
  if (dragged) Desktop().MovePointer(pressPoint_);
  Desktop().ShowPointer(true);
}

void TFPRaendel::MouseWheel(TShiftState shift, int delta, int x, int y) {
  if (delta > 0) StepUp();
  if (delta < 0) StepDown();
}

void TFPRaendel::KeyDown(uint16_t& key, TShiftState shift) {
  if (key == kPageUp || key == kHome) StepUp();
  if (key == kPageDown || key == kEnd) StepDown();
}

void TFPRaendel::Paint(TCanvas& canvas) {
  TFP_Element::Paint(canvas);
  int f = FrameWidth(), w = Width(), h = Height();
  LineSpacing = 4;
  if (!GetBisteTransparent()) {
    // Lit in the middle.
    TColor light = ScaleColor(HintergrundFarbe, 1.8);
    if (Horizontal) {
      canvas.GradientFill(TRect{f, f, w / 2, h - f}, HintergrundFarbe, light, true);
      canvas.GradientFill(TRect{w / 2, f, w - f, h - f}, light, HintergrundFarbe, true);
    } else {
      canvas.GradientFill(TRect{f, f, w - f, h / 2}, HintergrundFarbe, light, false);
      canvas.GradientFill(TRect{f, h / 2, w - f, h - f}, light, HintergrundFarbe, false);
    }
  }
  canvas.Pen = TPen{KnurlColor, 1};
  int extent = Horizontal ? w - 2 * f : h - 2 * f;
  // With an extent of 30 and Phase 1 the lines lie at 1, 5 and so on up to 29; with Phase 3 the
  // last i gives 31, and the break keeps that line off the frame.
  for (int i = 0; i <= extent / LineSpacing; ++i) {
    int p = i * LineSpacing + Phase;
    if (p >= extent) break;
    if (Horizontal) canvas.Line(f + p, f, f + p, h - f);
    else canvas.Line(f, f + p, w - f, f + p);
  }
  if (Focused()) PaintFocusMark(canvas);
}

int TFPRaendel::EditProperties() {
  // The next left press then only takes the capture; it sets no focus and starts no drag.
  SkipNextMouseDown = true;
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(HelpContext());
  TPropSheet& s = d.Sheet();
  TFieldRows<TFPRaendel> rows(*this, Fields());
  rows.Add(s, "KnurlColor");
  if (OffersBackgroundRow())
    rows.Add(s, TFP_Element::Fields(), "Background").SetCaption(Translate("Rad"));
  rows.Add(s, "Horizontal");
  AddHotkeyAndOptionRows(rows, *this, s);
  int result = d.ShowModal();
  if (result != mrOk) return result;
  rows.Commit();
  Invalidate();
  return result;
}

const TFieldTable<TFPRaendel>& TFPRaendel::Fields() {
  using F = TFieldOf<TFPRaendel>;
  static const TFieldTable<TFPRaendel> table{
      {
          // The height comes first.
          F::RawInt16("Height", &TFPRaendel::Height),
          F::RawInt16("Width", &TFPRaendel::Width),
          F::Integer("KnurlColor", &TFPRaendel::KnurlColor).ColourRow("R\xE4ndelung"),
          // The dialog turns the wheel: width and height change places.
          F::Boolean("Horizontal", &TFPRaendel::Horizontal)
              .CheckRow("Waagerecht")
              .RowSets<bool>([](TFPRaendel& r, bool v) {
                // An unchanged value must not swap the sides; a real change turns a wheel of 16 x
                // 32 into one of 32 x 16.
                if (v == r.Horizontal) return;
                r.Horizontal = v;
                r.SetBounds(r.Left(), r.Top(), r.Height(), r.Width());
              }),
      },
      CheckStagedElementSize,
      [](TFPRaendel& r, const TStagedFields& staged) {
        r.SetBounds(r.Left(), r.Top(), (int)staged.Int("Width"), (int)staged.Int("Height"));
        r.Invalidate();
      }};
  return table;
}

const TElementFields* TFPRaendel::ClassFields() const { return ElementFields<TFPRaendel>(); }

// ---- web ----

void TFPRaendel::WriteHtmlPage(THtmlLines& lines) {
  THtmlLines extra;
  WriteHtmlExtra(extra);
  WriteHtmlMapPage(*this, lines, extra);
}

void TFPRaendel::WriteHtmlExtra(THtmlLines& lines) {
  int w = Width(), h = Height();
  // The half towards which StepUp moves the lines gets code 4: on a vertical wheel of 16 x 32 that
  // is y from 0 to 16, and the lower half is DOWN.
  TRect up = Horizontal ? TRect{w / 2, 0, w, h} : TRect{0, 0, w, h / 2};
  TRect down = Horizontal ? TRect{0, 0, w / 2, h} : TRect{0, h / 2, w, h};
  WriteHtmlImageMap(*this, lines,
                    {HtmlAreaRect(*this, 4, up, "UP"), HtmlAreaRect(*this, 5, down, "DOWN")});
}
