#pragma once
// A canvas that records what element paint code draws, with the clip and picture extras.
#include <string>
#include <vector>

#include "panel/framework/FP_Element.h"

struct TDrawCall {
  std::string Op;  // "Line", "Polyline", "Polygon", "Rectangle", "Ellipse", "FillRect", "Text",
                   // "Clip", "ResetClip", "Picture", "Bitmap", "StretchBitmap"
  TRect R;         // Line: (x1, y1, x2, y2); rect calls: the rect; Text: (x, y, 0, 0)
  std::vector<TPoint> Pts;
  std::string Text;
  TPen Pen;
  TBrush Brush;
  TFont Font;
  const TPicture* Picture = nullptr;
  const TBitmap* Bitmap = nullptr;  // "Bitmap" (R: x, y), "StretchBitmap" (R: the destination)
};

class RecordingCanvas : public TCanvas, public TCanvasExtras {
public:
  std::vector<TDrawCall> Calls;
  // Every character is CharWidth wide and TextH high.
  int CharWidth = 6, TextH = 14;

  void Line(int x1, int y1, int x2, int y2) override { Add("Line", TRect{x1, y1, x2, y2}); }
  void Polyline(const TPoint* p, int n) override { Add("Polyline", {}, std::vector<TPoint>(p, p + n)); }
  void Polygon(const TPoint* p, int n) override { Add("Polygon", {}, std::vector<TPoint>(p, p + n)); }
  void Rectangle(const TRect& r) override { Add("Rectangle", r); }
  void Ellipse(const TRect& r) override { Add("Ellipse", r); }
  void FillRect(const TRect& r) override { Add("FillRect", r); }
  void GradientFill(const TRect& r, TColor, TColor, bool) override { Add("Gradient", r); }
  void TextOut(int x, int y, std::string_view text) override {
    Add("Text", TRect{x, y, 0, 0});
    Calls.back().Text = std::string(text);
  }
  TSize TextExtent(std::string_view text) override { return TSize{CharWidth * (int)text.size(), TextH}; }
  TPoint LogicalToDevice(TPoint p) const override { return p; }
  TRect ClipRect() const override { return TRect{0, 0, 10000, 10000}; }
  void SetClipRect(const TRect& r) override { Add("Clip", r); }
  void ResetClip() override { Add("ResetClip", {}); }
  void StretchDraw(const TRect& dest, TPicture& picture) override {
    Add("Picture", dest);
    Calls.back().Picture = &picture;
  }
  void DrawBitmap(int x, int y, const TBitmap& bitmap) override {
    Add("Bitmap", TRect{x, y, 0, 0});
    Calls.back().Bitmap = &bitmap;
  }
  void StretchBitmap(const TRect& dest, const TBitmap& bitmap) override {
    Add("StretchBitmap", dest);
    Calls.back().Bitmap = &bitmap;
  }

  std::vector<TDrawCall> Of(const std::string& op) const {
    std::vector<TDrawCall> out;
    for (const auto& c : Calls)
      if (c.Op == op) out.push_back(c);
    return out;
  }

private:
  void Add(const char* op, TRect r, std::vector<TPoint> pts = {}) {
    TDrawCall c;
    c.Op = op;
    c.R = r;
    c.Pts = std::move(pts);
    c.Pen = Pen;
    c.Brush = Brush;
    c.Font = Font;
    Calls.push_back(std::move(c));
  }
};
