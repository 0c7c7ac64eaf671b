// Every class of this library, walked from its class table: painted normal, mirrored and
// selected; its record written and read back byte for byte at each file version that changes
// records; its type name present in all three languages; its properties dialog cancelled without
// a change. Plus the drawings that are not the standard body (jump arrow, test point frame).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "NewBlock.h"
#include "blocks/logic/BT_Jumps.h"
#include "blocks/logic/HexEditorModel.h"
#include "core/RecordingCanvas.h"
#include "support/ScriptedPropDialog.h"
#include "services/RecordFields.h"
#include "services/Translate.h"
#include "support/ScriptedDesktop.h"
#include "support/StateScope.h"

namespace {

// The inner scope destroys the writer before the bytes are taken, so anything it still buffers has
// reached the stream by then.
std::vector<uint8_t> RecordAt(TIOBauteil& b, uint8_t version) {
  TMemoryStream ms;
  {
    TWriter w(ms);
    WriteRecord(b, w, version);
  }
  return ms.Bytes();
}

// The parameter is an entry of the class table, and each test builds its own block from the
// entry's name. A class added to the table is therefore covered without a change here.
class LogicSweep : public ::testing::TestWithParam<const TBlockClass*> {};

TEST_P(LogicSweep, PaintsInEveryState) {
  std::unique_ptr<TIOBauteil> b(NewBlock(GetParam()->Name));
  ASSERT_TRUE(b);
  RecordingCanvas c;
  b->Paint(c);
  EXPECT_FALSE(c.Calls.empty());
  b->SetMirrored(true);
  c.Clear();
  b->Paint(c);
  b->SetSelected(true);
  // Without this the calls of the mirrored paint would still be there and would satisfy the check
  // below, even if the selected block drew nothing.
  c.Clear();
  b->Paint(c);
  EXPECT_FALSE(c.Calls.empty());
}

// The record is written at a version, read into a new block and written again at the same version.
// Comparing the two byte strings instead of the fields works for older versions too, where a
// record may not hold everything the block has.
TEST_P(LogicSweep, RecordRoundTripsAtEveryVersion) {
  std::unique_ptr<TIOBauteil> b(NewBlock(GetParam()->Name));
  // An inverted input and a label are set so that the record does not consist of default values
  // alone, which a fresh block would reproduce without reading them.
  if (b->InputCount > 0) b->Inputs[0].Inverted = 1;
  b->SetLabel("x");
  for (uint8_t v : {uint8_t(1), uint8_t(2), uint8_t(3), uint8_t(40), kNewestRecordVersion}) {
    std::vector<uint8_t> bytes = RecordAt(*b, v);
    TMemoryStream ms(bytes);
    std::unique_ptr<TIOBauteil> back(NewBlock(GetParam()->Name));
    {
      TReader r(ms);
      ReadRecord(*back, r, v);
      // A reader that stops too early could still give equal bytes if the missed part had default
      // values; the count of bytes left catches that.
      EXPECT_EQ(r.BytesLeft(), 0) << GetParam()->Name << " version " << int(v);
    }
    EXPECT_EQ(RecordAt(*back, v), bytes) << GetParam()->Name << " version " << int(v);
  }
}

TEST_P(LogicSweep, TypeNameInEveryLanguage) {
  StateScope state;
  for (uint8_t lang = 0; lang < 3; ++lang) {
    ProgramSettings().CurrentLanguage = lang;
    std::unique_ptr<TIOBauteil> b(NewBlock(GetParam()->Name));
    EXPECT_FALSE(b->GetTypeName().empty()) << GetParam()->Name << " " << int(lang);
    EXPECT_NE(b->GetTypeName(), "???");
  }
}

// The record before and after the dialog serves as the comparison, so a change to any field it
// stores is noticed. Classes without properties pass at once.
TEST_P(LogicSweep, CancelledDialogChangesNothing) {
  std::unique_ptr<TIOBauteil> b(NewBlock(GetParam()->Name));
  if (!b->HasProperties) return;
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TScriptedDesktop old;
  // The hex editor is opened through the desktop and not as a property sheet, so it needs its own
  // script. That script changes size, contents and AutoLoad and then returns 2, which is mrCancel;
  // the block must not have taken over any of it.
  old.SetDialog<THexEditorModel>([](THexEditorModel& m) {
    m.SetSizeIndex(0);
    m.Fill(0xFF);
    m.AutoLoad = true;
    return 2;
  });
  const std::vector<uint8_t> before = RecordAt(*b, kNewestRecordVersion);
  dlg.Do([](TScriptedPropDialog& d) {
       // Change what can be changed, then cancel.
       for (const auto& row : d.Sheet().Rows())
         if (auto* combo = dynamic_cast<TComboProp*>(row.get()); combo && !combo->Items().empty())
           combo->SetItemIndex(0);
     })
      .Cancel();
  b->EditProperties();
  // The handler is removed again once the dialog has been closed.
  old.SetDialog<THexEditorModel>(nullptr);
  EXPECT_EQ(RecordAt(*b, kNewestRecordVersion), before) << GetParam()->Name;
}

INSTANTIATE_TEST_SUITE_P(AllClasses, LogicSweep,
                         ::testing::ValuesIn(LogicClassTable().begin(), LogicClassTable().end()),
                         [](const ::testing::TestParamInfo<const TBlockClass*>& i) {
                           // The class name becomes the last part of the test's name, so a failure
                           // shows its class. GoogleTest needs these names to be unique and free
                           // of special characters, which C++ class names meet.
                           return std::string(i.param->Name);
                         });

TEST(JumpDrawing, ArrowAndLabelFollowTheMirror) {
  TBTJump j;
  j.SetLabel("AB");
  RecordingCanvas c;
  j.Paint(c);
  auto polys = c.Of(RecordingCanvas::Op::Polygon);
  ASSERT_EQ(polys.size(), 1u);
  const TRect& r = j.BodyRect;
  const int cy = r.Top + r.Height() / 2;
  // Corners run clockwise from the top left. The body is inset by 20 at top and bottom, and the
  // slanted part starts 15 before the right edge; index 2 is the tip at half height.
  const std::vector<TPoint> want{{r.Left, r.Top + 20},
                                 {r.Right - 15, r.Top + 20},
                                 {r.Right, cy},
                                 {r.Right - 15, r.Bottom - 20},
                                 {r.Left, r.Bottom - 20}};
  ASSERT_EQ(polys[0]->pts.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(polys[0]->pts[i].X, want[i].X) << i;
    EXPECT_EQ(polys[0]->pts[i].Y, want[i].Y) << i;
  }
  const RecordingCanvas::Call* label = c.FindText("AB");
  ASSERT_NE(label, nullptr);
  // The text starts half its height above the centre line: 25 / 2 gives 12 in whole numbers.
  EXPECT_EQ(label->pts[0].Y, cy - 12);
  EXPECT_EQ(label->font.Height, 25);
  j.SetMirrored(true);
  c.Clear();
  j.Paint(c);
  polys = c.Of(RecordingCanvas::Op::Polygon);
  ASSERT_EQ(polys.size(), 1u);
  EXPECT_EQ(polys[0]->pts[2].X, j.BodyRect.Left);  // the tip points left
  // The bounds leave 20 units off at top and bottom.
  TBTJump plain;
  // The qualified call gets the standard bounds of the same block, so the difference of 20 is the
  // jump's own reduction and matches the inset of the arrow.
  EXPECT_EQ(plain.GetBounds().Top, plain.TGrundBT::GetBounds().Top + 20);
}

// No simulation has been started here, so the placeholder is drawn in place of a live value.
TEST(TestPointDrawing, TestInGreyWhileEditing) {
  TBTTestpunkt tp;
  RecordingCanvas c;
  tp.Paint(c);
  const RecordingCanvas::Call* t = c.FindText("TEST");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->font.Color, RGB(128, 128, 128));
  auto rects = c.Of(RecordingCanvas::Op::Rectangle);
  ASSERT_FALSE(rects.empty());
}

TEST(JumpTargetDrawing, TheTextPinNameIsNotWritten) {
  TBTJumpTarget t;
  RecordingCanvas c;
  t.Paint(c);
  EXPECT_EQ(c.FindText("$"), nullptr);
  // A target that has not been given a name shows "?", which also proves that the block does write
  // text and that the missing "$" is not just an empty drawing.
  EXPECT_NE(c.FindText("?"), nullptr);
}

}  // namespace
