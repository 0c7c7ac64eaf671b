#pragma once
// A canvas that records what element paint code draws, with the clip and picture extras. (The
// board's own recording canvas, core/RecordingCanvas.h, records block symbols and hit tests.)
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
  TColor From = 0, To = 0;          // "Gradient"
};

class ElementCanvas : public TCanvas, public TCanvasExtras {
public:
  std::vector<TDrawCall> Calls;
  // Every character is CharWidth wide and TextH high.
  int CharWidth = 6, TextH = 14;

  void Line(int x1, int y1, int x2, int y2) override {
    Record(Call("Line", TRect{x1, y1, x2, y2}));
  }
  void Polyline(const TPoint* p, int n) override {
    Record(Call("Polyline", {}, std::vector<TPoint>(p, p + n)));
  }
  void Polygon(const TPoint* p, int n) override {
    Record(Call("Polygon", {}, std::vector<TPoint>(p, p + n)));
  }
  void Rectangle(const TRect& r) override { Record(Call("Rectangle", r)); }
  void Ellipse(const TRect& r) override { Record(Call("Ellipse", r)); }
  void FillRect(const TRect& r) override { Record(Call("FillRect", r)); }
  void GradientFill(const TRect& r, TColor from, TColor to, bool) override {
    TDrawCall c = Call("Gradient", r);
    c.From = from;
    c.To = to;
    Record(std::move(c));
  }
  void TextOut(int x, int y, std::string_view text) override {
    TDrawCall c = Call("Text", TRect{x, y, 0, 0});
    c.Text = std::string(text);
    Record(std::move(c));
  }
  TSize TextExtent(std::string_view text) override {
    return TSize{CharWidth * (int)text.size(), TextH};
  }
  TPoint LogicalToDevice(TPoint p) const override { return p; }
  TRect ClipRect() const override { return TRect{0, 0, 10000, 10000}; }
  void SetClipRect(const TRect& r) override { Record(Call("Clip", r)); }
  void ResetClip() override { Record(Call("ResetClip", {})); }
  void StretchDraw(const TRect& dest, TPicture& picture) override {
    TDrawCall c = Call("Picture", dest);
    c.Picture = &picture;
    Record(std::move(c));
  }
  void DrawBitmap(int x, int y, const TBitmap& bitmap) override {
    TDrawCall c = Call("Bitmap", TRect{x, y, 0, 0});
    c.Bitmap = &bitmap;
    Record(std::move(c));
  }
  void StretchBitmap(const TRect& dest, const TBitmap& bitmap) override {
    TDrawCall c = Call("StretchBitmap", dest);
    c.Bitmap = &bitmap;
    Record(std::move(c));
  }

  std::vector<TDrawCall> Of(const std::string& op) const {
    std::vector<TDrawCall> out;
    for (const auto& c : Calls)
      if (c.Op == op) out.push_back(c);
    return out;
  }

protected:
  // Each call as it is recorded, while what it draws (a bitmap) still exists.
  virtual void Recorded(const TDrawCall&) {}

private:
  TDrawCall Call(const char* op, TRect r, std::vector<TPoint> pts = {}) const {
    TDrawCall c;
    c.Op = op;
    c.R = r;
    c.Pts = std::move(pts);
    c.Pen = Pen;
    c.Brush = Brush;
    c.Font = Font;
    return c;
  }
  void Record(TDrawCall c) {
    Calls.push_back(std::move(c));
    Recorded(Calls.back());
  }
};
