// A block class that hands its field table to the base through ClassFields: the base records the
// table exactly where the class's own RecordFields would have, once, and makes the dialog of the
// table's layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/BlockDialog.h"
#include "core/GrundBT.h"
#include "services/Globals.h"
#include "services/Translate.h"
#include "support/RecordBytes.h"
#include "support/ScriptedPropDialog.h"

namespace {

// The fields, and the record the class wrote itself before the bases took it over.
struct TSample : TGrundBT {
  int Width = 3;
  bool Fast = false;
  std::string Name = "x";
  std::string GetTypeName() override { return "Sample"; }
};

template <class C>
const TFieldTable<C>& SampleFields(TFieldLayout layout) {
  using F = TFieldOf<C>;
  static const TFieldTable<C> table =
      TFieldTable<C>{
          F::Integer("Width", &C::Width).Clamp(1, 9).SpinRow("Breite", 1, 9),
          F::Boolean("Fast", &C::Fast).CheckRow("Schnell").Verbatim(),
          F::String("Name", &C::Name).TextRow("Titel", 20).Verbatim(),
      }
          .Shown(std::move(layout));
  return table;
}

struct THandWritten : TSample {
  static const TFieldTable<THandWritten>& Fields() { return SampleFields<THandWritten>({}); }
  void RecordFields(TRecordFields& f) override {
    TGrundBT::RecordFields(f);
    f.Fields(*this, Fields());
  }
};

struct TByBase : TSample {
  static const TFieldTable<TByBase>& Fields() {
    return SampleFields<TByBase>(
        {.Rows = {"Name", Section("Format"), "Width"}, .Options = false, .TypeNameTitle = true});
  }
  const TBlockFields* ClassFields() const override { return BlockFields<TByBase>(); }
};

// Its own RecordFields with something after the table: the base leaves the table to it.
struct TOwnRecord : TSample {
  static const TFieldTable<TOwnRecord>& Fields() { return SampleFields<TOwnRecord>({}); }
  const TBlockFields* ClassFields() const override { return BlockFields<TOwnRecord>(); }
  void RecordFields(TRecordFields& f) override {
    TGrundBT::RecordFields(f);
    f.Fields(*this, Fields());
    f.Integer("Extra", Extra);
  }
  int Extra = 11;
};

template <class B>
std::vector<uint8_t> RecordOf(B& b) {
  return Written([&](TWriter& w) {
    TRecordFields f(w);
    b.RecordFields(f);
  });
}

template <class B>
void Fill(B& b) {
  b.Width = 7;
  b.Fast = true;
  b.Name = "seven";
}

TEST(ClassFields, TheBaseRecordsTheTableWhereTheClassDidAndReadsItBack) {
  THandWritten hand;
  TByBase base;
  Fill(hand);
  Fill(base);
  const std::vector<uint8_t> bytes = RecordOf(base);
  EXPECT_EQ(bytes, RecordOf(hand));

  TByBase read;
  ReadBytes(bytes, [&](TReader& r) {
    TRecordFields f(r, kNewestRecordVersion);
    read.RecordFields(f);
  });
  EXPECT_EQ(read.Width, 7);
  EXPECT_TRUE(read.Fast);
  EXPECT_EQ(read.Name, "seven");
}

TEST(ClassFields, AClassThatRecordsItsTableItselfHasItWrittenOnce) {
  THandWritten hand;
  TOwnRecord own;
  Fill(hand);
  Fill(own);
  std::vector<uint8_t> expected = RecordOf(hand);
  std::vector<uint8_t> extra = Written([&](TWriter& w) {
    TRecordFields f(w);
    int v = 11;
    f.Integer("Extra", v);
  });
  expected.insert(expected.end(), extra.begin(), extra.end());
  EXPECT_EQ(RecordOf(own), expected);
}

TEST(ClassFields, TheDialogShowsTheLayoutAndTakesItsRowsAfterOk) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TByBase b;
  dlg.SetText("Titel", "neu").SetSpin("Breite", 5).Ok();
  EXPECT_EQ(b.EditProperties(), mrOk);
  const auto& shown = dlg.LastShown();
  EXPECT_EQ(shown.Caption, "Sample");
  std::vector<std::string> captions;
  for (const auto& r : shown.Rows) captions.push_back(r.Caption);
  // The layout's order and section; no options section, and the row left out stays out.
  EXPECT_EQ(captions,
            (std::vector<std::string>{"Titel", Translate("Format"), Translate("Breite")}));
  EXPECT_EQ(b.Name, "neu");
  EXPECT_EQ(b.Width, 5);

  dlg.SetText("Titel", "weg").Cancel();
  EXPECT_EQ(b.EditProperties(), mrCancel);
  EXPECT_EQ(b.Name, "neu");
}

TEST(ClassFields, WithoutALayoutTheDialogHasEveryRowThenTheOptions) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TOwnRecord b;
  b.SetLabel("S1");
  dlg.SetChecked("Schnell", true).Ok();
  EXPECT_EQ(b.EditProperties(), mrOk);
  EXPECT_TRUE(b.Fast);
  const auto& shown = dlg.LastShown();
  EXPECT_EQ(shown.Caption, "S1");
  ASSERT_GE(shown.Rows.size(), 4u);
  EXPECT_EQ(shown.Rows[0].Caption, Translate("Breite"));
  EXPECT_EQ(shown.Rows[1].Caption, "Schnell");
  EXPECT_EQ(shown.Rows[2].Caption, "Titel");
  EXPECT_EQ(shown.Rows[3].Kind, TPropKind::Caption);  // "Optionen", while not running
}

}  // namespace
