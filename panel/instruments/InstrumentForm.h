#pragma once
// What the oscilloscope and logic-analyser forms share: their operating controls as plain models
// (drop-down lists, speed buttons, group boxes) that the form paints and its view overlays with
// widgets, the print settings with the page scale and origin rules, a canvas that maps page
// units, and the small HTML helpers of their web pages.
//
// A form is a panel control docked into its front-panel element: the block creates it, the
// element holds it as its only child, aligned to the whole client area.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Canvas.h"
#include "panel/framework/FP_Element.h"
#include "panel/framework/WebPublish.h"

// A drop-down list of a form: entries, selection (-1: none) and place.
struct TFormList {
  std::vector<std::string> Items;
  int ItemIndex = -1;
  TRect Bounds;
  bool Visible = true;
  bool Enabled = true;
  std::string Hint;
  // Index of the last entry (-1 for an empty list).
  int Last() const { return (int)Items.size() - 1; }
  // The selected entry, or empty.
  std::string Text() const {
    return ItemIndex >= 0 && ItemIndex < (int)Items.size() ? Items[(size_t)ItemIndex]
                                                           : std::string();
  }
};

// A flat speed button with a glyph the form draws.
struct TFormButton {
  TRect Bounds;
  bool Visible = true;
  std::string Hint;
  int Glyph = 0;  // image index of the button's image list
};

// A group box: a frame with a caption.
struct TFormGroup {
  TRect Bounds;
  bool Visible = true;
  std::string Caption;
};

// A radio button or check box.
struct TFormCheck {
  TRect Bounds;
  bool Visible = true;
  bool Checked = false;
  std::string Caption;
};

// Page scale and origin of a printed or previewed page: one logical unit is one form pixel.
struct TPageMapping {
  float Scale = 1;  // page units per form pixel
  int OriginX = 0, OriginY = 0;
};

// A canvas that draws in form pixels on a canvas in page units: a point p lands at
// round((p + origin) x scale); pen widths and font heights scale with it.
class TMappedCanvas : public TCanvas {
public:
  TMappedCanvas(TCanvas& target, const TPageMapping& map) : target_(target), map_(map) {}
  void Line(int x1, int y1, int x2, int y2) override;
  void Polyline(const TPoint* pts, int n) override;
  void Polygon(const TPoint* pts, int n) override;
  void Rectangle(const TRect& r) override;
  void Ellipse(const TRect& r) override;
  void FillRect(const TRect& r) override;
  void GradientFill(const TRect& r, TColor c1, TColor c2, bool horizontal) override;
  void TextOut(int x, int y, std::string_view text) override;
  TSize TextExtent(std::string_view text) override;
  TPoint LogicalToDevice(TPoint p) const override;
  TRect ClipRect() const override;
  TPoint Map(TPoint p) const;
  TRect Map(const TRect& r) const;

private:
  void Sync();
  TCanvas& target_;
  TPageMapping map_;
};

class TInstrumentForm : public TPanelControl {
public:
  TInstrumentForm();

  std::string Caption;

  // ---- print settings ----
  double PrintZoom = 1.0;
  std::vector<std::string> PrintComment;
  std::string PrintHeadline;
  int PrintZoomPos = 100;
  bool PrintBlackWhite = false, PrintCentre = false;
  int PrinterIndex = -1;
  int PrintOrientation = 0;
  bool PrintBackground = false;
  int PageOriginX = 0, PageOriginY = 0;
  int PreviewOffsetX = 0, PreviewOffsetY = 0;
  // Drawing origin in force while a page is drawn.
  int DrawOriginX = 0, DrawOriginY = 0;

  // PrintZoom := 10^((200 - zoom position) / 100) / 10.
  void ZoomChanged();
  static double ZoomFromPosition(int pos);
  // Mapping of the page on a printer page of `pageW` x `pageH` units.
  TPageMapping PrinterMapping(int pageW, int pageH) const;
  // Mapping of the page on a preview of `pw` x `ph` pixels; with the centre box ticked the
  // picture is centred and the drag offset follows; stores the origin in PageOriginX/Y.
  TPageMapping PreviewMapping(int pw, int ph, bool centre);
  // The page in form pixels (the mapping is already applied by the canvas).
  virtual void PaintPage(TCanvas& canvas, bool blackWhite, bool background) = 0;
  // The page on the preview canvas of `pw` x `ph`, white first.
  void PaintPreview(TCanvas& canvas, int pw, int ph, bool blackWhite, bool background, bool centre);
  // Prints at once with the stored settings.
  void PrintNow();
  // Opens the shared print preview with the stored settings; unless cancelled its choices are
  // stored back; its print button prints at once.
  void PrintBtnClick();
  // The inscription dialog's headline and lines become the print texts.
  void ApplyPrintText(const std::string& headline, const std::vector<std::string>& lines);
  virtual std::string PrintTitle() const = 0;

  // ---- layout of the screen and the tool panel ----
  // The width of the tool panel on the right.
  int ToolPanelWidth = 112;
  // The screen: the client area left of the tool panel.
  TRect DisplayRect() const { return TRect{0, 0, std::max(0, Width() - ToolPanelWidth), Height()}; }

  // Called when the user double-clicks the screen (the element's properties while editing).
  std::function<void()> OnDisplayDblClick;

  void DblClick() override;

protected:
  // The tool panel background, the groups and the buttons; the lists are drawn as boxes.
  void PaintToolPanel(TCanvas& canvas, const std::vector<const TFormGroup*>& groups,
                      const std::vector<const TFormButton*>& buttons,
                      const std::vector<const TFormList*>& lists,
                      const std::vector<const TFormCheck*>& checks);
  virtual void PaintButtonGlyph(TCanvas& canvas, const TFormButton& b) {}
};

// ---- web helpers ----
// One select list: "<select ... name=...>" with one option per entry valued letter + index, the
// selected one marked, then "</select> " + hint + "</BR>".
void WriteHtmlSelect(std::vector<std::string>& lines, const TFormList& list, char letter,
                     const std::string& fieldName);
// The number after the first character of a web form value (0 when it does not convert).
int WebValueNumber(const std::string& text);

// ---- what the scope and the analyser share ----
// The settings form up to its first entry: the title row, a break and the form start.
void BeginInstrumentWebForm(std::vector<std::string>& lines, TFP_Element& e);
// The settings form's end: rule, break, the submit button.
void EndInstrumentWebForm(std::vector<std::string>& lines);

// The snapshot with its image map: manual trigger (when `startArea`), slope (while the tool
// panel shows), tool panel, then the whole element.
template <class Form>
void InstrumentWebMap(TFP_Element& e, std::vector<std::string>& lines, Form* f, bool startArea) {
  std::vector<std::string> areas;
  if (f) {
    if (startArea) areas.push_back(HtmlAreaRect(e, 6, f->SB_Start.Bounds, f->SB_Start.Hint));
    if (f->ToolsVisible)
      areas.push_back(HtmlAreaRect(e, 4, f->TriggerBtn.Bounds, f->TriggerBtn.Hint));
    areas.push_back(HtmlAreaRect(e, 16, f->ToolBtn.Bounds, f->ToolBtn.Hint));
  }
  areas.push_back(HtmlAreaRect(e, 1, e.ClientRect(), e.Hint()));
  WriteHtmlImageMap(e, lines, areas);
}

// 4 slope, 6 manual trigger, 16 tool panel; true when the code was one of these.
template <class Form>
bool InstrumentWebAction(Form* f, int code) {
  if (!f) return false;
  switch (code) {
    case 4: f->TriggerBtnClick(); return true;
    case 6: f->SB_StartClick(); return true;
    case 16: f->ToolBtnClick(); return true;
    default: return false;
  }
}

// The print settings a block stores for its form, copied either way (same names on both sides).
template <class From, class To>
void CopyPrintSettings(const From& from, To& to) {
  to.PageOriginX = from.PageOriginX, to.PageOriginY = from.PageOriginY;
  to.PreviewOffsetX = from.PreviewOffsetX, to.PreviewOffsetY = from.PreviewOffsetY;
  to.PrintZoomPos = from.PrintZoomPos;
  to.PrintZoom = static_cast<decltype(to.PrintZoom)>(from.PrintZoom);
  to.PrintHeadline = from.PrintHeadline;
  to.PrintBlackWhite = from.PrintBlackWhite, to.PrintCentre = from.PrintCentre;
  to.PrintBackground = from.PrintBackground;
  to.PrinterIndex = from.PrinterIndex, to.PrintOrientation = from.PrintOrientation;
  to.PrintComment = from.PrintComment;
}

// The print settings of a block held by the library (no form).
template <class Block>
void ResetPrintSettings(Block& b) {
  b.PageOriginX = b.PageOriginY = b.PreviewOffsetX = b.PreviewOffsetY = 0;
  b.PrintZoomPos = 120, b.PrintZoom = 0.5L, b.PrintHeadline.clear();
  b.PrintBlackWhite = false, b.PrintCentre = true, b.PrintBackground = false;
  b.PrinterIndex = -1, b.PrintOrientation = 0;
  b.PrintComment.clear();
}

// The print settings as the blocks' records keep them (from version 40 on).
template <class Block>
std::vector<TField<Block>> PrintSettingFields() {
  using F = TFieldOf<Block>;
  return {F::Integer("PageOriginX", &Block::PageOriginX).Since(40),
          F::Integer("PageOriginY", &Block::PageOriginY).Since(40),
          F::Integer("PreviewOffsetX", &Block::PreviewOffsetX).Since(40),
          F::Integer("PreviewOffsetY", &Block::PreviewOffsetY).Since(40),
          F::Integer("PrintZoomPos", &Block::PrintZoomPos).Since(40),
          F::Float("PrintZoom", &Block::PrintZoom).Since(40),
          F::String("PrintHeadline", &Block::PrintHeadline).Since(40),
          F::Boolean("PrintBlackWhite", &Block::PrintBlackWhite).Since(40),
          F::Boolean("PrintCentre", &Block::PrintCentre).Since(40),
          F::Boolean("PrintBackground", &Block::PrintBackground).Since(40),
          F::Integer("PrinterIndex", &Block::PrinterIndex).Since(40),
          F::Integer("PrintOrientation", &Block::PrintOrientation).Since(40),
          F::Lines("PrintComment", &Block::PrintComment).Since(40)};
}
