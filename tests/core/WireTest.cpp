// Wire segments, pin stubs, text labels and macro connectors: geometry, drawing, records.
#include <gtest/gtest.h>

#include "core/BT_Textlabel.h"
#include "core/RecordingCanvas.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"
#include "TestBlocks.h"
#include "support/RecordBytes.h"

// Checks exact numbers instead of pictures. Drawing goes to a RecordingCanvas whose stored calls
// are inspected, streaming goes through RecordBytes and LoadRecord, and dialogs are answered in
// advance by a TScriptedPropDialog. Tests that need stubs put real blocks on a TPlatine, because a
// stub gets its pin and position from its owner. The connector tests change the shared
// ProgramSettings and RunState and set them back by plain assignment, so an early exit in between
// would leak into later tests.
TEST(Segment, NormalizeOrdersEndPoints) {
  struct Case {
    TRect in, out;  // (x1, y1, x2, y2)
  };
  const Case cases[] = {
      {{100, 40, 20, 40}, {20, 40, 100, 40}},
      {{60, 200, 60, 80}, {60, 80, 60, 200}},
      {{20, 40, 100, 40}, {20, 40, 100, 40}},
      {{30, 30, 30, 30}, {30, 30, 30, 30}},
  };
  for (const Case& c : cases) {
    TSegment s(c.in.Left, c.in.Top, c.in.Right, c.in.Bottom);
    s.Normalize();
    EXPECT_EQ(Rect(s.x1, s.y1, s.x2, s.y2), c.out);
  }
}

TEST(Segment, ContainsInnerExcludesEnds) {
  // Inner means strictly between the ends and exactly on the line: for h that is x from 21 to 99
  // at y 40. A zero-length segment has no inside, so even its own point is refused.
  TSegment h(20, 40, 100, 40), v(60, 80, 60, 200), stub(50, 50, 50, 50);
  EXPECT_TRUE(h.ContainsInner({21, 40}));
  EXPECT_FALSE(h.ContainsInner({20, 40}));
  EXPECT_FALSE(h.ContainsInner({100, 40}));
  EXPECT_FALSE(h.ContainsInner({50, 41}));
  EXPECT_TRUE(v.ContainsInner({60, 199}));
  EXPECT_FALSE(v.ContainsInner({60, 80}));
  EXPECT_FALSE(v.ContainsInner({61, 100}));
  EXPECT_FALSE(stub.ContainsInner({50, 50}));
  EXPECT_FALSE(stub.ContainsInner({51, 50}));
}

TEST(Segment, RecordBytesAndRoundTrip) {
  // 300 is the one coordinate too large for a single signed byte, so the record must also use the
  // wider integer form.
  TSegment s(20, 40, 300, 40);
  s.DotAtEnd = 1;
  const std::vector<uint8_t> bytes = {0x02, 0x00, 0x02, 20, 0x02, 40,  0x03,
                                      0x2C, 0x01, 0x02, 40, 0x08, 0x09};
  EXPECT_EQ(RecordBytes(s), bytes);
  TSegment back;
  LoadRecord(back, bytes);
  EXPECT_EQ(Rect(back.x1, back.y1, back.x2, back.y2), Rect(20, 40, 300, 40));
  EXPECT_EQ(back.DotAtStart, 0);
  EXPECT_EQ(back.DotAtEnd, 1);
  // Each proper prefix, from 0 to 12 bytes, must throw, whether the cut falls between two values
  // or inside one.
  for (size_t n = 0; n < bytes.size(); ++n) {
    TSegment cut;
    EXPECT_THROW(
        LoadRecord(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + (std::ptrdiff_t)n)),
        EReadError);
  }
}

TEST(Segment, PaintBoundsAndHits) {
  TSegment s(20, 40, 100, 40);
  s.DotAtStart = 1;
  // The bounds reach 8 units past the line on each side: 20 - 8, 40 - 8, 100 + 8, 40 + 8.
  EXPECT_EQ(s.GetBounds(), Rect(12, 32, 108, 48));
  RecordingCanvas c;
  s.Paint(c);
  auto lines = c.Of(RecordingCanvas::Op::Line);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->pen.Color, clBlack);
  EXPECT_EQ(lines[0]->pen.Width, 3);
  auto dots = c.Of(RecordingCanvas::Op::Ellipse);
  ASSERT_EQ(dots.size(), 1u);
  // The dot's box runs from 6 units before the end point (20, 40) to 7 past it. Only the start has
  // a dot, hence the single ellipse.
  EXPECT_EQ(dots[0]->pts[0], Point(14, 34));
  EXPECT_EQ(dots[0]->pts[1], Point(27, 47));
  // Red when selected, and when wire states show it high.
  s.ShowPinStates = 1;
  s.LastHigh = 1;
  c.Clear();
  s.Paint(c);
  EXPECT_EQ(c.Of(RecordingCanvas::Op::Line)[0]->pen.Color, clRed);
  // The hit area is half open like the bounds: the left and top edges count, x = 108 does not.
  EXPECT_TRUE(s.HitTest({12, 32}, c));
  EXPECT_FALSE(s.HitTest({108, 40}, c));
  EXPECT_FALSE(s.HitPinTip({20, 40}).has_value());  // wires have no pin tips

  // Pin stubs draw nothing; their tip is the pin's.
  TPlatine board;
  // The body spans x 300 to 400 and the tips lie 40 units outside it, at (260, 340) and (440,
  // 340).
  auto* b = Place(board, new TBufferBlock(), 300, 300);
  TSegment* in = b->Inputs[0].Stub;
  TSegment* out = b->Outputs[0].Stub;
  c.Clear();
  in->Paint(c);
  EXPECT_TRUE(c.Calls.empty());
  // A click 5 and 10 units off still hits, and the answer is the tip itself, not the clicked
  // point. At 11 units, as in the next check, it misses.
  EXPECT_EQ(in->HitPinTip({265, 350}), std::optional<TPoint>(Point(260, 340)));
  EXPECT_FALSE(in->HitPinTip({271, 340}).has_value());
  EXPECT_EQ(out->HitPinTip({440, 340}), std::optional<TPoint>(Point(440, 340)));
  // The inversion area is where the pin meets the body.
  EXPECT_TRUE(in->HitPinArea({300, 345}, c));
  EXPECT_FALSE(in->HitPinArea({260, 340}, c));
  EXPECT_TRUE(out->HitPinArea({395, 340}, c));
  b->SetMirrored(true);
  // The stub is moved by hand to the mirrored tip, both ends together because a stub has no
  // length. Its area is then expected at the right body edge, x 400.
  in->x1 = in->x2 = b->Inputs[0].X;
  EXPECT_TRUE(in->HitPinArea({400, 340}, c));
  // Macro pins cannot be inverted by a click.
  auto* m = PlaceMacro(board, 1, 1, 1000, 300);
  EXPECT_FALSE(m->Inputs[0].Stub->HitPinArea({1000, 340}, c));
}

TEST(Segment, SelectingABlockSelectsAndRepaintsItsStubs) {
  // The observer is declared before the board, so it is destroyed after it and the board's pointer
  // to it stays valid throughout.
  struct Obs : BoardObserver {
    std::vector<TBauteil*> repainted;
    void RepaintObject(TPlatine&, TBauteil& item) override { repainted.push_back(&item); }
  } obs;
  TPlatine board;
  board.Observer = &obs;
  auto* b = Place(board, new TBufferBlock(), 300, 300);
  // Placing may report repaints too; they are dropped so that the list holds just what the
  // deselection causes.
  obs.repainted.clear();
  b->SetSelected(false);
  EXPECT_FALSE(b->Inputs[0].Stub->IsSelected());
  EXPECT_EQ(obs.repainted, (std::vector<TBauteil*>{b->Inputs[0].Stub, b->Outputs[0].Stub}));
}

TEST(Segment, StubsKnowTheirPinsAndWiresKnowNone) {
  TPlatine board;
  auto* b = Place(board, new TScriptBlock(2, 3), 300, 300);
  TSegment* wire = board.AddSegment({100, 100}, {200, 100});
  int stubs = 0;
  for (TBauteil* item : board.Items) {
    auto* s = dynamic_cast<TSegment*>(item);
    if (!s || s == wire) continue;
    ++stubs;
    // A stub is a segment like any other to the board and the streams.
    EXPECT_EQ(s->ClassName(), "TSegment");
    EXPECT_EQ(s->ItemKind(), TBauteil::TItemKind::Segment);
    ASSERT_TRUE(s->IsPinStub());
    EXPECT_EQ(s->OwnerBlock(), b);
    TPinList& pins = s->IsInput ? b->Inputs : b->Outputs;
    // Asserted, not expected, because the next lines index the pin list with this value.
    ASSERT_LT((size_t)s->PinIndex(), pins.size());
    EXPECT_EQ(s->Pin(), &pins[(size_t)s->PinIndex()]);
    EXPECT_EQ(pins[(size_t)s->PinIndex()].Stub, s);
    EXPECT_EQ(s->StartPoint(), s->EndPoint());
    EXPECT_TRUE(s->IsSelected());
  }
  // Three inputs and two outputs make five stubs.
  EXPECT_EQ(stubs, 5);
  EXPECT_FALSE(wire->IsPinStub());
  EXPECT_EQ(wire->AsPinStub(), nullptr);
  EXPECT_EQ(wire->OwnerBlock(), nullptr);
  // A wire answers 0 here, the same as the stub of a first pin, so the index alone cannot tell
  // them apart; IsPinStub or Pin can.
  EXPECT_EQ(wire->PinIndex(), 0);
  EXPECT_EQ(wire->Pin(), nullptr);
  // Stubs made again after a pin count change point at the new pins.
  b->SetInputCount(4);
  board.PinsChangedHandler(*b);
  for (size_t i = 0; i < b->Inputs.size(); ++i) {
    ASSERT_NE(b->Inputs[i].Stub, nullptr);
    EXPECT_EQ(b->Inputs[i].Stub->PinIndex(), (int)i);
    // Compared with the addresses in the list after the change, so a stub still holding an old pin
    // fails.
    EXPECT_EQ(b->Inputs[i].Stub->Pin(), &b->Inputs[i]);
  }
}

// ---- text labels ----

TEST(TextLabel, DefaultsHintAndPaint) {
  TText t;
  EXPECT_EQ(t.Text, "Text");
  EXPECT_EQ(t.Font.Name, "Arial");
  EXPECT_EQ(t.HasProperties, 1);
  EXPECT_EQ(t.HelpContext, 9000);
  // The hint is the type name, a carriage return and the quoted text. An empty text drops the
  // second line altogether instead of showing empty quotes.
  EXPECT_EQ(t.GetHint(), "Text\r\"Text\"");
  t.Text.clear();
  EXPECT_EQ(t.GetHint(), "Text");
  t.Text = "Hallo";
  t.X = 100;
  t.Y = 200;
  t.Font.Height = 20;
  RecordingCanvas c;
  t.SetSelected(true);
  t.Paint(c);
  // Extent: text width (5 x 10) + 30, text height.
  EXPECT_EQ(t.GetBounds(), Rect(100, 200, 180, 220));
  auto rects = c.Of(RecordingCanvas::Op::Rectangle);
  ASSERT_EQ(rects.size(), 1u);
  // The selection frame lies 2 units inside the bounds, and the text starts 10 units from the
  // left.
  EXPECT_EQ(rects[0]->pts[0], Point(102, 202));
  EXPECT_EQ(rects[0]->pts[1], Point(178, 218));
  const auto* text = c.FindText("Hallo");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->pts[0], Point(110, 200));
  EXPECT_EQ(text->font.Color, clRed);
  EXPECT_EQ(text->brush.Style, TBrushStyle::bsClear);
  t.MoveBy(20, -20);
  EXPECT_EQ(t.GetBounds(), Rect(120, 180, 200, 200));
}

TEST(TextLabel, RecordIsOneIntegerAnd94RawBytes) {
  TText t;
  t.Text = "Hi";
  t.Font.Name = "Arial";
  t.Font.Height = -27;
  t.Font.Style = 0x05;  // bold, underline
  t.Font.Color = RGB(1, 2, 3);
  t.X = 400;
  t.Y = -2;
  std::vector<uint8_t> bytes = RecordBytes(t);
  ASSERT_EQ(bytes.size(), 2u + 94u);
  std::vector<uint8_t> expected = {0x02, 0x00, 5, 'A', 'r', 'i', 'a', 'l'};
  // The 94 raw bytes are 32 for the font name (length and 31 characters), 11 for height, style,
  // colour and position, and 51 for the text (length and 50 characters). Unused room is zero.
  expected.resize(2 + 32, 0);
  // Two-byte values are stored low byte first, so the height -27, which is 0xFFE5, gives 0xE5,
  // 0xFF.
  for (uint8_t b : {0xE5, 0xFF, 0x05, 0x01, 0x02, 0x03, 0x00, 0x90, 0x01, 0xFE, 0xFF})
    expected.push_back(b);
  expected.push_back(2);
  expected.push_back('H');
  expected.push_back('i');
  expected.resize(96, 0);
  EXPECT_EQ(bytes, expected);

  TText back;
  LoadRecord(back, bytes);
  EXPECT_EQ(back.Text, "Hi");
  EXPECT_EQ(back.Font.Height, -27);
  EXPECT_EQ(back.Font.Style, 0x05);
  EXPECT_EQ(back.Font.Color, RGB(1, 2, 3));
  EXPECT_EQ(back.X, 400);
  EXPECT_EQ(back.Y, -2);
  // Bytes after a short string's length carry no meaning.
  std::vector<uint8_t> noisy = bytes;
  // The text's length sits at index 45 and "Hi" at 46 and 47, so index 50 is padding.
  noisy[2 + 32 + 11 + 5] = 'Z';
  TText again;
  LoadRecord(again, noisy);
  EXPECT_EQ(again.Text, "Hi");
  // A following value is read right after the 94 bytes.
  TMemoryStream s(bytes);
  s.Bytes().push_back(0x09);
  TReader r(s);
  TText t2;
  t2.LoadFromStream(s, r, 44);
  // This holds only if the raw bytes are taken exactly where the reader stands and the reader
  // continues behind them.
  EXPECT_TRUE(r.ReadBoolean());
}

TEST(TextLabel, CorruptRecordsAreReadErrors) {
  TText t;
  std::vector<uint8_t> bytes = RecordBytes(t);
  // The cuts fall before and inside the integer, right after it, inside the font name, inside the
  // 11 font and position bytes, and one byte before the end.
  for (size_t n : {0u, 1u, 2u, 20u, 40u, 95u}) {
    TText cut;
    EXPECT_THROW(
        LoadRecord(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + (std::ptrdiff_t)n)),
        EReadError)
        << n;
  }
  std::vector<uint8_t> longName = bytes;
  longName[2] = 32;  // more than 31 characters
  TText a;
  EXPECT_THROW(LoadRecord(a, longName), EReadError);
  std::vector<uint8_t> longText = bytes;
  // This is the text's length byte; 51 is one more than the text can hold.
  longText[2 + 32 + 11] = 51;
  TText b;
  EXPECT_THROW(LoadRecord(b, longText), EReadError);
}

TEST(TextLabel, LongTextsAreCutToTheirCapacity) {
  TText t;
  t.Text = std::string(60, 'x');
  t.Font.Name = std::string(40, 'F');
  TText back;
  // The cut must happen while saving, because a stored length above the capacity would make this
  // load throw.
  LoadRecord(back, RecordBytes(t));
  EXPECT_EQ(back.Text, std::string(50, 'x'));
  EXPECT_EQ(back.Font.Name, std::string(31, 'F'));
}

TEST(TextLabel, PropertiesDialog) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TText t;
  int repaints = 0;
  t.OnNeuZeichnen = [&](TText&) { ++repaints; };
  // Typed text obeys the same limit of 50 characters as the record.
  dlg.SetText(Translate("Text"), std::string(55, 'y'))
      .SetFont(Translate("Name"), "Courier New", 14)
      .Ok();
  EXPECT_EQ(t.EditProperties(), 1);
  const auto& shown = dlg.LastShown();
  EXPECT_EQ(shown.Caption, Translate("Text"));
  EXPECT_EQ(shown.HelpContext, 0);
  EXPECT_EQ(shown.Row(Translate("Name")).Number, 27);  // the size shown is |height|
  EXPECT_TRUE(shown.Has(Translate("Schriftart")));
  EXPECT_TRUE(shown.Has(Translate("Stil")));
  EXPECT_TRUE(shown.Has(Translate("Farbe")));
  EXPECT_EQ(t.Text, std::string(50, 'y'));
  EXPECT_EQ(t.Font.Name, "Courier New");
  EXPECT_EQ(t.Font.Height, 14);
  // Text and font both changed, yet the label asks for one repaint only.
  EXPECT_EQ(repaints, 1);
  // Cancel changes nothing.
  dlg.SetText(Translate("Text"), "other").Cancel();
  EXPECT_EQ(t.EditProperties(), 2);
  EXPECT_EQ(t.Text, std::string(50, 'y'));
  EXPECT_EQ(t.Font.Height, 14);
}

// ---- macro connectors ----

TEST(Connector, ShapeNamesAndRecord) {
  TBTPin c;
  EXPECT_EQ(c.InputCount, 1);
  EXPECT_EQ(c.OutputCount, 0);
  EXPECT_EQ(c.Inputs[0].Name, "");
  EXPECT_EQ(c.DesignatorPrefix, "Pin");
  EXPECT_EQ(c.HelpContext, 18520);
  const std::pair<int, const char*> names[] = {
      {0, "Pin (Makros)"}, {1, "Macro pin"}, {2, "Broche macro"}};
  // One object is asked three times, so the name must follow the current language at each call and
  // not be kept from construction.
  for (auto [lang, name] : names) {
    ProgramSettings().CurrentLanguage = (uint8_t)lang;
    EXPECT_EQ(c.GetTypeName(), name);
  }
  // The hint below and the caption in the next test expect the name belonging to language 0.
  ProgramSettings().CurrentLanguage = 0;
  c.Number = 2;
  c.PinName = "CLK";
  EXPECT_EQ(c.GetHint(), "Pin 2\rPin (Makros)\rCLK");
  c.PinName = "LONGNAME";
  TBTPin back;
  LoadRecord(back, RecordBytes(c));
  // The record keeps five characters of a pin name.
  EXPECT_EQ(back.PinName, "LONGN");
  // Connectors show no state markers and their input always shows low.
  RecordingCanvas canvas;
  // Set to running because that is when markers could appear; a stopped simulation would prove
  // less.
  RunState().SimRunning = true;
  back.PaintLiveState(canvas);
  EXPECT_TRUE(canvas.Calls.empty());
  back.PaintPinStates(canvas);
  EXPECT_EQ(canvas.Of(RecordingCanvas::Op::Line)[0]->pen.Color, clBlack);
  RunState().SimRunning = false;
}

TEST(Connector, PropertiesDialogCutsTheNameAndNotifies) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TBTPin c;
  int notified = 0;
  c.OnNameChanged = [&](TBTPin&) { ++notified; };
  dlg.SetText(Translate("Bezeichnung"), "ABCDEFG").Ok();
  EXPECT_EQ(c.EditProperties(), 1);
  // The dialog cuts to the same five characters as the record.
  EXPECT_EQ(c.PinName, "ABCDE");
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(dlg.LastShown().Caption, "Pin (Makros)");
}
