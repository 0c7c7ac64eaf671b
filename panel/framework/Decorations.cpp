/*
 * Loads, edits and paints the panel's five passive decorations. The static field table of a class
 * serves two paths: a stored record is staged, checked by CheckStagedClientSize and then finished
 * by the table's closing lambda, while EditProperties picks rows from the same table by name and
 * shows them in a TElementDialog. What the rows cannot settle alone, such as a font height, a
 * picture or a turned scale, is done after Show returns. Painting starts with TFP_Element::Paint
 * and then draws inside the frame width. The logo also depends on the header readers here, which
 * find a picture's size without decoding it.
 */
#include "panel/framework/Decorations.h"

#include "panel/framework/ElementDialog.h"

#include "services/FieldBinding.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/Paths.h"
#include "services/Helpers.h"
#include "services/Props.h"
#include "services/Translate.h"

namespace {

// Screen resolution the point sizes of fonts are converted with.
constexpr int kPixelsPerInch = 96;

// a * b / c rounded half away from zero.
int MulDiv(int a, int b, int c) {
  // The product is formed in 64 bits so that two large ints cannot overflow before the division.
  // C++ division truncates, so q moves one further from zero when the remainder is at least half
  // the divisor: 10 * 96 / 72 leaves 24 and stays 13, while 11 * 96 / 72 leaves 48 and becomes 15.
  // The divisor must not be zero; the callers here pass constants.
  long long p = (long long)a * b;
  long long q = p / c, r = p % c;
  if (2 * std::llabs(r) >= std::llabs((long long)c)) q += ((p < 0) != (c < 0)) ? -1 : 1;
  return (int)q;
}

// Heights are negative for a positive point size, hence the minus sign in both directions: 9
// points become -12 pixels, and -12 pixels become 9 points again.
int FontSizeFromHeight(int height) { return -MulDiv(height, 72, kPixelsPerInch); }
int FontHeightFromSize(int size) { return -MulDiv(size, kPixelsPerInch, 72); }

int ClampSK(int v) { return std::clamp(v, 1, 100); }

// Reads the raw client size that most decoration records carry.
// The element's size as the decorations store it; read into w and h, applied by the caller.
// The dialog's background row of a decoration: the colour itself, as the record keeps it.
template <class C>
TField<C> BackgroundRowField() {
  // A template because the tables of TBeschriftung and TSkale both take this row. It is in the
  // table unconditionally; their EditProperties add it to the dialog only when
  // OffersBackgroundRow() agrees.
  return TFieldOf<C>::DialogOnly("Background", &C::HintergrundFarbe).ColourRow("Hintergrund");
}

// Outline of a rectangle with corners rounded by quarter ellipses of size ew x eh (the corner
// figure of a rounded rectangle), as a polygon.
std::vector<TPoint> RoundRectPoints(const TRect& r, int ew, int eh) {
  std::vector<TPoint> pts;
  // ew and eh are full widths of the corner ellipse, so the radii are half of them, and never more
  // than half the rectangle. An ew of 20 gives a radius of 10.
  double rx = std::min(ew, r.Width()) / 2.0, ry = std::min(eh, r.Height()) / 2.0;
  // A radius under one pixel, as from an ew or eh below 2, leaves nothing to round, so the four
  // plain corners are returned.
  if (rx < 1 || ry < 1) {
    pts = {
        {r.Left, r.Top}, {r.Right - 1, r.Top}, {r.Right - 1, r.Bottom - 1}, {r.Left, r.Bottom - 1}};
    return pts;
  }
  const int steps = 8;
  struct Corner {
    double cx, cy, a0;
  };
  const double pi = 3.14159265358979323846;
  // Right and bottom edges are exclusive, as with Rectangle.
  double l = r.Left, t = r.Top, rr = r.Right - 1, b = r.Bottom - 1;
  // The corners run clockwise on the screen, since y grows downwards: top right, bottom right,
  // bottom left, top left. Each arc starts at the angle where the one before it ended, so the
  // polygon's straight sides join neighbouring arcs. Another order would make the outline cross
  // itself.
  Corner corners[4] = {{rr - rx, t + ry, -pi / 2},
                       {rr - rx, b - ry, 0},
                       {l + rx, b - ry, pi / 2},
                       {l + rx, t + ry, pi}};
  for (const Corner& c : corners)
    for (int i = 0; i <= steps; ++i) {
      // i runs up to and including steps, so both ends of the quarter are in the list: 9 points a
      // corner, 36 in all. In the first corner i = 4 gives -45 degrees, the middle of the arc.
      double a = c.a0 + (pi / 2) * i / steps;
      pts.push_back(TPoint{(int)std::lround(c.cx + rx * std::cos(a)),
                           (int)std::lround(c.cy + ry * std::sin(a))});
    }
  return pts;
}

}  // namespace

// =============================================================================================
// TBeschriftung

TBeschriftung::TBeschriftung() : TFP_Element(Row) {
  SetColor(ProgramSettings().PanelColor);
  Font.Name = "Arial";
  Font.Height = FontHeightFromSize(9);
  Font.Style = 0;
  Font.Color = clBlack;
  SetBounds(Left(), Top(), 60, 20);
  BackgroundFollowsPanel = true;
  WebTitle = false;
}

void TBeschriftung::SetLabelText(const std::string& text) {
  // The cut comes before the comparison, so a text that differs from the current one only beyond
  // kMaxText counts as unchanged and causes no resize or repaint.
  std::string t = text.substr(0, kMaxText);
  if (t == LabelText) return;
  LabelText = t;
  GrowToText();
  Invalidate();
}

void TBeschriftung::SetAlignment(TAlignment a) {
  if (a == Alignment) return;
  Alignment = a;
  Invalidate();
}

void TBeschriftung::Paint(TCanvas& canvas) {
  TFP_Element::Paint(canvas);
  int fw = FrameWidth();
  TCanvasExtras* x = CanvasExtras(canvas);
  // The clip keeps a text larger than the label from running over the frame. CanvasExtras can
  // yield null; the text is then drawn without a clip, and there is none to reset at the end.
  if (x) x->SetClipRect(TRect{fw, fw, Width() - fw, Height() - fw});
  canvas.Brush.Style = TBrushStyle::bsClear;
  canvas.Font = Font;
  TSize ext = canvas.TextExtent(LabelText);
  int y = (Height() - ext.cy) / 2;
  int tx;
  // Centring uses the full width, which gives the same place as the inner width because the frame
  // is equally wide on both sides. With a width of 60, a frame of 2 and a text 40 wide, tx is 2
  // for left, 10 for centre and 18 for right.
  switch (Alignment) {
    case taRightJustify: tx = Width() - fw - ext.cx; break;
    case taCenter: tx = (Width() - ext.cx) / 2; break;
    default: tx = fw; break;
  }
  canvas.TextOut(tx, y, LabelText);
  if (x) x->ResetClip();
}

const TFieldTable<TBeschriftung>& TBeschriftung::Fields() {
  using F = TFieldOf<TBeschriftung>;
  using T = TBeschriftung;
  // Built once, on the first call, and shared by all labels, so the lambdas hold no state and get
  // the label they work on as their argument.
  static const TFieldTable<TBeschriftung> table{
      {
          F::ShortString(
              "Font.Name", 31, [](const T& t) { return t.Font.Name; },
              [](T& t, std::string v) { t.Font.Name = std::move(v); })
              .FontRow("Schriftart", "FontSize"),
          F::RawInt16(
              "Font.Height", [](const T& t) { return t.Font.Height; },
              [](T& t, int v) { t.Font.Height = v; }),
          F::RawByte(
              "Font.Style", [](const T& t) { return t.Font.Style & 0x0F; },
              [](T& t, int v) { t.Font.Style = (uint8_t)(v & 0x0F); })
              .FontStyleRow("Stil"),
          F::RawColour(
              "Font.Color", [](const T& t) { return t.Font.Color; },
              [](T& t, TColor c) { t.Font.Color = c; })
              .ColourRow("Farbe"),
          // Taken from version 3 on, when it names an alignment. List order: left, centre, right.
          F::RawInt32("Alignment", [](const T& t) { return (int)t.Alignment; })
              .ComboRow("Ausrichtung", {"Links", "Mitte", "Rechts"},
                        {taLeftJustify, taCenter, taRightJustify}, 80)
              .RowSets<int>([](T& t, int a) { t.Alignment = (TAlignment)a; }),
          F::ShortString("LabelText", kMaxText, &T::LabelText).TextRow("Text", kMaxText, 190),
          ClientWidthField<T>(),
          ClientHeightField<T>(),
          // The dialog shows the height as a size in points.
          F::DialogOnly("FontSize", [](const T& t) { return FontSizeFromHeight(t.Font.Height); }),
          BackgroundRowField<T>(),
      },
      CheckStagedClientSize,
      [](T& t, const TStagedFields& s) {
        // The alignment field has no setter for the record, so its staged value is taken here. An
        // older record or a number outside 0..2 leaves the label's present alignment as it is
        // instead of failing the load.
        int64_t align = s.Int("Alignment");
        if (s.Version() >= 3 && align >= 0 && align <= 2) t.Alignment = (TAlignment)align;
        SetStagedClientSize(t, s);
        t.Invalidate();
      }};
  return table;
}

const TElementFields* TBeschriftung::ClassFields() const { return ElementFields<TBeschriftung>(); }

int TBeschriftung::EditProperties() {
  TElementDialog dlg(*this, Translate("Text"));
  // Name and size are noted before Show because the dialog's rows write to the label itself;
  // afterwards the old values could no longer be compared.
  const std::string oldName = Font.Name;
  const int oldSize = FontSizeFromHeight(Font.Height);
  for (const char* name : {"LabelText", "Font.Name", "Font.Style", "Font.Color"})
    dlg.Add(*this, Fields(), name);
  if (OffersBackgroundRow()) dlg.Add(*this, Fields(), "Background");
  dlg.Add(*this, Fields(), "Alignment");
  dlg.AddRuntimeEditable();
  int result = dlg.Show();
  if (dlg.Applied) {
    // The height follows the size shown only when the font changed.
    int size = (int)dlg.Committed(*this, Fields()).Int("FontSize");
    // Points and pixels do not convert back exactly, so an untouched font must keep its height. A
    // height of -14 shows as 11 points (10.5 rounded up), and 11 points would come back as -15.
    if (Font.Name != oldName || size != oldSize) Font.Height = FontHeightFromSize(size);
    // The table binds LabelText as a plain member and not through SetLabelText, so the growing has
    // to be done here, and only after the height is final, since the measurement uses Font.
    GrowToText();
  }
  Invalidate();
  return result;
}

void TBeschriftung::GrowToText() {
  // Without a measurement the label keeps its size; nothing is estimated.
  std::optional<TSize> measured = MeasureElementText(Font, LabelText);
  if (!measured) return;
  TSize ext = *measured;
  // The frame counts on both sides, and the width gets two spare pixels. A text of 70 x 15 in a 60
  // x 20 label with a frame of 2 needs 76 x 19, so the label becomes 76 x 20.
  int fw = FrameWidth();
  // A longer text widens the label (it never shrinks: the user may have made it wider).
  int w = std::max(Width(), ext.cx + 2 * fw + 2);
  int h = std::max(Height(), ext.cy + 2 * fw);
  if (w != Width() || h != Height()) SetBounds(Left(), Top(), w, h);
}

// =============================================================================================
// TRahmen

TRahmen::TRahmen() : TFP_Element(Row) { BackgroundFollowsPanel = true; }

void TRahmen::SetBevelShape(TBevelShape s) {
  if (s == FrameBevel.Shape) return;
  FrameBevel.Shape = s;
  Invalidate();
}

void TRahmen::SetBevelStyle(TBevelStyle s) {
  if (s == FrameBevel.Style) return;
  FrameBevel.Style = s;
  Invalidate();
}

void TRahmen::Paint(TCanvas& canvas) {
  TFP_Element::Paint(canvas);
  const int fw = FrameWidth();
  const int w = Width() - 2 * fw, h = Height() - 2 * fw;
  // c1 is the colour of the upper or left edge and c2 that of the lower or right one. Dark above
  // and light below looks sunken; swapping the two makes the same figure look raised.
  TColor c1 = FrameBevel.Style == bsLowered ? clBtnShadow : clBtnHighlight;
  TColor c2 = FrameBevel.Style == bsLowered ? clBtnHighlight : clBtnShadow;
  canvas.Pen = TPen{c1, 1};
  // Both helpers take coordinates relative to the inner area and add the frame width themselves,
  // so the cases below must not add it again.
  auto bevelRect = [&](TRect r, TColor a, TColor b) {
    r = TRect{r.Left + fw, r.Top + fw, r.Right + fw, r.Bottom + fw};
    canvas.Pen.Color = a;
    TPoint first[3] = {{r.Left, r.Bottom}, {r.Left, r.Top}, {r.Right, r.Top}};
    canvas.Polyline(first, 3);
    canvas.Pen.Color = b;
    TPoint second[3] = {{r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}};
    canvas.Polyline(second, 3);
  };
  auto bevelLine = [&](TColor c, int x1, int y1, int x2, int y2) {
    canvas.Pen.Color = c;
    canvas.Line(x1 + fw, y1 + fw, x2 + fw, y2 + fw);
  };
  switch (FrameBevel.Shape) {
    case bsBox: bevelRect(TRect{0, 0, w - 1, h - 1}, c1, c2); break;
    case bsFrame:
      // Two outlines, one pixel apart, make a groove or a ridge. They cross near two of the
      // corners, where the one drawn last wins, so the c1 outline has to come second.
      bevelRect(TRect{1, 1, w - 1, h - 1}, c2, c2);
      bevelRect(TRect{0, 0, w - 2, h - 2}, c1, c1);
      break;
    case bsTopLine:
      bevelLine(c1, 0, 0, w, 0);
      bevelLine(c2, 0, 1, w, 1);
      break;
    case bsBottomLine:
      // The two rows lie at the very bottom of the inner area: with h = 50 they are rows 48 and
      // 49. The right line does the same with columns.
      bevelLine(c1, 0, h - 2, w, h - 2);
      bevelLine(c2, 0, h - 1, w, h - 1);
      break;
    case bsLeftLine:
      bevelLine(c1, 0, 0, 0, h);
      bevelLine(c2, 1, 0, 1, h);
      break;
    case bsRightLine:
      bevelLine(c1, w - 2, 0, w - 2, h);
      bevelLine(c2, w - 1, 0, w - 1, h);
      break;
  }
}

const TFieldTable<TRahmen>& TRahmen::Fields() {
  using F = TFieldOf<TRahmen>;
  using T = TRahmen;
  static const TFieldTable<TRahmen> table{
      {
          ClientWidthField<T>(),
          ClientHeightField<T>(),
          // List order of "Stil": frame, box, left, right, top, bottom line.
          F::RawByte(
              "FrameBevel.Shape", [](const T& t) { return t.FrameBevel.Shape; }, &T::SetBevelShape)
              .Check(0, bsRightLine)
              .ComboRow(
                  "Stil",
                  [] {
                    // The four line entries are put together from two words translated separately.
                    // Their order must match the ComboValues list below, which turns a list
                    // position into a TBevelShape: the first entry stores bsFrame, not the enum's
                    // value 0.
                    std::string line = Translate("Linie") + " ";
                    return std::vector<std::string>{
                        Translate("Rahmen"),       Translate("Panel"),
                        line + Translate("Links"), line + Translate("Rechts"),
                        line + Translate("Oben"),  line + Translate("Unten")};
                  },
                  130)
              .ComboValues({bsFrame, bsBox, bsLeftLine, bsRightLine, bsTopLine, bsBottomLine}),
          F::RawByte(
              "FrameBevel.Style", [](const T& t) { return t.FrameBevel.Style; }, &T::SetBevelStyle)
              .Check(0, bsRaised)
              .ComboRow("Linie", {"Erh\xF6hung", "Vertiefung"}, {bsRaised, bsLowered}, 130),
      },
      CheckStagedClientSize,
      [](T& t, const TStagedFields& s) { SetStagedClientSize(t, s); }};
  return table;
}

const TElementFields* TRahmen::ClassFields() const { return ElementFields<TRahmen>(); }

int TRahmen::EditProperties() {
  TElementDialog dlg(*this, Translate("Rahmen"));
  dlg.Add(*this, Fields(), "FrameBevel.Shape");
  dlg.Add(*this, Fields(), "FrameBevel.Style");
  dlg.AddRuntimeEditable();
  int result = dlg.Show();
  if (dlg.Applied) Invalidate();
  return result;
}

// =============================================================================================
// TFlaeche

TFlaeche::TFlaeche() : TFP_Element(Row) {}

void TFlaeche::SetShape(TShapeType s) {
  if (s == ShapeControl.Shape) return;
  ShapeControl.Shape = s;
  Invalidate();
}

void TFlaeche::SetPen(TColor color, int width) {
  // A negative width becomes 0 before the comparison, so setting -3 on a pen that is already 0
  // wide, with the same colour, does nothing.
  width = std::max(width, 0);
  if (color == ShapeControl.PenColor && width == ShapeControl.PenWidth) return;
  ShapeControl.PenColor = color;
  ShapeControl.PenWidth = width;
  Invalidate();
}

void TFlaeche::SetBrushColor(TColor color) {
  if (color == ShapeControl.BrushColor) return;
  ShapeControl.BrushColor = color;
  Invalidate();
}

void TFlaeche::Paint(TCanvas& canvas) {
  TFP_Element::Paint(canvas);
  const int fw = FrameWidth();
  const int pw = ShapeControl.PenWidth;
  canvas.Pen = TPen{ShapeControl.PenColor, pw};
  canvas.Brush = TBrush{ShapeControl.BrushColor, TBrushStyle::bsSolid};
  // The pen is centred on the outline, so the figure moves in by half its width to keep the stroke
  // inside. With an inner width of 100 and a pen of 5, x is 2 and w is 96: the last column of the
  // outline is 97, and the stroke reaches 99.
  int x = pw / 2, y = x;
  int w = Width() - 2 * fw - pw + 1, h = Height() - 2 * fw - pw + 1;
  // The + 1 above suits a pen of at least one pixel. For width 0 it would make the figure one
  // pixel too large, so it is taken back.
  if (pw == 0) {
    --w;
    --h;
  }
  int side = std::min(w, h);
  TShapeType t = ShapeControl.Shape;
  // The equal-sided shapes take the shorter side and are centred along the longer one: 200 x 80
  // becomes 80 x 80, moved 60 to the right.
  if (t == stSquare || t == stRoundSquare || t == stCircle) {
    x += (w - side) / 2;
    y += (h - side) / 2;
    w = h = side;
  }
  TRect r{fw + x, fw + y, fw + x + w, fw + y + h};
  switch (t) {
    case stRectangle:
    case stSquare: canvas.Rectangle(r); break;
    case stRoundRect:
    case stRoundSquare: {
      // The corner ellipse is a quarter of the shorter side, so the radius is an eighth of it: a
      // side of 80 gives an ellipse of 20 and a radius of 10.
      std::vector<TPoint> pts = RoundRectPoints(r, side / 4, side / 4);
      canvas.Polygon(pts.data(), (int)pts.size());
      break;
    }
    case stEllipse:
    case stCircle: canvas.Ellipse(r); break;
  }
}

const TFieldTable<TFlaeche>& TFlaeche::Fields() {
  using F = TFieldOf<TFlaeche>;
  using T = TFlaeche;
  static const TFieldTable<TFlaeche> table{
      {
          // List order of "Stil": circle, ellipse, rectangle, rounded rectangle, square, rounded
          // square.
          F::RawByte(
              "Shape", [](const T& t) { return t.ShapeControl.Shape; }, &T::SetShape)
              .Check(0, stCircle)
              .ComboRow("Stil",
                        {"Kreis", "Ellipse", "Rechteck", "Rechteck, abgerundet", "Quadrat",
                         "Quadrat, abgerundet"},
                        {stCircle, stEllipse, stRectangle, stRoundRect, stSquare, stRoundSquare},
                        130),
          F::RawColour(
              "BrushColor", [](const T& t) { return t.ShapeControl.BrushColor; }, &T::SetBrushColor)
              .ColourRow("F\xFCllfarbe"),
          // The pen is set as a whole, after both of its fields.
          F::RawColour("PenColor", [](const T& t) { return t.ShapeControl.PenColor; })
              .ColourRow("Stiftfarbe")
              .RowSets<TColor>([](T& t, TColor c) { t.SetPen(c, t.ShapeControl.PenWidth); }),
          F::RawInt16("PenWidth",
                      [](const T& t) { return std::clamp(t.ShapeControl.PenWidth, 0, 32767); })
              .Check(0, 32767)
              .SpinRow("Stiftbreite", 0, 20, 64)
              .RowSets<int>([](T& t, int w) { t.SetPen(t.ShapeControl.PenColor, w); }),
          ClientWidthField<T>(),
          ClientHeightField<T>(),
      },
      CheckStagedClientSize,
      [](T& t, const TStagedFields& s) {
        // Colour and width have no setters for the record, so both are passed on together here,
        // once the whole record is staged.
        t.SetPen((TColor)s.Int("PenColor"), (int)s.Int("PenWidth"));
        SetStagedClientSize(t, s);
      }};
  return table;
}

const TElementFields* TFlaeche::ClassFields() const { return ElementFields<TFlaeche>(); }

int TFlaeche::EditProperties() {
  TElementDialog dlg(*this, Translate("Fl\xE4"
                                      "che"));
  for (const char* name : {"Shape", "PenWidth", "PenColor", "BrushColor"})
    dlg.Add(*this, Fields(), name);
  dlg.AddRuntimeEditable();
  int result = dlg.Show();
  Invalidate();
  return result;
}

// =============================================================================================
// TLogo

TLogo::TLogo() : TFP_Element(Row) { ShowPlaceholder(); }

void TLogo::SizeToPicture() {
  // Uses the size held in LogoImage, so LogoImage must be filled before the call, as
  // ShowPlaceholder and EditProperties do.
  int fw = FrameWidth();
  SetBounds(Left(), Top(), LogoImage.Width + 2 * fw, LogoImage.Height + 2 * fw);
}

void TLogo::ShowPlaceholder() {
  LogoImage.Clear();
  LogoImage.Kind = TPicture::Placeholder;
  LogoImage.Width = kPlaceholderSize;
  LogoImage.Height = kPlaceholderSize;
  SizeToPicture();
  Invalidate();
}

void TLogo::LoadPicture() {
  // The path is replaced before it is tested, so PictureFile holds what FindDataFile returned even
  // when the placeholder ends up being shown. A picture that loads leaves the element's bounds
  // alone and is stretched into them; the placeholder resizes the element.
  PictureFile = FindDataFile(PictureFile);
  int w = 0, h = 0;
  if (!PictureFile.empty() && paths::FileExists(PictureFile)) {
    std::string native = paths::ToNative(PictureFile);
    // A file that is no readable picture shows the placeholder, as a missing one does; so does
    // a picture larger than an element may be (sized to it, the logo's record could not be
    // read back).
    const int fw = FrameWidth();
    if (ReadPictureSize(native, w, h) && ElementSizeAllowed(w + 2 * fw, h + 2 * fw)) {
      LogoImage.Clear();
      LogoImage.Kind = TPicture::File;
      LogoImage.NativePath = native;
      LogoImage.Width = w;
      LogoImage.Height = h;
      Invalidate();
      return;
    }
  }
  ShowPlaceholder();
}

void TLogo::Paint(TCanvas& canvas) {
  TFP_Element::Paint(canvas);
  TRect r = InnerRect();
  if (r.IsEmpty()) return;
  if (LogoImage.Kind == TPicture::Placeholder) {
    // The 40 x 40 placeholder stretched over the inner area.
    canvas.Pen = TPen{clBlack, 1};
    canvas.Brush = TBrush{clWhite, TBrushStyle::bsSolid};
    canvas.Rectangle(r);
    canvas.Line(r.Left, r.Top, r.Right, r.Bottom);
    canvas.Line(r.Left, r.Bottom, r.Right, r.Top);
  } else if (LogoImage.Kind == TPicture::File) {
    if (TCanvasExtras* x = CanvasExtras(canvas)) x->StretchDraw(r, LogoImage);
  }
}

const TFieldTable<TLogo>& TLogo::Fields() {
  using F = TFieldOf<TLogo>;
  using T = TLogo;
  static const TFieldTable<TLogo> table{
      {
          // "Bitmap" is the same word in every language and has no entry in the translation
          // table, where it would show as "???".
          F::ShortString("PictureFile", kMaxFileName, &T::PictureFile)
              .FileRow("Bitmap", kMaxFileName, 300,
                       "Bitmap (*.bmp)|*.bmp|Bitmap (*.gif)|*.gif|Bitmap (*.jpg)|*.jpg", "BMP")
              .Verbatim(),
          ClientWidthField<T>(),
          ClientHeightField<T>(),
      },
      CheckStagedClientSize,
      [](T& t, const TStagedFields& s) {
        // A stored width or height of zero leaves the picture unloaded.
        if (s.Int("ClientWidth") != 0 && s.Int("ClientHeight") != 0) t.LoadPicture();
      }};
  return table;
}

const TElementFields* TLogo::ClassFields() const { return ElementFields<TLogo>(); }

int TLogo::EditProperties() {
  TElementDialog dlg(*this);
  // This choice lives only as long as the dialog: it is not stored with the logo, and the box
  // starts unticked each time.
  bool oneToOne = false;
  dlg.Add(*this, Fields(), "PictureFile");
  dlg.Sheet().AddCheckProp(Translate("Gr\xF6sse") + " 1:1", oneToOne);
  dlg.AddRuntimeEditable();
  int result = dlg.Show();
  if (dlg.Applied) {
    // Loading comes first because SizeToPicture reads the dimensions that LoadPicture puts into
    // LogoImage.
    LoadPicture();
    if (oneToOne) SizeToPicture();
    Invalidate();
  }
  return result;
}

void TLogo::EditFrameAndBackground() {
  TFP_Element::EditFrameAndBackground();
  // The frame is part of the element's size, so the bounds are worked out anew from the picture
  // and the current frame width. A logo stretched to another size goes back to one to one here.
  SizeToPicture();
  Invalidate();
}

namespace {

// Reads at most max bytes from the start of the file. A shorter file still succeeds and gives a
// shorter vector, an empty one an empty vector, so callers must check the size before indexing.
bool ReadAll(const std::string& path, std::vector<uint8_t>& head, size_t max) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  head.resize(max);
  size_t n = std::fread(head.data(), 1, max, f);
  std::fclose(f);
  head.resize(n);
  return true;
}

unsigned U16LE(const uint8_t* p) { return p[0] | (p[1] << 8); }
unsigned U16BE(const uint8_t* p) { return (p[0] << 8) | p[1]; }
int32_t S32LE(const uint8_t* p) {
  // The bytes are joined as unsigned values, because shifting a high byte into the sign bit of an
  // int is not portable.
  return (int32_t)((uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) |
                   ((uint32_t)p[3] << 24));
}

// Walks the file's segments until it meets a frame header, which holds the size. A file that ends
// early, a bad length or image data reached first leads to false.
bool JpegSize(const std::string& path, int& w, int& h) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bool ok = false;
  auto get = [&]() { return std::fgetc(f); };
  if (get() == 0xFF && get() == 0xD8) {
    for (;;) {
      int c = get();
      if (c == EOF) break;
      if (c != 0xFF) continue;
      int marker;
      // Any number of 0xFF fill bytes may stand before a marker code.
      do marker = get();
      while (marker == 0xFF);
      if (marker == EOF) break;
      // These markers stand alone with no length after them, so reading one would take the
      // following bytes for a length and lose the position.
      if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
      // At the end of the image or the start of the scan data there is no use in going on: the
      // frame header comes before the scan.
      if (marker == 0xD9 || marker == 0xDA) break;
      int hi = get(), lo = get();
      if (hi == EOF || lo == EOF) break;
      int len = (hi << 8) | lo;
      if (len < 2) break;
      // The frame headers share the range 0xC0..0xCF with three other segments, which are left
      // out: 0xC4 (Huffman tables), 0xC8 (reserved) and 0xCC (arithmetic coding).
      bool sof =
          marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
      if (sof) {
        uint8_t b[5];
        if (std::fread(b, 1, 5, f) != 5) break;
        // b[0] is the sample precision; height comes before width, high byte first. The bytes 01
        // E0 02 80 give a height of 480 and a width of 640.
        h = (int)U16BE(b + 1);
        w = (int)U16BE(b + 3);
        ok = w > 0 && h > 0;
        break;
      }
      // The length counts its own two bytes, which are already read: a length of 16 leaves 14 to
      // skip. A seek past the end may succeed, but the next read then gives EOF and ends the loop.
      if (std::fseek(f, len - 2, SEEK_CUR) != 0) break;
    }
  }
  std::fclose(f);
  return ok;
}

}  // namespace

bool ReadPictureSize(const std::string& nativePath, int& width, int& height) {
  std::vector<uint8_t> b;
  // 32 bytes cover the size fields of BMP and GIF. For JPEG they only show the signature, and
  // JpegSize opens the file again, as its size has no fixed place. On failure width and height
  // keep the caller's values.
  if (!ReadAll(nativePath, b, 32)) return false;
  if (b.size() >= 26 && b[0] == 'B' && b[1] == 'M') {
    uint32_t header = (uint32_t)S32LE(&b[14]);
    int w, h;
    if (header == 12) {  // OS/2 core header: 16-bit sizes
      w = (int)U16LE(&b[18]);
      h = (int)U16LE(&b[20]);
    } else {
      w = S32LE(&b[18]);
      h = S32LE(&b[22]);
      // INT32_MIN has no positive counterpart, so it is not negated; it stays negative and is
      // refused by the range test below.
      if (h < 0 && h != INT32_MIN) h = -h;  // top-down bitmap
    }
    if (w <= 0 || h <= 0 || w > 32767 || h > 32767) return false;
    width = w;
    height = h;
    return true;
  }
  if (b.size() >= 10 && b[0] == 'G' && b[1] == 'I' && b[2] == 'F' && b[3] == '8') {
    int w = (int)U16LE(&b[6]), h = (int)U16LE(&b[8]);
    if (w <= 0 || h <= 0) return false;
    width = w;
    height = h;
    return true;
  }
  if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xD8) {
    int w = 0, h = 0;
    if (!JpegSize(nativePath, w, h) || w > 32767 || h > 32767) return false;
    width = w;
    height = h;
    return true;
  }
  return false;
}

// =============================================================================================
// TSkale

TSkale::TSkale() : TFP_Element(Row) { SetBounds(Left(), Top(), 200, 30); }

void TSkale::SetSKTeile(int v) {
  SKTeile = ClampSK(v);
  Invalidate();
}

void TSkale::SetSKGrossSchritt(int v) {
  SKGrossSchritt = ClampSK(v);
  Invalidate();
}

void TSkale::SetSKGrossStart(int v) {
  SKGrossStart = ClampSK(v);
  Invalidate();
}

void TSkale::SetSKOrientierung(TOrientierung o) {
  if (o == SKOrientierung) return;
  SKOrientierung = o;
  Invalidate();
}

void TSkale::Paint(TCanvas& canvas) {
  TFP_Element::Paint(canvas);
  const int fw = FrameWidth();
  const int w = Width(), h = Height();
  // The members are public and can be set without the clamping setters, so both are held to at
  // least 1 here: n is a divisor and step the right side of a remainder.
  const int n = std::max(SKTeile, 1);
  const int step = std::max(SKGrossSchritt, 1);
  canvas.Pen = TPen{ScaleColor, 1};
  const bool upright = SKOrientierung == rechts || SKOrientierung == links;
  // n intervals need n + 1 ticks, the first and last on the edges of the inner area. Multiplying
  // before dividing keeps rounding errors from adding up: 200 wide without a frame and 20 parts
  // gives x = 0, 9, 19 and so on up to 199.
  for (int i = 1; i <= n + 1; ++i) {
    int y = fw + ((h - 2 * fw - 1) * (i - 1)) / n;
    int x = fw + ((w - 2 * fw - 1) * (i - 1)) / n;
    // Long ticks cross the whole inner area. With start 1, step 5 and 20 parts they are ticks 1,
    // 6, 11, 16 and 21; a start beyond n + 1 gives none.
    if (i >= SKGrossStart && (i - SKGrossStart) % step == 0) {
      if (upright) canvas.Line(fw, y, w - fw, y);
      else canvas.Line(x, fw, x, h - fw);
    }
    // The half-length tick is drawn for every i, over the long one where there is one. It starts
    // at the edge opposite the direction's name: rechts runs from the left edge to the middle,
    // oben from the bottom edge up.
    switch (SKOrientierung) {
      case rechts: canvas.Line(fw, y, w / 2, y); break;
      case links: canvas.Line(w - fw, y, w / 2, y); break;
      case oben: canvas.Line(x, h - fw, x, h / 2); break;
      case unten: canvas.Line(x, fw, x, h / 2); break;
    }
  }
}

const TFieldTable<TSkale>& TSkale::Fields() {
  using F = TFieldOf<TSkale>;
  using T = TSkale;
  static const TFieldTable<TSkale> table{
      {
          F::RawInt16("SKTeile", &T::SKTeile, &T::SetSKTeile).SpinRow("Teilungen", 1, 100, 64),
          F::RawInt16("SKGrossStart", &T::SKGrossStart, &T::SetSKGrossStart)
              .SpinRow("Start", 1, 100, 64),
          F::RawInt16("SKGrossSchritt", &T::SKGrossSchritt, &T::SetSKGrossSchritt)
              .SpinRow("Abstand", 1, 100, 64),
          // The dialog turns the scale after its other rows are taken (see EditProperties).
          F::RawByte("SKOrientierung", &T::SKOrientierung, &T::SetSKOrientierung)
              .Check(rechts, unten)
              .ComboRow("Orientierung", {"Rechts", "Links", "Auf", "Ab"}, 120)
              .RowSets<int>([](T&, int) {}),
          ClientWidthField<T>(),
          ClientHeightField<T>(),
          F::Integer("ScaleColor", &T::ScaleColor).Since(40).ColourRow("Farbe"),
          BackgroundRowField<T>(),
      },
      CheckStagedClientSize,
      [](T& t, const TStagedFields& s) {
        SetStagedClientSize(t, s);
        t.Invalidate();
      }};
  return table;
}

const TElementFields* TSkale::ClassFields() const { return ElementFields<TSkale>(); }

int TSkale::EditProperties() {
  TElementDialog dlg(*this, Translate("Skale"));
  for (const char* name :
       {"SKOrientierung", "SKTeile", "SKGrossSchritt", "SKGrossStart", "ScaleColor"})
    dlg.Add(*this, Fields(), name);
  if (OffersBackgroundRow()) dlg.Add(*this, Fields(), "Background");
  dlg.AddRuntimeEditable();
  int result = dlg.Show();
  if (dlg.Applied) {
    // The orientation row itself sets nothing, so the scale still has its old orientation here and
    // the two can be compared. The chosen value is checked against the enum's range before the
    // cast.
    int orient = (int)dlg.Committed(*this, Fields()).Int("SKOrientierung", SKOrientierung);
    if (orient >= rechts && orient <= unten) {
      auto upright = [](int o) { return o == rechts || o == links; };
      // Turning between upright and flat swaps the sides, so a 200 x 30 scale becomes 30 x 200; a
      // change from rechts to links keeps the size. The test must come before SetSKOrientierung,
      // which overwrites the old direction.
      if (upright(orient) != upright(SKOrientierung)) SetBounds(Left(), Top(), Height(), Width());
      SetSKOrientierung((TOrientierung)orient);
    }
  }
  Invalidate();
  return result;
}
