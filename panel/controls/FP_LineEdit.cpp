/*
 * Keeps a text and a caret, paints both and puts an accept button at the right. KeyDown first
 * offers a key to the class through `OtherKeyDown`, then moves the caret or deletes; the character
 * itself arrives afterwards in KeyPress. Edits run through TextChanged, which gives the background
 * its pending colour. RETURN, the button and the loss of focus all lead to the class's
 * `AcceptInput`, which is expected to call ShowAccepted to end that state.
 */
#include "panel/controls/FP_LineEdit.h"

#include "panel/framework/WebPublish.h"

#include <algorithm>

#include "services/Translate.h"

namespace {
constexpr uint16_t kTab = 9, kReturn = 13, kShift = 16, kControl = 17, kMenu = 18, kEnd = 35,
                   kHome = 36, kLeft = 37, kRight = 39, kDelete = 46;
// EditRect's 21 is this width plus two frames of 2: at width 96 the edit ends at 2 + 75 = 77,
// where the button starts (96 - 2 - 17).
constexpr int kButtonWidth = 17;
}  // namespace

TLineEditElement::TLineEditElement(const TElementClass& row) : TFP_Element(row) {
  TabStop = true;
  SetCursor(crDefault);
}

void TLineEditElement::SetEditText(const std::string& text) {
  // Set before the comparison, so the same text still sends the caret to the end, without becoming
  // pending.
  caret_ = (int)text.size();
  if (text == text_) return;
  text_ = text;
  TextChanged();
}

// With the default text colour 0xFFFF00 the XOR gives 0x0000FF, so cyan letters stand on red.
void TLineEditElement::TextChanged() {
  // A pending entry shows the inverse of the text colour.
  editColor_ = TextColor ^ 0xFFFFFF;
  Invalidate();
}

// The letters take over a changed TextColor here, not when the field is assigned.
void TLineEditElement::ShowAccepted() {
  editColor_ = HintergrundFarbe;
  editFontColor_ = TextColor;
  Invalidate();
}

void TLineEditElement::SetHintergrundFarbe(TColor c) {
  // Painting passes the colour again: only a change reaches the edit.
  if (c == HintergrundFarbe) return;
  TFP_Element::SetHintergrundFarbe(c);
  editColor_ = c;
  Invalidate();
}

TRect TLineEditElement::EditRect() const {
  int f = FrameWidth();
  return TRect{f, f, f + std::max(0, Width() - 21), f + std::max(0, Height() - 6)};
}

TRect TLineEditElement::ButtonRect() const {
  int f = FrameWidth();
  return TRect{std::max(f, Width() - f - kButtonWidth), f, Width() - f, Height() - f};
}

void TLineEditElement::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button != mbLeft) return;
  if (ButtonRect().Contains(TPoint{x, y})) {
    AcceptInput();
    return;
  }
  if (Enabled() && Visible()) SetFocus();
}

void TLineEditElement::KeyDown(uint16_t& key, TShiftState shift) {
  if (key == kReturn) {
    AcceptInput();
    key = 0;
    return;
  }
  // Focus moves and bare modifiers are no typing.
  if (key == kTab || key == kShift || key == kControl || key == kMenu) return;
  // The class may replace the text here, as the numeric input does when it starts a new number, so
  // the length is read after this call.
  OtherKeyDown(key);
  int n = (int)text_.size();
  switch (key) {
    case kLeft: caret_ = std::max(0, caret_ - 1); break;
    case kRight: caret_ = std::min(n, caret_ + 1); break;
    case kHome: caret_ = 0; break;
    case kEnd: caret_ = n; break;
    case kDelete:
      if (caret_ < n) {
        text_.erase((size_t)caret_, 1);
        TextChanged();
      }
      break;
    default: return;
  }
  Invalidate();
}

void TLineEditElement::KeyPress(char& key) {
  caret_ = std::clamp(caret_, 0, (int)text_.size());
  if (key == '\b') {
    if (caret_ > 0) {
      text_.erase((size_t)caret_ - 1, 1);
      --caret_;
      TextChanged();
    }
    return;
  }
  // Without the cast, characters from 128 up could be negative where char is signed and would be
  // dropped as control codes.
  if ((unsigned char)key < 32) return;
  text_.insert((size_t)caret_, 1, key);
  ++caret_;
  TextChanged();
}

void TLineEditElement::FocusChanged(bool focused) {
  TFP_Element::FocusChanged(focused);
  // Leaving accepts even if nothing was typed, so `OnSetWert` can fire with an unchanged value.
  if (focused) caret_ = (int)text_.size();  // nothing selected
  else AcceptInput();
}

void TLineEditElement::Paint(TCanvas& canvas) {
  TFP_Element::Paint(canvas);
  TRect e = EditRect(), b = ButtonRect();
  e.Right = std::min(e.Right, b.Left);
  canvas.Brush = TBrush{editColor_, TBrushStyle::bsSolid};
  // Filled down to the frame and across to the button, since EditRect can end earlier: at height
  // 21 and frame 1 it stops at 16, the fill at 20.
  canvas.FillRect(TRect{e.Left, e.Top, b.Left, Height() - FrameWidth()});
  canvas.Font.Name = "Arial";
  canvas.Font.Style = 0;
  canvas.Font.Height = std::max(1, e.Height() - 4);
  canvas.Font.Color = editFontColor_;
  canvas.Brush.Style = TBrushStyle::bsClear;
  // An empty text is measured as "0", which gives the caret its height and vertical place.
  TSize ext = canvas.TextExtent(text_.empty() ? std::string("0") : text_);
  int ty = e.Top + (Height() - 2 * FrameWidth() - ext.cy) / 2;
  canvas.TextOut(e.Left + 1, ty, text_);
  if (Focused()) {
    int cx = e.Left + 1 + canvas.TextExtent(text_.substr(0, (size_t)caret_)).cx;
    canvas.Pen = TPen{editFontColor_, 1};
    canvas.Line(cx, ty, cx, ty + ext.cy);
  }
  // The accept button: a raised face with a return arrow.
  canvas.Pen = TPen{clBtnShadow, 1};
  canvas.Brush = TBrush{RGB(212, 208, 200), TBrushStyle::bsSolid};
  canvas.Rectangle(b);
  int mx = b.Left + b.Width() / 2, my = b.Top + b.Height() / 2;
  canvas.Pen = TPen{clBlack, 1};
  canvas.Line(mx + 4, my - 4, mx + 4, my + 1);
  canvas.Line(mx + 4, my + 1, mx - 4, my + 1);
  TPoint head[3] = {{mx - 5, my + 1}, {mx - 2, my - 2}, {mx - 2, my + 4}};
  canvas.Brush = TBrush{clBlack, TBrushStyle::bsSolid};
  canvas.Polygon(head, 3);
}

// A bevel of 1 is written to such a file as 2 and read back as 1. After writing, the width is
// lowered again so that saving leaves the element unchanged.
void TLineEditElement::BaseRecord(TRecordFields& f) {
  bool older = f.Version() >= 40 && f.Version() < 43;
  if (older && f.Writing()) SetBevelWidth(BevelWidth() + 1);
  TFP_Element::RecordFields(f);
  if (older && (f.Writing() || f.Reading())) SetBevelWidth(BevelWidth() - 1);
}

// ---- web ----

void TLineEditElement::WriteHtmlPage(THtmlLines& lines) {
  WriteHtmlTitleRow(lines);
  lines.push_back("</BR>");
  lines.push_back("<form action=\"" + ProgramSettings().WebLinkPrefix + "/Submit\">");
  lines.push_back("<input style=\"width:" + std::to_string(Width()) + "px;\" name=\"" +
                  HtmlEscape(FormFieldName(*this)) +
                  "\" type=\"text\" size=\"30\" maxlength=\"30\" Value=\"" + HtmlEscape(text_) +
                  "\">");
  lines.push_back("<input type=\"submit\" value=\"" + Translate("Absenden") + "\">");
  lines.push_back("</form>");
}

void TLineEditElement::WriteHtmlExtra(THtmlLines& lines) {
  WriteHtmlImageMap(*this, lines, {HtmlAreaRect(*this, 1, ClientRect(), Hint())});
}
