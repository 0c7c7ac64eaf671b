#pragma once
// The designer's own decorations: passive elements the design adds without a block. Each has a
// small record after the element record, a properties dialog in the shared property dialog and
// no run-time behaviour.
//   TBeschriftung  a label
//   TRahmen        a frame, panel or single line
//   TFlaeche       a circle, ellipse, rectangle or square, each also rounded
//   TLogo          a picture from a file
//   TSkale         a ruler of ticks to put beside other elements
// The label, frame, shape and scale are never published on the web page.
#include <cstdint>
#include <string>

#include "panel/framework/FP_Element.h"

// ---------------------------------------------------------------------------------------------

class TBeschriftung : public TFP_Element {
public:
  static const TElementClass Row;
  static constexpr int kMaxText = 60;
  // "Text", left aligned, Arial 9 pt black, 60 x 20, background following the panel.
  TBeschriftung();

  std::string LabelText = "Text";  // at most kMaxText characters
  TAlignment Alignment = taLeftJustify;
  TFont Font;  // Height in pixels as in the record (negative: character height)

  void SetLabelText(const std::string& text);  // cut to kMaxText; repaints
  // Widens (and heightens) the label so that its text fits, when the text is measurable.
  void GrowToText();
  void SetAlignment(TAlignment a);  // repaints

  void Paint(TCanvas& canvas) override;
  const TElementFields* ClassFields() const override;
  static const TFieldTable<TBeschriftung>& Fields();
  int EditProperties() override;
  bool IsPublished() const override { return false; }
};

// ---------------------------------------------------------------------------------------------

enum TBevelShape : uint8_t {
  bsBox = 0,
  bsFrame = 1,
  bsTopLine = 2,
  bsBottomLine = 3,
  bsLeftLine = 4,
  bsRightLine = 5
};
enum TBevelStyle : uint8_t { bsLowered = 0, bsRaised = 1 };

class TRahmen : public TFP_Element {
public:
  static const TElementClass Row;
  // A lowered box, background following the panel.
  TRahmen();

  // The bevel filling the inner area.
  struct TBevel {
    TBevelShape Shape = bsBox;
    TBevelStyle Style = bsLowered;
  } FrameBevel;

  void SetBevelShape(TBevelShape s);
  void SetBevelStyle(TBevelStyle s);

  void Paint(TCanvas& canvas) override;
  const TElementFields* ClassFields() const override;
  static const TFieldTable<TRahmen>& Fields();
  int EditProperties() override;
  bool IsPublished() const override { return false; }
};

// ---------------------------------------------------------------------------------------------

enum TShapeType : uint8_t {
  stRectangle = 0,
  stSquare = 1,
  stRoundRect = 2,
  stRoundSquare = 3,
  stEllipse = 4,
  stCircle = 5
};

class TFlaeche : public TFP_Element {
public:
  static const TElementClass Row;
  // A rectangle, black pen 1 pixel wide, white fill.
  TFlaeche();

  // The figure filling the inner area.
  struct TShape {
    TShapeType Shape = stRectangle;
    TColor PenColor = clBlack;
    int PenWidth = 1;
    TColor BrushColor = clWhite;
  } ShapeControl;

  void SetShape(TShapeType s);
  void SetPen(TColor color, int width);
  void SetBrushColor(TColor color);

  void Paint(TCanvas& canvas) override;
  const TElementFields* ClassFields() const override;
  static const TFieldTable<TFlaeche>& Fields();
  int EditProperties() override;
  bool IsPublished() const override { return false; }
};

// ---------------------------------------------------------------------------------------------

class TLogo : public TFP_Element {
public:
  static const TElementClass Row;
  static constexpr int kPlaceholderSize = 40;
  static constexpr int kMaxFileName = 255;
  // No picture file, hint "Bitmap", the placeholder picture.
  TLogo();

  std::string PictureFile;  // stored path (Windows-1252, "\" or "/")
  std::vector<std::string> DataFiles() const override { return {PictureFile}; }
  TPicture LogoImage;  // stretched over the inner area

  // PictureFile := FindDataFile(PictureFile); loads the file when it exists and is a BMP, GIF or
  // JPEG picture the program can read, else the placeholder.
  void LoadPicture();
  // The 40 x 40 white picture with a black outline and a black cross; the element takes its
  // size plus the frame.
  void ShowPlaceholder();
  // Width and height of the element := picture + 2 x frame width.
  void SizeToPicture();

  void Paint(TCanvas& canvas) override;
  const TElementFields* ClassFields() const override;
  static const TFieldTable<TLogo>& Fields();
  int EditProperties() override;
  void EditFrameAndBackground() override;
};

// Width and height of a BMP, GIF or JPEG file from its header (native path); false when the file
// cannot be read or is none of these.
bool ReadPictureSize(const std::string& nativePath, int& width, int& height);

// ---------------------------------------------------------------------------------------------

enum TOrientierung : uint8_t { rechts = 0, links = 1, oben = 2, unten = 3 };

class TSkale : public TFP_Element {
public:
  static const TElementClass Row;
  // 20 intervals, long tick every 5th from the 1st, flat ticks (oben), black; 200 x 30.
  TSkale();

  int SKTeile = 20;        // number of intervals, 1..100
  int SKGrossSchritt = 5;  // a long tick every n ticks, 1..100
  int SKGrossStart = 1;    // number of the first long tick, 1..100
  TOrientierung SKOrientierung = oben;
  TColor ScaleColor = clBlack;

  // Each holds its value within 1..100 and repaints.
  void SetSKTeile(int v);
  void SetSKGrossSchritt(int v);
  void SetSKGrossStart(int v);
  void SetSKOrientierung(TOrientierung o);

  void Paint(TCanvas& canvas) override;
  const TElementFields* ClassFields() const override;
  static const TFieldTable<TSkale>& Fields();
  int EditProperties() override;
  bool IsPublished() const override { return false; }
};
