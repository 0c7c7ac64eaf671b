// Pins, geometry, bounds, pin reading and writing, and the block record.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>

#include "core/RecordingCanvas.h"
#include "services/Helpers.h"
#include "services/Translate.h"
#include "TestBlocks.h"
#include "support/RecordBytes.h"

namespace {

TScriptBlock MakeBlock(int in, int out) { return TScriptBlock(out, in); }

std::vector<int> InputYs(TIOBauteil& b) {
  std::vector<int> ys;
  for (auto& p : b.Inputs) ys.push_back(p.Y - b.Y);
  return ys;
}
std::vector<int> OutputYs(TIOBauteil& b) {
  std::vector<int> ys;
  for (auto& p : b.Outputs) ys.push_back(p.Y - b.Y);
  return ys;
}

}  // namespace

TEST(IobtGeometry, PinPositionsByCounts) {
  struct Case {
    int in, out;
    bool mirrored;
    int height;
    std::vector<int> inYs, outYs;  // offsets from Y, in list order
    int inX, outX;                 // tip offsets from X
  };
  // Width 100 for fewer than 5 pins a side.
  const Case cases[] = {
      {3, 1, false, 160, {40, 80, 120}, {80}, -40, 140},
      // r = 2.5 rounds to 2: pitch 40, outputs listed bottom-up (output 2 on top).
      {4, 3, false, 200, {40, 80, 120, 160}, {120, 80, 40}, -40, 140},
      // Mirrored: inputs on the right listed bottom-up, outputs on the left top-down.
      {3, 1, true, 160, {120, 80, 40}, {80}, 140, -40},
      {0, 0, false, 80, {}, {}, 0, 0},
      // r = 3.5 rounds to 4: pitch 80.
      {6, 1, false, 280, {40, 80, 120, 160, 200, 240}, {140}, -40, 180},
      {2, 0, false, 120, {40, 80}, {}, -40, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in << " in, " << c.out << " out, mirrored " << c.mirrored);
    TScriptBlock b = MakeBlock(c.in, c.out);
    b.X = 1000;
    b.Y = 2000;
    b.SetMirrored(c.mirrored);
    EXPECT_EQ(b.BodyRect.Height(), c.height);
    EXPECT_EQ(InputYs(b), c.inYs);
    EXPECT_EQ(OutputYs(b), c.outYs);
    for (auto& p : b.Inputs) EXPECT_EQ(p.X - b.X, c.inX);
    for (auto& p : b.Outputs) EXPECT_EQ(p.X - b.X, c.outX);
    for (auto& p : b.Inputs) EXPECT_EQ(p.Length, 40);
  }
}

TEST(IobtGeometry, BodyWidthAndPinNames) {
  const std::pair<int, int> widths[] = {{0, 100}, {4, 100}, {5, 140},
                                        {8, 140}, {9, 160}, {16, 160}};
  for (auto [n, w] : widths) {
    TScriptBlock b = MakeBlock(n, 1);
    EXPECT_EQ(b.GetWidth(), w) << n;
    EXPECT_EQ(b.BodyRect.Width(), w) << n;
  }
  TScriptBlock b = MakeBlock(3, 2);
  EXPECT_EQ(b.Inputs[2].Name, "E2");
  EXPECT_EQ(b.Outputs[1].Name, "A1");
}

TEST(IobtGeometry, CountChangeReplacesPinsAndFiresEvents) {
  TScriptBlock b = MakeBlock(2, 1);
  b.Inputs[0].Inverted = 1;
  int changing = 0, changed = 0;
  b.OnPinsChanging = [&](TIOBauteil&) { ++changing; };
  b.OnPinsChanged = [&](TIOBauteil&) { ++changed; };
  b.SetInputCount(2);  // same count: only the "changing" notice
  EXPECT_EQ(changing, 1);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(b.Inputs[0].Inverted, 1);
  b.SetInputCount(3);
  EXPECT_EQ(changing, 2);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(b.Inputs[0].Inverted, 0);  // every pin of the side is new
}

// Both pin lists lie in one allocation: a count change on one side makes that side's pins anew
// and moves the other side's pins with everything they hold.
TEST(IobtGeometry, CountChangeKeepsTheOtherSidesPins) {
  TScriptBlock b = MakeBlock(2, 3);
  for (size_t i = 0; i < 3; ++i) {
    b.Outputs[i].Inverted = 1;
    b.Outputs[i].Name = i == 2 ? std::string("$T") : "Q" + std::to_string(i);
    if (i == 2) b.Outputs[i].SetStrValue("text of its own");
    b.Outputs[i].Value = 1.5L + (Extended)i;
  }
  b.Inputs[1].Connected = 1;
  struct Case {
    int inputs, outputs;
  };
  for (Case c : {Case{5, 3}, Case{0, 3}, Case{0, 0}, Case{1, 0}, Case{4, 2}}) {
    b.SetInputCount(c.inputs);
    b.SetOutputCount(c.outputs);
    ASSERT_EQ(b.Inputs.size(), (size_t)c.inputs);
    ASSERT_EQ(b.Outputs.size(), (size_t)c.outputs);
    EXPECT_EQ(b.Inputs.empty(), c.inputs == 0);
    for (const TBauteilPin& p : b.Inputs) EXPECT_EQ(p.Inverted, 0);
    if (c.outputs == 3) {
      for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(b.Outputs[i].Inverted, 1);
        EXPECT_EQ(b.Outputs[i].Value, 1.5L + (Extended)i);
      }
      EXPECT_EQ(b.Outputs.front().Name, "Q0");
      EXPECT_EQ(b.Outputs.back().Name, "$T");
      EXPECT_EQ(b.Outputs.back().GetStrValue(), "text of its own");
    }
    if (c.inputs > 0 && c.outputs > 0) {
      EXPECT_EQ(&b.Outputs[0], &b.Inputs.back() + 1);
    }
  }
  EXPECT_EQ(b.Inputs.front().Name, "E0");  // a fresh side, named by index
  EXPECT_EQ(b.Outputs.back().Name, "A1");
  EXPECT_EQ(b.Outputs.at(1).Name, "A1");
  EXPECT_THROW((void)b.Outputs.at(2), std::out_of_range);
  EXPECT_THROW((void)std::as_const(b).Inputs.at(4), std::out_of_range);
}

// On a board: after a count change every stub leads to its pin again, on both sides.
TEST(IobtGeometry, StubsFollowThePinsOfBothSides) {
  TPlatine board;
  auto* b = new TScriptBlock(2, 1);
  board.AddItem(b);
  board.CreatePinStubs(*b);
  b->OnPinsChanged = [&board](TIOBauteil& blk) { board.PinsChangedHandler(blk); };
  for (int inputs : {3, 0, 2}) {
    b->SetInputCount(inputs);
    b->SetOutputCount(inputs + 1);
    size_t stubs = 0;
    for (TBauteil* item : board.Items)
      if (auto* s = dynamic_cast<TSegment*>(item); s && s->IsPinStub()) {
        ++stubs;
        ASSERT_NE(s->Pin(), nullptr);
        EXPECT_EQ(s->Pin()->Stub, s);
      }
    EXPECT_EQ(stubs, (size_t)(2 * inputs + 1));
    for (const TPinList* side : {&b->Inputs, &b->Outputs})
      for (const TBauteilPin& p : *side) EXPECT_EQ(p.Stub->Pin(), &p);
  }
}

// Handlers of any size: a board's (one pointer, kept inline) and bigger ones (on the heap), each
// kept by copies and moves, destroyed exactly once, and removed by nil.
TEST(IobtGeometry, PinsEventsKeepHandlersOfAnySize) {
  TScriptBlock b = MakeBlock(1, 1);
  auto log = std::make_shared<std::string>();
  std::string tag = "big handler with a text of its own";
  b.OnPinsChanged = [log, tag](TIOBauteil& sender) {
    *log += tag + ":" + std::to_string(sender.InputCount) + ";";
  };
  int small = 0;
  b.OnPinsChanging = [&small](TIOBauteil&) { ++small; };
  TIOBauteil::TPinsEvent copy = b.OnPinsChanged, moved = std::move(copy);
  EXPECT_FALSE(copy);
  b.SetInputCount(2);
  moved(b);
  EXPECT_EQ(*log, tag + ":2;" + tag + ":2;");
  EXPECT_EQ(small, 1);
  EXPECT_EQ(log.use_count(), 3);  // the block's handler and the moved copy
  moved = nullptr;
  b.OnPinsChanged = b.OnPinsChanging;
  EXPECT_EQ(log.use_count(), 1);
  b.SetInputCount(3);
  EXPECT_EQ(small, 3);
  EXPECT_EQ(*log, tag + ":2;" + tag + ":2;");
}

// Small constant handlers are shared between blocks by their bytes: each block still calls its
// own board's, and a handler that changes itself is copied as a std::function would be.
TEST(IobtGeometry, PinsEventsShareEqualSmallHandlers) {
  const size_t before = TIOBauteil::TPinsEvent::SharedHandlers();
  std::vector<int> calls(2);
  {
    std::vector<std::unique_ptr<TScriptBlock>> blocks;
    for (int k = 0; k < 6; ++k) {
      blocks.push_back(std::make_unique<TScriptBlock>(1, 1));
      int* counter = &calls[(size_t)(k % 2)];
      blocks.back()->OnPinsChanged = [counter](TIOBauteil&) { ++*counter; };
    }
    EXPECT_EQ(TIOBauteil::TPinsEvent::SharedHandlers(), before + 2);
    for (auto& b : blocks) b->SetInputCount(2);
    EXPECT_EQ(calls, (std::vector<int>{3, 3}));
    blocks[0]->OnPinsChanged = nullptr;
    blocks[0]->SetInputCount(3);
    blocks[1]->SetInputCount(3);
    EXPECT_EQ(calls, (std::vector<int>{3, 4}));
    TIOBauteil::TPinsEvent kept = blocks[1]->OnPinsChanged;
    blocks.clear();
    EXPECT_EQ(TIOBauteil::TPinsEvent::SharedHandlers(), before + 1);
    TScriptBlock any(1, 1);
    kept(any);
    EXPECT_EQ(calls[1], 5);
  }
  EXPECT_EQ(TIOBauteil::TPinsEvent::SharedHandlers(), before);

  // Small too, but it changes itself.
  TIOBauteil::TPinsEvent counting = [n = 0](TIOBauteil& sender) mutable { sender.Number = ++n; };
  TIOBauteil::TPinsEvent copy = counting;
  TScriptBlock b(1, 1);
  counting(b);
  counting(b);
  copy(b);
  EXPECT_EQ(b.Number, 1);  // the copy counts on its own
  counting(b);
  EXPECT_EQ(b.Number, 3);
  EXPECT_EQ(TIOBauteil::TPinsEvent::SharedHandlers(), before);
}

TEST(IobtGeometry, BoundsAndHitTest) {
  TScriptBlock both = MakeBlock(2, 1);
  both.X = 100;
  both.Y = 200;
  both.UpdateGeometry();
  // Body 100 x 120: pins on both sides reach 68 units beyond it; top and bottom 8.
  EXPECT_EQ(both.GetBounds(), Rect(32, 192, 268, 328));
  TScriptBlock noPins = MakeBlock(0, 0);
  noPins.X = 100;
  noPins.Y = 200;
  noPins.UpdateGeometry();
  EXPECT_EQ(noPins.GetBounds(), Rect(32, 192, 208, 288));
  TScriptBlock outOnly = MakeBlock(0, 1);
  outOnly.X = 100;
  outOnly.Y = 200;
  outOnly.SetMirrored(true);  // outputs on the left
  EXPECT_EQ(outOnly.GetBounds(), Rect(32, 192, 208, 288));
  TScriptBlock inOnly = MakeBlock(1, 0);
  inOnly.X = 100;
  inOnly.Y = 200;
  inOnly.SetMirrored(true);  // inputs on the right
  EXPECT_EQ(inOnly.GetBounds(), Rect(92, 192, 268, 288));

  RecordingCanvas c;
  c.Scale = 0.5;
  c.Offset = {10, 20};
  // Device bounds: (26, 116) .. (144, 184); left/top inclusive, right/bottom exclusive.
  EXPECT_TRUE(both.HitTest({26, 116}, c));
  EXPECT_TRUE(both.HitTest({143, 183}, c));
  EXPECT_FALSE(both.HitTest({144, 150}, c));
  EXPECT_FALSE(both.HitTest({100, 184}, c));
  EXPECT_FALSE(both.HitTest({25, 150}, c));
}

TEST(IobtGeometry, MoveByMovesBodyAndPins) {
  TScriptBlock b = MakeBlock(1, 1);
  b.MoveBy(20, -40);
  EXPECT_EQ(b.X, 320);
  EXPECT_EQ(b.Y, 260);
  EXPECT_EQ(b.Inputs[0].X, 280);
  EXPECT_EQ(b.Inputs[0].Y, 300);
  EXPECT_EQ(b.BodyRect.Left, 320);
}

// ---- reading inputs ----

struct PinFixture {
  TScriptBlock src{1, 0};
  TScriptBlock dst{0, 1};
  void Connect() { dst.Inputs[0].SourcePin = &src.Outputs[0]; }
  void Drive(long double v) { src.Outputs[0].Value = v; }
};

TEST(IobtPins, ReadingInputsTable) {
  const long double open = std::numeric_limits<long double>::quiet_NaN();  // marks "unconnected"
  struct Case {
    long double source;
    bool inverted;
    bool digital;
    long double analog, level;
    int word;
  };
  const Case cases[] = {
      // unconnected: digital high (low inverted), analog 0 whether inverted or not, level 5 / 0
      {open, false, true, 0, 5, 0},       {open, true, false, 0, 0, 0},
      {5.0L, false, true, 5, 5, 5},       {5.0L, true, false, -5, 0, 0},
      {2.5L, false, true, 2.5L, 2.5L, 2},  // 2.5 reads high; as level > 2.5 decides
      {2.5L, true, false, -2.5L, 5, 0},   {2.49L, false, false, 2.49L, 2.49L, 2},
      {0.0L, true, true, 0, 5, 0},        {70000.0L, false, true, 70000, 70000, 65535},
      {-3.0L, false, false, -3, -3, 0},   {3.5L, false, true, 3.5L, 3.5L, 4},
      {open, false, true, 0, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "source " << (double)c.source << " inverted " << c.inverted);
    PinFixture f;
    if (!std::isnan(c.source)) {
      f.Connect();
      f.Drive(c.source);
    }
    f.dst.Inputs[0].Inverted = c.inverted;
    EXPECT_EQ(f.dst.GetDigitalInput(0), c.digital);
    EXPECT_EQ(f.dst.GetAnalogInput(0), c.analog);
    EXPECT_EQ(f.dst.GetInputLevel(0), c.level);
    EXPECT_EQ(f.dst.GetInputWord(0), c.word);
  }
  PinFixture nan;
  nan.Connect();
  nan.Drive(open);
  EXPECT_EQ(nan.dst.GetInputWord(0), 0);  // not >= 0
}

TEST(IobtPins, TextSourcesAndTexts) {
  PinFixture f;
  f.src.Outputs[0].Name = "$";
  f.Connect();
  f.src.SetOutputText(0, "True");
  EXPECT_EQ(f.src.Outputs[0].Value, 5.0L);
  EXPECT_TRUE(f.dst.GetDigitalInput(0));
  EXPECT_EQ(f.dst.GetInputText(0), "True");
  f.src.SetOutputText(0, "U=-12,5V");
  EXPECT_EQ(f.dst.GetAnalogInput(0), -12.5L);
  EXPECT_FALSE(f.dst.GetDigitalInput(0));
  // The text, not the number, decides for a text source.
  f.src.Outputs[0].Value = 5.0L;
  EXPECT_EQ(f.dst.GetAnalogInput(0), -12.5L);
  // A number source reads as its value's text; inversion is ignored for texts.
  f.src.Outputs[0].Name = "A0";
  f.src.Outputs[0].Value = 2.5L;
  f.dst.Inputs[0].Inverted = 1;
  EXPECT_EQ(f.dst.GetInputText(0), ValueToText(2.5L));
  PinFixture open;
  EXPECT_EQ(open.dst.GetInputText(0), "");
}

TEST(IobtPins, NamesHoldTenCharactersAndDollarMakesAStringPin) {
  const struct {
    std::string in, out;
    bool textual;
  } cases[] = {
      {"", "", false},
      {"$", "$", true},
      {"$TEXT", "$TEXT", true},
      {"x$", "x$", false},
      {"/RCO", "/RCO", false},
      {"ABCDEFGHIJ", "ABCDEFGHIJ", false},
      {"ABCDEFGHIJKL", "ABCDEFGHIJ", false},
  };
  for (const auto& c : cases) {
    TBauteilPin p;
    p.Name = c.in;
    EXPECT_EQ(p.Name, c.out) << c.in;
    EXPECT_EQ(p.Name.size(), c.out.size()) << c.in;
    EXPECT_EQ(p.IsTextual(), c.textual) << c.in;
    p.SetName(c.in);
    EXPECT_EQ(std::string(p.Name), c.out) << c.in;
  }
}

TEST(IobtPins, WritingOutputsAlone) {
  TScriptBlock b(2, 0);
  b.Outputs[1].Inverted = 1;
  b.SetDigitalOutput(0, true);
  b.SetDigitalOutput(1, true);
  EXPECT_EQ(b.Outputs[0].Value, 5.0L);
  EXPECT_EQ(b.Outputs[1].Value, 0.0L);
  EXPECT_EQ(b.Outputs[0].GetOwnValue(), 0.0L);  // alone: own value untouched
  b.SetAnalogOutput(1, 1.5L);
  EXPECT_EQ(b.Outputs[1].Value, -1.5L);
  // Level: an inverted output swaps exactly 0 and 5 and negates anything else.
  const std::pair<long double, long double> levels[] = {{5, 0}, {0, 5}, {2.5L, -2.5L}, {-1, 1}};
  for (auto [in, out] : levels) {
    b.SetOutputLevel(1, in);
    EXPECT_EQ(b.Outputs[1].Value, out) << (double)in;
  }
  b.SetOutputLevel(0, 2.5L);
  EXPECT_EQ(b.Outputs[0].Value, 2.5L);
  // Text: no inversion, no wiring.
  b.SetOutputText(1, "7,25");
  EXPECT_EQ(b.Outputs[1].Value, 7.25L);
  EXPECT_EQ(b.Outputs[1].StrValue, "7,25");
}

TEST(IobtPins, WiredOrAndSum) {
  TScriptBlock a(1, 0), b(1, 0);
  TBauteilPin& pa = a.Outputs[0];
  TBauteilPin& pb = b.Outputs[0];
  pa.WiredOutputs = {&pa, &pb};
  pb.WiredOutputs = {&pa, &pb};
  a.SetDigitalOutput(0, true);
  b.SetDigitalOutput(0, false);
  EXPECT_EQ(pa.Value, 5.0L);
  EXPECT_EQ(pb.Value, 5.0L);
  a.SetDigitalOutput(0, false);
  EXPECT_EQ(pa.Value, 0.0L);
  EXPECT_EQ(pb.Value, 0.0L);
  a.SetAnalogOutput(0, 1.5L);
  b.SetAnalogOutput(0, 2.0L);
  EXPECT_EQ(pa.Value, 3.5L);
  EXPECT_EQ(pb.Value, 3.5L);
  // An inverted output contributes its inverted level.
  pb.Inverted = 1;
  b.SetDigitalOutput(0, true);
  a.SetDigitalOutput(0, false);
  EXPECT_EQ(pa.Value, 0.0L);
  b.SetDigitalOutput(0, false);
  EXPECT_EQ(pa.Value, 5.0L);
  b.SetOutputLevel(0, 5.0L);  // inverted level: 0
  EXPECT_EQ(pb.GetOwnValue(), 0.0L);
}

#ifdef NDEBUG
TEST(IobtPins, AccessOutsideThePinListIsHarmlessInRelease) {
  TScriptBlock b(1, 1);
  EXPECT_FALSE(b.GetDigitalInput(5));
  EXPECT_EQ(b.GetAnalogInput(-1), 0.0L);
  EXPECT_EQ(b.GetInputText(3), "");
  b.SetDigitalOutput(4, true);
  b.SetAnalogOutput(-2, 1.0L);
  b.SetOutputText(9, "x");
  EXPECT_EQ(b.Outputs[0].Value, 0.0L);
}
#endif

// ---- labels and hints ----

class TNamedBlock : public TGrundBT {
public:
  TNamedBlock() {
    SetInputCount(1);
    SetOutputCount(1);
    DesignatorPrefix = "ZBIN";
  }
  std::string GetTypeName() override {
    return ProgramSettings().CurrentLanguage == 1 ? "Counter\r(4 bit)" : "Z\xE4hler\r(4 bit)";
  }
};

TEST(IobtLabel, LabelStartsAsTypeNameAndHintLines) {
  TNamedBlock b;
  b.Number = 3;
  EXPECT_EQ(b.GetLabel(), "Z\xE4hler (4 bit)");  // CR becomes a blank
  // A type name with a CR never equals the label: the label line is always there.
  EXPECT_EQ(b.GetHint(), "ZBIN 3\rZ\xE4hler (4 bit)\rZ\xE4hler\r(4 bit)");
  TScriptBlock plain(1, 0);
  EXPECT_EQ(plain.GetHint(), "Script");
  plain.SetLabel("Pump\rA");
  EXPECT_EQ(plain.GetHint(), "Pump A\rScript");
}

// The block's texts: the label keeps what was set (a CR becomes a blank), and blocks of one class
// share their prefix.
TEST(IobtLabel, BlockTextsAreSharedBetweenBlocks) {
  auto a = std::make_unique<TNamedBlock>(), b = std::make_unique<TNamedBlock>();
  EXPECT_EQ(a->DesignatorPrefix, "ZBIN");
  EXPECT_EQ(a->DesignatorPrefix.c_str(), b->DesignatorPrefix.c_str());
  EXPECT_EQ(a->GetLabel(), b->GetLabel());
  a->SetLabel("Pump\rA\r");
  EXPECT_EQ(a->GetLabel(), "Pump A ");
  EXPECT_EQ(b->GetLabel(), "Z\xE4hler (4 bit)");
  a->DesignatorPrefix.clear();
  EXPECT_TRUE(a->DesignatorPrefix.empty());
  EXPECT_EQ(b->DesignatorPrefix, "ZBIN");
}

// ---- record ----

TEST(IobtRecord, BytesOfABlockRecord) {
  TScriptBlock b(1, 2);
  b.X = 400;
  b.Y = 100;
  b.SetMirrored(true);
  b.Inputs[1].Inverted = 1;
  b.RuntimeEditable = 1;
  b.SetLabel("ab");
  const std::vector<uint8_t> expected = {0x02, 0x00,              // DataVersion 0
                                         0x03, 0x90, 0x01,        // X 400
                                         0x02, 0x64,              // Y 100
                                         0x02, 0x02, 0x02, 0x01,  // 2 inputs, 1 output
                                         0x09,                    // mirrored
                                         0x08, 0x09, 0x08,  // inversion flags: inputs, then outputs
                                         0x09,              // runtime editable
                                         0x06, 0x02, 'a',  'b'};
  EXPECT_EQ(RecordBytes(b), expected);

  TScriptBlock back(0, 0);
  LoadRecord(back, expected, 44);
  EXPECT_EQ(back.X, 400);
  EXPECT_EQ(back.InputCount, 2);
  EXPECT_EQ(back.OutputCount, 1);
  EXPECT_TRUE(back.Mirrored);
  EXPECT_EQ(back.Inputs[1].Inverted, 1);
  EXPECT_EQ(back.RuntimeEditable, 1);
  EXPECT_EQ(back.GetLabel(), "ab");
  EXPECT_EQ(back.Inputs[1].X, back.BodyRect.Right + 40);  // geometry follows
  EXPECT_EQ(RecordBytes(back), expected);
}

TEST(IobtRecord, OldFileVersionsAndLibraries) {
  // Version 2: no inversion flags, no runtime flag, no label.
  const std::vector<uint8_t> v2 = {0x02, 0x00, 0x02, 0x10, 0x02, 0x20,
                                   0x02, 0x01, 0x02, 0x01, 0x08};
  TScriptBlock b(0, 0);
  b.SetLabel("old");
  LoadRecord(b, v2, 2);
  EXPECT_EQ(b.Inputs[0].Inverted, 0);
  EXPECT_EQ(b.GetLabel(), "Script");
  EXPECT_EQ(b.RuntimeEditable, 0);
  // Version 39: inversion flags but still no label.
  const std::vector<uint8_t> v39 = {0x02, 0x00, 0x02, 0x10, 0x02, 0x20,
                                    0x02, 0x01, 0x02, 0x00, 0x08, 0x09};
  TScriptBlock c(0, 0);
  LoadRecord(c, v39, 39);
  EXPECT_EQ(c.Inputs[0].Inverted, 1);
  EXPECT_EQ(c.GetLabel(), "Script");
  // A library page keeps the type name and drops the stored label.
  TScriptBlock d(1, 0);
  d.SetLabel("mine");
  std::vector<uint8_t> bytes = RecordBytes(d);
  TScriptBlock e(0, 0);
  RunState().LoadingLibrary = true;
  LoadRecord(e, bytes, 44);
  RunState().LoadingLibrary = false;
  EXPECT_EQ(e.GetLabel(), "Script");
}

TEST(IobtRecord, CorruptRecordsAreReadErrors) {
  TScriptBlock good(2, 1);
  std::vector<uint8_t> bytes = RecordBytes(good);
  // Every truncation fails with a read error, never more.
  for (size_t n = 0; n < bytes.size(); ++n) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + (std::ptrdiff_t)n);
    TScriptBlock b(0, 0);
    EXPECT_THROW(LoadRecord(b, cut, 44), EReadError) << n;
  }
  // Counts that cannot be right.
  const std::vector<uint8_t> negative = {0x02, 0x00, 0x02, 0x00, 0x02,
                                         0x00, 0x02, 0xFF, 0x02, 0x00};
  const std::vector<uint8_t> huge = {0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x04,
                                     0x00, 0x00, 0x00, 0x10, 0x02, 0x00};
  const std::vector<uint8_t> moreThanBytes = {0x02, 0x00, 0x02, 0x00, 0x02, 0x00,
                                              0x03, 0xE8, 0x03, 0x02, 0x00, 0x08};
  for (const auto* bad : {&negative, &huge, &moreThanBytes}) {
    TScriptBlock b(0, 0);
    EXPECT_THROW(LoadRecord(b, *bad, 44), EReadError);
  }
}

// ---- drawing helpers ----

TEST(IobtDrawing, VerticalTitleShrinksToFitAndTurns) {
  TScriptBlock b(3, 1);  // body height 160: room 85
  RecordingCanvas c;
  b.DrawVerticalTitle(c, "ABCDEFGHIJ", clBlue);  // 10 characters
  const RecordingCanvas::Call* t = c.FindText("ABCDEFGHIJ");
  ASSERT_NE(t, nullptr);
  // Height 32 gives 160 wide; shrinking stops at 17 (width 80), then one less: 16.
  EXPECT_EQ(t->font.Height, 16);
  EXPECT_EQ(t->font.Escapement, 900);
  EXPECT_EQ(t->font.Color, clBlue);
  EXPECT_EQ(t->font.Name, "Arial");
  int cx = b.BodyRect.Left + 50, cy = b.BodyRect.Top + 80 - 10;
  EXPECT_EQ(t->pts[0], Point(cx - 16 / 2, cy + 80 / 2));
  EXPECT_EQ(c.Font.Escapement, 0);  // the old font is back
  b.SetSelected(true);
  c.Clear();
  b.DrawVerticalTitle(c, "X", clBlue);
  EXPECT_EQ(c.FindText("X")->font.Color, clRed);
}
