// The designer's decorations: records, paint, properties dialogs, and the element classes by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "panel/framework/Decorations.h"
#include "panel/framework/ElementClasses.h"
#include "support/ElementCanvas.h"
#include "services/Globals.h"
#include "support/ScriptedPropDialog.h"
#include "support/TempDir.h"
#include "support/RecordBytes.h"
#include "support/StateScope.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Fixture for the tests of the five decoration classes. SetUp puts the global settings the
// elements read into a known state and creates the program and project folders inside a temporary
// directory, so a picture written to prog/Data can be found by its bare name.
class DecorationTest : public ::testing::Test {
protected:
  void SetUp() override {
    ProgramSettings().PanelColor = kDefaultPanelColor;
    RunState().DefaultElementPos = {};
    // ProgramDir carries its trailing slash, while ProjectDir is set without one.
    ProgramSettings().ProgramDir = (dir_ / "prog").string() + "/";
    ProgramSettings().ProjectDir = (dir_ / "proj").string();
    std::filesystem::create_directories(dir_ / "prog" / "Data");
    std::filesystem::create_directories(dir_ / "proj");
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // Must stay declared before dir_: members are initialised in declaration order, and dir_ takes
  // its value from tmp_.Path().
  TempDir tmp_;
  std::filesystem::path dir_{tmp_.Path()};
  StateScope state_;
};

// The class's own part: everything after the base record.
Bytes OwnPart(TFP_Element& e) {
  // A plain TFP_Element writes just the base record, so its length tells where the part of the
  // derived class begins in the record of e.
  TFP_Element base;
  Bytes all = ElementRecord(e);
  // The base part is as long as that of any element with the same hint, header and footer.
  base.SetHint(e.Hint());
  // Only the length is taken from this record, not its contents. The cut is right as long as the
  // base values of e encode to as many bytes as the defaults do, so give e no base setting that
  // lengthens its record without copying it to base as well.
  size_t baseLen = ElementRecord(base).size();
  return Bytes(all.begin() + (long)baseLen, all.end());
}

// Writes a minimal picture file for the logo tests, with w and h where a size reader looks for
// them.
void WriteBmp(const std::string& path, int w, int h) {
  // 24-bit bottom-up bitmap, every pixel blue.
  int row = (w * 3 + 3) & ~3;
  // Rows are padded to a multiple of four bytes. Width 30 needs 90 bytes and gets 92, so 30 x 12
  // gives 54 + 92 * 12 = 1158 bytes.
  int size = 54 + row * h;
  Bytes b(size, 0);
  // Stores the value low byte first at any offset, whatever the byte order or alignment rules of
  // the machine.
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (uint8_t)(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  b[26] = 1;
  b[28] = 24;
  // A pixel is stored as blue, green, red, so setting the first of its three bytes is enough; the
  // padding bytes stay zero.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b[54 + y * row + x * 3] = 0xFF;
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before a test reads it.
  std::ofstream(path, std::ios::binary).write((const char*)b.data(), size);
}

// ---- TBeschriftung ----

TEST_F(DecorationTest, LabelDefaultsAndOwnRecordBytes) {
  TBeschriftung l;
  EXPECT_EQ(l.LabelText, "Text");
  EXPECT_EQ(l.Width(), 60);
  EXPECT_EQ(l.Height(), 20);
  EXPECT_TRUE(l.BackgroundFollowsPanel);
  EXPECT_FALSE(l.WebTitle);
  EXPECT_FALSE(l.IsPublished());
  // Heights are negative pixel counts at 96 dots per inch: 9 * 96 / 72 = 12.
  EXPECT_EQ(l.Font.Height, -12);  // Arial 9 pt

  Bytes own = OwnPart(l);
  // The fields in order: font name (length byte and 31 characters), height, style, colour,
  // alignment, text (length byte and 60 characters), width and height. That makes 108 bytes and
  // puts the alignment at 39, the text at 43 and the width at 104.
  ASSERT_EQ(own.size(), 32u + 2 + 1 + 4 + 4 + 61 + 4);
  EXPECT_EQ(own[0], 5);
  EXPECT_EQ(std::string(own.begin() + 1, own.begin() + 6), "Arial");
  // The last byte of the name field: the unused rest behind "Arial" is zero, so equal labels give
  // equal bytes.
  EXPECT_EQ(own[31], 0);
  // As a 16-bit number -12 is 0xFFF4, stored low byte first.
  EXPECT_EQ(own[32], 0xF4);  // -12
  EXPECT_EQ(own[33], 0xFF);
  EXPECT_EQ(own[34], 0);  // style
  EXPECT_EQ(own[39], 0);  // alignment left
  EXPECT_EQ(own[43], 4);  // "Text"
  EXPECT_EQ(std::string(own.begin() + 44, own.begin() + 48), "Text");
  EXPECT_EQ(own[104], 60);  // width
  EXPECT_EQ(own[106], 20);  // height
}

TEST_F(DecorationTest, LabelRecordRoundTrip) {
  TBeschriftung a;
  // The setter cuts 70 characters to 60, the most that the 61-byte text field can hold beside its
  // length byte.
  a.SetLabelText(std::string(70, 'y'));
  EXPECT_EQ(a.LabelText.size(), 60u);
  a.Font = TFont{"Courier New", -20, fsBold | fsUnderline, 0x123456, 0};
  a.SetAlignment(taCenter);
  a.SetBounds(1, 2, 90, 33);
  Bytes bytes = ElementRecord(a);
  TBeschriftung b;
  // The result matches the record length, so the reader consumed the whole record and stopped at
  // its end.
  EXPECT_EQ(ReadElement(b, bytes, 44), (int64_t)bytes.size());
  EXPECT_EQ(b.LabelText, a.LabelText);
  EXPECT_EQ(b.Font, a.Font);
  EXPECT_EQ(b.Alignment, taCenter);
  EXPECT_EQ(b.Width(), 90);
  EXPECT_EQ(b.Height(), 33);
  // Writing the copy again also catches fields that are not compared one by one above.
  EXPECT_EQ(ElementRecord(b), bytes);
}

TEST_F(DecorationTest, LabelAlignmentOnlyFromVersion3AndOnlyKnownValues) {
  TBeschriftung a;
  a.SetAlignment(taRightJustify);
  Bytes bytes = ElementRecord(a);
  // Offset of the alignment field: after the base record, font name, height, style, colour.
  size_t at = bytes.size() - (61 + 4) - 4;
  TBeschriftung b;
  // Centre is neither the default nor the value in the record, so finding it again after the read
  // proves that the unknown number 7 was ignored and the old value kept.
  b.SetAlignment(taCenter);
  Bytes seven = bytes;
  seven[at] = 7;
  ReadElement(b, seven, 44);
  EXPECT_EQ(b.Alignment, taCenter);

  // The same own part behind a version-2 base record (ZIndex and transparency only).
  Bytes v2 = {0x02, 0x00, 0x08};
  // This own part still holds the right alignment of a, in the same 108-byte layout.
  Bytes own = OwnPart(a);
  v2.insert(v2.end(), own.begin(), own.end());
  TBeschriftung c;
  EXPECT_EQ(ReadElement(c, v2, 2), (int64_t)v2.size());
  // The alignment stays at its default although the record says right. Its four bytes are still
  // consumed, otherwise the text behind them would be read from the wrong place and the length
  // above would not match.
  EXPECT_EQ(c.Alignment, taLeftJustify);
  EXPECT_EQ(c.LabelText, "Text");
}

TEST_F(DecorationTest, LabelTextIsRightAlignedAndClipped) {
  TBeschriftung l;
  l.SetBounds(0, 0, 60, 20);
  l.SetAlignment(taRightJustify);
  ElementCanvas c;
  l.Paint(c);
  auto text = c.Of("Text");
  ASSERT_EQ(text.size(), 1u);
  // "Text" has four characters of the canvas's fixed width, so the text starts that far left of
  // the right edge at 60.
  EXPECT_EQ(text[0].R.Left, 60 - 4 * c.CharWidth);  // flush with the right edge
  EXPECT_EQ(text[0].R.Top, (20 - c.TextH) / 2);
  // A clear brush keeps the text from filling its own background.
  EXPECT_EQ(text[0].Brush.Style, TBrushStyle::bsClear);
  EXPECT_EQ(text[0].Font.Name, "Arial");

  l.SetBorderWidth(3);
  l.SetAlignment(taLeftJustify);
  l.SetLabelText(std::string(40, 'w'));
  ElementCanvas c2;
  l.Paint(c2);
  ASSERT_EQ(c2.Of("Clip").size(), 1u);
  // The clip area is the element less the border of 3 on each side: 60 x 20 becomes 3 to 57 and 3
  // to 17.
  EXPECT_EQ(c2.Of("Clip")[0].R, (TRect{3, 3, 57, 17}));
  EXPECT_EQ(c2.Of("Text")[0].R.Left, 3);
  // The clip is lifted as the last call, so whatever is painted next on the same canvas is not cut
  // to this label.
  EXPECT_EQ(c2.Calls.back().Op, "ResetClip");

  l.SetAlignment(taCenter);
  ElementCanvas c3;
  l.Paint(c3);
  // The border is equal on both sides and cancels out of the formula. A text wider than the label
  // gets a negative start, and the clip cuts off both ends.
  EXPECT_EQ(c3.Of("Text")[0].R.Left, (60 - 40 * c3.CharWidth) / 2);
}

TEST_F(DecorationTest, LabelDialog) {
  // The dialog tests share one pattern: answers are scripted first, EditProperties then runs
  // against them without a user, and LastShown tells afterwards which rows were offered.
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TBeschriftung l;
  l.userEdit = true;
  // The background follows the panel: no "Hintergrund" row.
  dlg.SetText("Text", "Hallo")
      .SetFont("Schriftart", "Courier New", 12)
      .SetFontStyle("Stil", fsItalic)
      .PickColor("Farbe", 0x0000FF)
      .Choose("Ausrichtung", "Rechts")
      .Ok();
  EXPECT_EQ(l.EditProperties(), mrOk);
  const auto& shown = dlg.LastShown();
  EXPECT_EQ(shown.Caption, "Text");
  EXPECT_EQ(shown.HelpContext, 0);
  EXPECT_FALSE(shown.Has("Hintergrund"));
  EXPECT_EQ(shown.Row("Text").Width, 190);
  EXPECT_EQ(shown.Row("Ausrichtung").Items, (std::vector<std::string>{"Links", "Mitte", "Rechts"}));
  // This row is there because userEdit is set, and it comes last; with userEdit off it is missing,
  // as checked below.
  EXPECT_EQ(shown.Rows.back().Caption, "Zur Laufzeit einstellbar");
  EXPECT_EQ(l.LabelText, "Hallo");
  EXPECT_EQ(l.Font.Name, "Courier New");
  // The dialog takes points and the font stores pixels: 12 * 96 / 72 = 16, negative as in the
  // default font.
  EXPECT_EQ(l.Font.Height, -16);
  EXPECT_EQ(l.Font.Style, fsItalic);
  EXPECT_EQ(l.Font.Color, 0x0000FF);
  EXPECT_EQ(l.Alignment, taRightJustify);

  // With its own background the row is offered; Cancel changes nothing.
  l.BackgroundFollowsPanel = false;
  l.userEdit = false;
  dlg.SetText("Text", "Nein").PickColor("Hintergrund", 0x00FF00).Cancel();
  l.EditProperties();
  EXPECT_TRUE(dlg.LastShown().Has("Hintergrund"));
  EXPECT_FALSE(dlg.LastShown().Has("Zur Laufzeit einstellbar"));
  EXPECT_EQ(l.LabelText, "Hallo");
  EXPECT_NE(l.HintergrundFarbe, 0x00FF00);
}

// ---- TRahmen ----

TEST_F(DecorationTest, FrameRecordAndBottomLine) {
  TRahmen f;
  EXPECT_EQ(f.FrameBevel.Shape, bsBox);
  EXPECT_EQ(f.FrameBevel.Style, bsLowered);
  EXPECT_TRUE(f.BackgroundFollowsPanel);
  f.SetBounds(0, 0, 100, 40);
  Bytes own = OwnPart(f);
  // Width and height as 16-bit numbers, then one byte each for shape and style. Box and lowered
  // are both stored as 0.
  EXPECT_EQ(own, (Bytes{100, 0, 40, 0, 0, 0}));

  Bytes bytes = ElementRecord(f);
  bytes[bytes.size() - 2] = 3;  // bottom line
  bytes[bytes.size() - 1] = 1;  // raised
  TRahmen g;
  EXPECT_EQ(ReadElement(g, bytes, 44), (int64_t)bytes.size());
  EXPECT_EQ(g.FrameBevel.Shape, bsBottomLine);
  EXPECT_EQ(g.FrameBevel.Style, bsRaised);
  ElementCanvas c;
  g.Paint(c);
  auto lines = c.Of("Line");
  ASSERT_EQ(lines.size(), 2u);
  // The line is two pixels thick at the bottom of the height of 40: one row at 38 and one at 39,
  // in different colours to give the relief.
  EXPECT_EQ(lines[0].R, (TRect{0, 38, 100, 38}));
  EXPECT_EQ(lines[0].Pen.Color, clBtnHighlight);  // raised: light above
  EXPECT_EQ(lines[1].R, (TRect{0, 39, 100, 39}));
  EXPECT_EQ(lines[1].Pen.Color, clBtnShadow);

  Bytes bad = ElementRecord(f);
  // An unknown shape number is a read error here, unlike the unknown alignment of a label, which
  // is skipped.
  bad[bad.size() - 2] = 6;
  TRahmen h;
  EXPECT_THROW(ReadElement(h, bad, 44), EReadError);
}

TEST_F(DecorationTest, FrameDialogAppliesOnlyOnOk) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TRahmen f;
  dlg.Choose("Stil", "Linie Oben").Choose("Linie", "Erh\xF6hung").Cancel();
  f.EditProperties();
  EXPECT_EQ(f.FrameBevel.Shape, bsBox);
  EXPECT_EQ(dlg.LastShown().Caption, "Rahmen");
  EXPECT_EQ(dlg.LastShown().Row("Stil").Items,
            (std::vector<std::string>{"Rahmen", "Panel", "Linie Links", "Linie Rechts",
                                      "Linie Oben", "Linie Unten"}));
  // The dialog order is not the stored numbering: a box is 0 in the record but entry 1 here, and
  // so is a lowered line. The dialog has to translate in both directions.
  EXPECT_EQ(dlg.LastShown().Row("Stil").Index, 1);   // box = "Panel"
  EXPECT_EQ(dlg.LastShown().Row("Linie").Index, 1);  // lowered
  dlg.Choose("Stil", "Linie Oben").Choose("Linie", "Erh\xF6hung").Ok();
  f.EditProperties();
  EXPECT_EQ(f.FrameBevel.Shape, bsTopLine);
  EXPECT_EQ(f.FrameBevel.Style, bsRaised);
  // The entry "Rahmen" means the frame shape, not the default shape of a TRahmen, which is listed
  // as "Panel".
  dlg.Choose("Stil", "Rahmen").Ok();
  f.EditProperties();
  EXPECT_EQ(f.FrameBevel.Shape, bsFrame);
}

// ---- TFlaeche ----

TEST_F(DecorationTest, ShapeRecordAndFigures) {
  TFlaeche s;
  s.SetBounds(0, 0, 100, 40);
  s.SetShape(stRoundSquare);
  s.SetPen(0x0000FF, 3);
  s.SetBrushColor(0x00FF00);
  Bytes own = OwnPart(s);
  // In order: shape, brush colour, pen colour, pen width, width and height, 15 bytes in all.
  // Colours keep red in the low byte, so the red pen 0x0000FF is stored as FF 00 00 00 and the
  // green brush as 00 FF 00 00.
  EXPECT_EQ(own, (Bytes{3, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 3, 0, 100, 0, 40, 0}));
  Bytes bytes = ElementRecord(s);
  TFlaeche t;
  EXPECT_EQ(ReadElement(t, bytes, 44), (int64_t)bytes.size());
  EXPECT_EQ(t.ShapeControl.Shape, stRoundSquare);
  EXPECT_EQ(t.ShapeControl.PenWidth, 3);
  EXPECT_EQ(t.ShapeControl.PenColor, 0x0000FF);
  EXPECT_EQ(t.ShapeControl.BrushColor, 0x00FF00);
  EXPECT_EQ(ElementRecord(t), bytes);

  // Circle in a 100 x 40 area, pen 1: a centred 40 x 40 figure.
  t.SetShape(stCircle);
  t.SetPen(clBlack, 1);
  ElementCanvas c;
  t.Paint(c);
  ASSERT_EQ(c.Of("Ellipse").size(), 1u);
  // The side is the smaller of 100 and 40, and the rest is split evenly: (100 - 40) / 2 = 30, so
  // the figure reaches from 30 to 70.
  EXPECT_EQ(c.Of("Ellipse")[0].R, (TRect{30, 0, 70, 40}));
  t.SetShape(stRectangle);
  ElementCanvas c2;
  t.Paint(c2);
  EXPECT_EQ(c2.Of("Rectangle").back().R, (TRect{0, 0, 100, 40}));
  EXPECT_EQ(c2.Of("Rectangle").back().Brush.Color, 0x00FF00);
  t.SetShape(stRoundRect);
  ElementCanvas c3;
  t.Paint(c3);
  auto polygons = c3.Of("Polygon");
  ASSERT_EQ(polygons.size(), 1u);
  // Polygon points are pixels that get drawn, so the largest allowed are 99 and 39, whereas the
  // rectangle above ends at 100 and 40, just outside.
  for (TPoint p : polygons[0].Pts) {
    EXPECT_GE(p.X, 0);
    EXPECT_LE(p.X, 99);
    EXPECT_GE(p.Y, 0);
    EXPECT_LE(p.Y, 39);
  }

  Bytes bad = bytes;
  // The own part is 15 bytes long, so this is its first byte, the shape; 9 is no known figure.
  bad[bad.size() - 15] = 9;
  TFlaeche u;
  EXPECT_THROW(ReadElement(u, bad, 44), EReadError);
}

TEST_F(DecorationTest, ShapeDialog) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TFlaeche s;
  dlg.Choose("Stil", "Quadrat, abgerundet")
      .SetSpin("Stiftbreite", 25)
      .PickColor("Stiftfarbe", 0x0000FF)
      .PickColor("F\xFCllfarbe", 0x00FFFF)
      .Ok();
  s.EditProperties();
  // The literal is split because "c" is a hexadecimal digit: written in one piece, the escape
  // would run on and swallow it.
  EXPECT_EQ(dlg.LastShown().Caption,
            "Fl\xE4"
            "che");
  EXPECT_EQ(dlg.LastShown().Row("Stil").Index, 2);  // was a rectangle
  EXPECT_EQ(dlg.LastShown().Row("Stiftbreite").Max, 20);
  EXPECT_EQ(s.ShapeControl.Shape, stRoundSquare);
  // The script asked for 25, and the row's maximum of 20 holds it.
  EXPECT_EQ(s.ShapeControl.PenWidth, 20);
  EXPECT_EQ(s.ShapeControl.PenColor, 0x0000FF);
  EXPECT_EQ(s.ShapeControl.BrushColor, 0x00FFFF);
}

// ---- TLogo ----

TEST_F(DecorationTest, LogoPlaceholderAndMissingFile) {
  TLogo l;
  EXPECT_EQ(l.Hint(), "Bitmap");
  EXPECT_EQ(l.LogoImage.Kind, TPicture::Placeholder);
  EXPECT_EQ(l.Width(), 40);
  l.SetBorderWidth(2);
  // No such file exists, so loading has to fall back to the placeholder.
  l.PictureFile = "C:\\Bilder\\gone.bmp";
  l.LoadPicture();
  EXPECT_EQ(l.LogoImage.Kind, TPicture::Placeholder);
  // The placeholder area of 40 plus the border of 2 on both sides gives 44; it is painted from 2
  // to 42.
  EXPECT_EQ(l.Width(), 44);
  EXPECT_EQ(l.Height(), 44);
  ElementCanvas c;
  l.Paint(c);
  EXPECT_EQ(c.Of("Rectangle").back().R, (TRect{2, 2, 42, 42}));
  EXPECT_EQ(c.Of("Rectangle").back().Brush.Color, clWhite);
  EXPECT_EQ(c.Of("Line").size(), 2u);
}

TEST_F(DecorationTest, LogoLoadsPictureSizes) {
  WriteBmp(Path("prog/Data/logo.bmp"), 30, 12);
  TLogo l;
  // The stored folder does not exist here. The picture is still found because its bare name is
  // looked up in prog/Data without regard to case.
  l.PictureFile = "D:\\anywhere\\LOGO.BMP";
  l.LoadPicture();
  EXPECT_EQ(l.LogoImage.Kind, TPicture::File);
  EXPECT_EQ(l.LogoImage.Width, 30);
  EXPECT_EQ(l.LogoImage.Height, 12);
  EXPECT_EQ(l.Width(), 40);  // loading keeps the element's size
  l.SizeToPicture();
  EXPECT_EQ(l.Width(), 30);
  ElementCanvas c;
  l.Paint(c);
  ASSERT_EQ(c.Of("Picture").size(), 1u);
  EXPECT_EQ(c.Of("Picture")[0].R, (TRect{0, 0, 30, 12}));

  // GIF and JPEG headers; something else is no picture.
  {
    // A GIF keeps its size right behind the signature, width first and low byte first: 7 x 9.
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 7, 0, 9, 0, 0, 0, 0};
    std::ofstream(Path("a.gif"), std::ios::binary).write((const char*)gif.data(), gif.size());
    // A JPEG has to be walked segment by segment: the first one, of length 4, is skipped to reach
    // the FF C0 segment. There the height comes first and the high byte leads: 0x0021 = 33 and
    // 0x0102 = 258.
    Bytes jpg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x00, 0x00, 0xFF, 0xC0, 0x00,
                 0x0B, 0x08, 0x00, 0x21, 0x01, 0x02, 0x01, 0x01, 0x11, 0x00};
    std::ofstream(Path("a.jpg"), std::ios::binary).write((const char*)jpg.data(), jpg.size());
    std::ofstream(Path("a.txt")) << "not a picture";
  }
  int w = 0, h = 0;
  EXPECT_TRUE(ReadPictureSize(Path("a.gif"), w, h));
  EXPECT_EQ(w, 7);
  EXPECT_EQ(h, 9);
  EXPECT_TRUE(ReadPictureSize(Path("a.jpg"), w, h));
  EXPECT_EQ(w, 258);
  EXPECT_EQ(h, 33);
  EXPECT_FALSE(ReadPictureSize(Path("a.txt"), w, h));
  EXPECT_FALSE(ReadPictureSize(Path("none.bmp"), w, h));
  l.PictureFile = Path("a.txt");
  l.LoadPicture();
  // A failed load also drops the picture that was shown before.
  EXPECT_EQ(l.LogoImage.Kind, TPicture::Placeholder);
  // A picture larger than an element may be shows the placeholder as well.
  struct Size {
    int w, h;
    bool shown;
  } sizes[] = {{16384, 8, true},
               {4000, 4000, true},
               {16385, 8, false},
               {8, 16385, false},
               {6000, 6000, false}};
  // Two limits apply. A side may be 16384 but not 16385, and the area is bounded too: 4000 x 4000
  // is shown, while 6000 x 6000 is refused although both sides are well within range.
  for (const Size& s : sizes) {
    // The header alone is enough, since the size is taken from it; 16384 becomes the bytes 00 40.
    Bytes gif = {'G',
                 'I',
                 'F',
                 '8',
                 '9',
                 'a',
                 uint8_t(s.w),
                 uint8_t(s.w >> 8),
                 uint8_t(s.h),
                 uint8_t(s.h >> 8),
                 0,
                 0,
                 0};
    std::ofstream(Path("big.gif"), std::ios::binary).write((const char*)gif.data(), gif.size());
    TLogo big;
    big.PictureFile = Path("big.gif");
    big.LoadPicture();
    EXPECT_EQ(big.LogoImage.Kind, s.shown ? TPicture::File : TPicture::Placeholder)
        << s.w << " x " << s.h;
  }
}

TEST_F(DecorationTest, LogoRecord) {
  WriteBmp(Path("prog/Data/pic.bmp"), 8, 6);
  TLogo a;
  a.PictureFile = "pic.bmp";
  a.LoadPicture();
  // Set after loading, so that the record holds a size different from the 8 x 6 of the picture.
  a.SetBounds(0, 0, 80, 60);
  Bytes own = OwnPart(a);
  // The file name field is a length byte and 255 characters; the width follows at 256 and the
  // height at 258.
  ASSERT_EQ(own.size(), 256u + 4);
  EXPECT_EQ(own[0], a.PictureFile.size());
  EXPECT_EQ(own[256], 80);
  EXPECT_EQ(own[258], 60);
  Bytes bytes = ElementRecord(a);
  TLogo b;
  EXPECT_EQ(ReadElement(b, bytes, 44), (int64_t)bytes.size());
  EXPECT_EQ(b.LogoImage.Kind, TPicture::File);
  EXPECT_EQ(b.Width(), 80);  // the size comes from the base record
  EXPECT_EQ(ElementRecord(b), bytes);

  // Client width 0: nothing is loaded.
  Bytes zero = bytes;
  // The low byte of the stored width. Its high byte is already 0 for a width of 80, so the whole
  // width becomes 0; the file name is still read.
  zero[zero.size() - 4] = 0;
  TLogo c;
  ReadElement(c, zero, 44);
  EXPECT_EQ(c.PictureFile, a.PictureFile);
  EXPECT_EQ(c.LogoImage.Kind, TPicture::Placeholder);
}

TEST_F(DecorationTest, LogoDialog) {
  WriteBmp(Path("prog/Data/big.bmp"), 50, 25);
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TLogo l;
  dlg.SetText("Bitmap", "big.bmp").SetChecked("Gr\xF6sse 1:1", true).Cancel();
  l.EditProperties();
  EXPECT_EQ(dlg.LastShown().Caption, "Bitmap");
  EXPECT_EQ(dlg.LastShown().Row("Bitmap").Width, 300);
  EXPECT_TRUE(l.PictureFile.empty());
  dlg.SetText("Bitmap", "big.bmp").SetChecked("Gr\xF6sse 1:1", true).Ok();
  l.EditProperties();
  EXPECT_EQ(l.LogoImage.Kind, TPicture::File);
  EXPECT_EQ(l.Width(), 50);
  EXPECT_EQ(l.Height(), 25);
  // "1:1" starts unticked every time.
  dlg.Ok();
  l.SetBounds(0, 0, 10, 10);
  l.EditProperties();
  EXPECT_FALSE(dlg.LastShown().Row("Gr\xF6sse 1:1").Checked);
  // Without the tick, OK leaves the element at 10 although the picture is 50 wide.
  EXPECT_EQ(l.Width(), 10);
}

// ---- TSkale ----

TEST_F(DecorationTest, ScaleTicks) {
  TSkale s;
  EXPECT_EQ(s.Width(), 200);
  EXPECT_EQ(s.Height(), 30);
  ElementCanvas c;
  s.Paint(c);
  auto lines = c.Of("Line");
  std::vector<int> longAt, shortAt;
  for (const auto& l : lines) {
    EXPECT_EQ(l.R.Left, l.R.Right);  // vertical ticks
    EXPECT_EQ(l.Pen.Color, clBlack);
    // The two kinds are told apart by length and direction: long ticks run from the top over the
    // full 30, short ones from the bottom edge up to 15.
    if (l.R.Top == 0 && l.R.Bottom == 30) longAt.push_back(l.R.Left);
    else if (l.R.Top == 30 && l.R.Bottom == 15) shortAt.push_back(l.R.Left);
    else ADD_FAILURE() << "unexpected line";
  }
  ASSERT_EQ(shortAt.size(), 21u);
  // 20 divisions need 21 ticks, spread over pixels 0 to 199 and rounded down: the second is at 199
  // / 20 = 9 and the last at exactly 199. Positions with a long tick get a short one too.
  for (int i = 1; i <= 21; ++i) EXPECT_EQ(shortAt[i - 1], (199 * (i - 1)) / 20);
  std::vector<int> expectLong;
  // Long ticks start at number 1 and repeat every 5, giving the pixels 0, 49, 99, 149 and 199.
  for (int i : {1, 6, 11, 16, 21}) expectLong.push_back((199 * (i - 1)) / 20);
  EXPECT_EQ(longAt, expectLong);
}

TEST_F(DecorationTest, ScaleSettersHoldTheirRange) {
  TSkale s;
  // These three numbers are held to 1 to 100 rather than refused.
  s.SetSKTeile(0);
  EXPECT_EQ(s.SKTeile, 1);
  s.SetSKTeile(500);
  EXPECT_EQ(s.SKTeile, 100);
  s.SetSKGrossStart(-3);
  EXPECT_EQ(s.SKGrossStart, 1);
  s.SetSKGrossSchritt(101);
  EXPECT_EQ(s.SKGrossSchritt, 100);
}

TEST_F(DecorationTest, ScaleRecord) {
  TSkale a;
  a.SetSKTeile(10);
  a.SetSKGrossStart(2);
  a.SetSKGrossSchritt(3);
  a.SetSKOrientierung(links);
  a.ScaleColor = 0x0000FF;
  a.SetBounds(0, 0, 30, 200);
  Bytes own = OwnPart(a);
  // Divisions, start and step as 16-bit numbers, one byte of orientation, then the size. The
  // colour is a tagged integer of variable length: 255 does not fit a signed byte, so it takes the
  // tag 03 and two bytes.
  EXPECT_EQ(own, (Bytes{10, 0, 2, 0, 3, 0, 1, 30, 0, 200, 0, 0x03, 0xFF, 0x00}));
  Bytes bytes = ElementRecord(a);
  TSkale b;
  EXPECT_EQ(ReadElement(b, bytes, 44), (int64_t)bytes.size());
  EXPECT_EQ(ElementRecord(b), bytes);
  // Before version 40 there is no colour; the numbers go through their setters.
  TSkale c;
  Bytes old = {0x02, 0x00, 0x08, 0x03, 0xF0, 0xD8, 30, 0, 200, 0, 0x06, 0x00,
               0x08, 0x00, 0x02, 2,    0,    3,    0,  3, 30,  0, 200,  0};
  // The first 13 bytes of old are the base record. The own part follows with 00 02 = 512
  // divisions, start 2, step 3, orientation 3 at offset 19 and the size 30 x 200, where the record
  // ends.
  EXPECT_EQ(ReadElement(c, old, 39), (int64_t)old.size());
  EXPECT_EQ(c.SKTeile, 100);  // 512 held to 100
  EXPECT_EQ(c.SKOrientierung, unten);
  EXPECT_EQ(c.ScaleColor, clBlack);
  Bytes bad = old;
  // Orientation 4 is one past the largest stored value and is a read error, while the too large
  // number of divisions was merely held to its range.
  bad[19] = 4;
  EXPECT_THROW(ReadElement(c, bad, 39), EReadError);
}

TEST_F(DecorationTest, ScaleDialogTurnsTheScale) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TSkale s;
  dlg.Choose("Orientierung", "Links")
      .SetSpin("Teilungen", 8)
      .SetSpin("Abstand", 2)
      .SetSpin("Start", 3)
      .Ok();
  s.EditProperties();
  EXPECT_EQ(dlg.LastShown().Caption, "Skale");
  EXPECT_EQ(dlg.LastShown().Row("Orientierung").Items,
            (std::vector<std::string>{"Rechts", "Links", "Auf", "Ab"}));
  EXPECT_EQ(s.SKOrientierung, links);
  // Going from a lying to an upright scale swaps width and height: 200 x 30 becomes 30 x 200.
  EXPECT_EQ(s.Width(), 30);
  EXPECT_EQ(s.Height(), 200);
  EXPECT_EQ(s.SKTeile, 8);
  EXPECT_EQ(s.SKGrossSchritt, 2);
  EXPECT_EQ(s.SKGrossStart, 3);
  dlg.Choose("Orientierung", "Rechts").Ok();
  s.EditProperties();
  EXPECT_EQ(s.Width(), 30);  // upright to upright keeps the size
  dlg.Choose("Orientierung", "Ab").Ok();
  s.EditProperties();
  EXPECT_EQ(s.Width(), 200);
  EXPECT_EQ(s.Height(), 30);
}

TEST_F(DecorationTest, BrokenDecorationRecordsAreReadErrors) {
  // CreateElementByName below finds these classes only once they are registered.
  RegisterDecorationClasses();
  TBeschriftung l;
  TRahmen r;
  TFlaeche f;
  TLogo g;
  TSkale s;
  TFP_Element* all[] = {&l, &r, &f, &g, &s};
  for (TFP_Element* e : all) {
    Bytes full = ElementRecord(*e);
    // Cuts at 0, 7, 14 and so on are all shorter than the full record, so each of them must fail,
    // the empty one included.
    for (size_t n = 0; n < full.size(); n += 7) {
      // A new element for each cut keeps a half-read one from influencing the next.
      auto fresh = CreateElementByName(e->ClassName());
      Bytes part(full.begin(), full.begin() + (long)n);
      EXPECT_THROW(ReadElement(*fresh, part, 44), EReadError) << e->ClassName() << " cut at " << n;
    }
  }
  // A frame far larger than any screen (its own part starts with its size).
  TRahmen big;
  Bytes rec = ElementRecord(big);
  // The offset of the own part, which begins with the 16-bit width; the byte after it is the high
  // byte of that width.
  const size_t own = rec.size() - OwnPart(big).size();
  rec[own + 1] = 0x7F;  // width 32767 + low byte
  TRahmen n;
  EXPECT_THROW(ReadElement(n, rec, 44), EReadError);
  // A short string longer than its field.
  Bytes bytes = ElementRecord(l);
  // The length byte of the text field, counted back from the end over the size and the field
  // itself. The field holds 60 characters, so 61 must be refused; the setter would have cut it.
  bytes[bytes.size() - 4 - 61] = 61;
  TBeschriftung m;
  EXPECT_THROW(ReadElement(m, bytes, 44), EReadError);
}

// ---- class names ----

TEST(ElementClasses, DecorationsByName) {
  RegisterAllElementClasses();
  for (const char* name : DecorationClassNames) {
    auto e = CreateElementByName(name);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->ClassName(), name);
    EXPECT_TRUE(IsDecorationClass(name));
  }
  // Creating by name ignores case and yields the class's real name, whereas IsDecorationClass
  // wants the exact spelling.
  EXPECT_EQ(CreateElementByName("tskale")->ClassName(), "TSkale");
  EXPECT_FALSE(IsDecorationClass("tskale"));
  EXPECT_FALSE(IsDecorationClass("TDesign"));
  // Caught by hand, because the message has to be compared as well as the type; ADD_FAILURE
  // reports the case where nothing is thrown.
  try {
    CreateElementByName("TNoSuchElement");
    ADD_FAILURE();
  } catch (const EReadError& e) {
    EXPECT_STREQ(e.what(), "Klasse TNoSuchElement nicht gefunden");
  }
}

TEST(ElementClasses, RegistrationsRunOnceAndFirstEntryStays) {
  int runs = 0;
  // The callback is stored here and runs inside RegisterAllElementClasses. It refers to the local
  // runs, so it has to run before this test returns.
  AddElementRegistration([&] {
    ++runs;
    // Static, so that both descriptions outlive the callback that registers them.
    static const TElementClass kMeterAsScale{.Name = "TMeter", .Create = &MakeElement<TSkale>};
    static const TElementClass kMeterAsFrame{.Name = "TMETER", .Create = &MakeElement<TRahmen>};
    ElementClasses().Register(kMeterAsScale);
    // "TMETER" differs from "TMeter" in case alone and counts as the same name, so this second
    // entry is dropped.
    ElementClasses().Register(kMeterAsFrame);
  });
  EXPECT_TRUE(IsDisplayElementClass("TMeter"));
  EXPECT_TRUE(IsDisplayElementClass("tfp_scope"));
  EXPECT_FALSE(IsDisplayElementClass("TSchalter"));
  RegisterAllElementClasses();
  RegisterAllElementClasses();
  EXPECT_EQ(runs, 1);
  // A TSkale comes back, not a TRahmen: the first registration won, and the name was matched
  // without regard to case.
  EXPECT_EQ(CreateElementByName("tmeter")->ClassName(), "TSkale");
  auto names = RegisteredElementClasses();
  // The list of names keeps the spelling of the entry that stayed, once.
  EXPECT_EQ(std::count(names.begin(), names.end(), "TMeter"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "TMETER"), 0);
}

}  // namespace
