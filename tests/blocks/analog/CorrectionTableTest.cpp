// The correction table, its block on a wired board and the model of its dialog.
#include <gtest/gtest.h>

#include "AnalogBoard.h"
#include "blocks/analog/BT_Korrekturtabelle.h"
#include "services/Helpers.h"
#include "services/Props.h"
#include "services/Desktop.h"
#include "services/Translate.h"
#include "support/ScriptedDesktop.h"

namespace {
// Builds a table from exactly the given points. A new table already holds two default points, so
// these are removed first, from the end so that the remaining indexes stay valid. An empty list
// leaves an empty table, which the dialog's own Delete would not allow.
TKorrekturwerte Table(std::initializer_list<std::pair<Extended, Extended>> pts) {
  TKorrekturwerte t;
  t.CopyFrom(TKorrekturwerte());
  for (int i = t.Count() - 1; i >= 0; --i) t.DeleteAt(i);
  for (auto [a, b] : pts) t.Add(a, b);
  return t;
}

// A scripted dialog for one showing.
struct ScriptedRunner {
  std::function<int(TKorrekturtabelleDlg&)> script;
  TScriptedDesktop old;
  explicit ScriptedRunner(std::function<int(TKorrekturtabelleDlg&)> s) : script(std::move(s)) {
    // The handler captures this, so the runner must stay where it was built. The desktop is
    // declared after the script and is therefore destroyed before it.
    old.SetDialog<TKorrekturtabelleDlg>([this](TKorrekturtabelleDlg& d) { return script(d); });
  }
};

// Records the text of each prompt and replies with the current value of answer, which a test can
// change between two prompts.
struct Prompt {
  std::vector<std::string> texts;
  bool answer = false;
  TScriptedDesktop old;
  Prompt() {
    old.OnPrompt = ([this](const std::string& t, TUserPromptKind) {
      texts.push_back(t);
      return answer;
    });
  }
};
}  // namespace

TEST(CorrectionTable, InterpolatesAndExtendsTheEndSegments) {
  TKorrekturwerte def;
  EXPECT_EQ(def.Count(), 2);
  // The default points (0, 0) and (1, 1) make the table an identity, also outside 0 to 1, because
  // the line through them is extended both ways.
  for (auto [x, y] :
       std::initializer_list<std::pair<Extended, Extended>>{{0.5, 0.5}, {5, 5}, {-2, -2}})
    EXPECT_EQ(def.CorrectionLookup(x), y);
  TKorrekturwerte t = Table({{10, 20}, {20, 0}, {0, 10}});
  ASSERT_EQ(t[0].Input, 0);  // sorted when added
  ASSERT_EQ(t[2].Input, 20);
  // Beyond the ends the nearest segment continues. The last one falls by 2 per unit, so 25 gives 0
  // - 2 * 5 = -10; the first rises by 1, so -5 gives 10 - 5 = 5.
  for (auto [x, y] : std::initializer_list<std::pair<Extended, Extended>>{
           {15, 10}, {25, -10}, {-5, 5}, {10, 20}, {0, 10}, {20, 0}, {5, 15}})
    EXPECT_EQ(t.CorrectionLookup(x), y) << (double)x;
  // Many points: the binary search finds every segment.
  TKorrekturwerte sq = Table({});
  for (int i = 0; i <= 100; ++i) sq.Add(i, i * i);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(sq.CorrectionLookup(i), i * i);
    // Halfway between two squares the straight line gives their mean, (i * i + (i + 1) * (i + 1))
    // / 2 = i * i + i + 0.5, not the square of i + 0.5.
    EXPECT_NEAR((double)sq.CorrectionLookup(i + 0.5L), i * i + i + 0.5, 1e-12);
  }
  // RowFor gives the index of the first point whose input is not below the value, and stays on the
  // last point when there is none.
  EXPECT_EQ(sq.RowFor(-1), 0);
  EXPECT_EQ(sq.RowFor(50), 50);
  EXPECT_EQ(sq.RowFor(50.5), 51);
  EXPECT_EQ(sq.RowFor(1000), 100);
}

TEST(CorrectionTable, RecordIsSortedWhenReadAndBadCountsAreRefused) {
  ClockedRig ab;
  TValueSource& src = ab.Source(1);
  TBTKorrekturtabelle& kt = ab.Add<TBTKorrekturtabelle>();
  EXPECT_EQ(kt.DesignatorPrefix, "KT");
  kt.Table = Table({{0, 10}, {10, 20}, {20, 0}});
  ab.Wire(src, 0, kt, 0);
  ab.Start();
  src.Values[0] = 15;
  ab.Step();
  EXPECT_EQ(Out(kt), 10);

  // A record written in any order reads sorted.
  TMemoryStream ms;
  {
    TWriter w(ms);
    w.WriteInteger(3);
    // The floats are pairs of input and output, here (20, 0), (0, 10) and (10, 20). Lookup relies
    // on ascending inputs, so loading has to sort them.
    for (Extended v : {20.0L, 0.0L, 0.0L, 10.0L, 10.0L, 20.0L}) w.WriteFloat(v);
  }
  ms.Seek(0);
  TKorrekturwerte r;
  {
    TReader rd(ms);
    r.LoadFromStream(rd);
  }
  EXPECT_EQ(r, Table({{0, 10}, {10, 20}, {20, 0}}));

  auto copy = Reloaded<TBTKorrekturtabelle>(kt);
  EXPECT_EQ(copy->Table, kt.Table);
  EXPECT_EQ(RecordBytes(*copy), RecordBytes(kt));

  TMemoryStream big;
  {
    TWriter w(big);
    // The count promises a million points but a single float follows. Loading must throw and leave
    // the table's two default points in place.
    w.WriteInteger(1000000);
    w.WriteFloat(1);
  }
  big.Seek(0);
  TReader rd(big);
  TKorrekturwerte x;
  EXPECT_THROW(x.LoadFromStream(rd), EReadError);
  EXPECT_EQ(x.Count(), 2);  // nothing lost
}

TEST(CorrectionTableDialog, ButtonsFollowTheEditsAndTheTable) {
  Prompt prompt;
  TKorrekturtabelleDlg d;
  d.Refill();
  // Grid rows count from 1, so the row is the table index plus one. The input text starts at 0,
  // the first point.
  EXPECT_EQ(d.CurrentRow(), 1);
  EXPECT_FALSE(d.AddEnabled());  // 0 is in the table
  EXPECT_FALSE(d.ChangeEnabled());
  EXPECT_FALSE(d.DeleteEnabled());
  EXPECT_FALSE(d.DeleteAllEnabled());
  // The text uses a decimal comma. 0.5 lies between the two points, so the selection moves to row
  // 2, where the new point will be inserted.
  d.SetInputText("0,5");
  EXPECT_EQ(d.CurrentRow(), 2);
  EXPECT_TRUE(d.AddEnabled());
  d.SetOutputText("7");
  d.Add();
  ASSERT_EQ(d.Table.Count(), 3);
  EXPECT_EQ(d.Table[1].Output, 7);
  EXPECT_EQ(d.CurrentRow(), 2);
  EXPECT_TRUE(d.DeleteEnabled());
  EXPECT_FALSE(d.AddEnabled());  // now in the table
  d.SetOutputText("8");
  // Change needs an input that is in the table and an output text that differs from the stored
  // one; once applied, it is disabled again.
  EXPECT_TRUE(d.ChangeEnabled());
  d.Change();
  EXPECT_EQ(d.Table[1].Output, 8);
  EXPECT_FALSE(d.ChangeEnabled());

  // Clicking a row copies its point into both texts, and Delete then removes that point.
  d.ClickRow(3);
  EXPECT_EQ(d.InputText(), "1");
  EXPECT_EQ(d.OutputText(), "1");
  d.Delete();
  EXPECT_EQ(d.Table.Count(), 2);
  EXPECT_FALSE(d.DeleteEnabled());
  d.Delete();  // never below two points
  EXPECT_EQ(d.Table.Count(), 2);

  // Texts that are no numbers are reported and change nothing.
  d.SetInputText("2");
  d.SetOutputText("zwei");
  d.Add();
  EXPECT_EQ(d.Table.Count(), 2);
  // A single prompt so far also shows that the Delete refused at two points stayed silent.
  ASSERT_EQ(prompt.texts.size(), 1u);
  EXPECT_NE(prompt.texts[0].find("zwei"), std::string::npos);

  d.SetOutputText("4");
  d.Add();
  ASSERT_EQ(d.Table.Count(), 3);
  EXPECT_EQ(d.GridRows()[2], std::make_pair(std::string("2"), std::string("4")));
  prompt.answer = false;
  d.DeleteAll();
  EXPECT_EQ(d.Table.Count(), 3);
  prompt.answer = true;
  d.DeleteAll();
  // Deleting all restores the two default points rather than leaving the table empty.
  EXPECT_EQ(d.Table, TKorrekturwerte());
  EXPECT_EQ(prompt.texts.back(), "Liste mit Korrekturwerten komplett l\xF6schen?");
}

TEST(CorrectionTableDialog, OkTakesTheTableCancelChangesNothing) {
  TBTKorrekturtabelle kt;
  kt.SetLabel("Sensor");
  std::string caption;
  bool visible = false;
  {
    ScriptedRunner run([&](TKorrekturtabelleDlg& d) {
      caption = d.Caption;
      visible = d.RuntimeEditVisible;
      d.SetInputText("3");
      d.SetOutputText("9");
      d.Add();
      d.RuntimeEdit = true;
      return (int)mrCancel;
    });
    // The script edits the dialog's table and flag, and neither may reach the block when the
    // result is cancel.
    EXPECT_EQ(kt.EditProperties(), mrCancel);
  }
  EXPECT_EQ(caption, "Sensor");
  EXPECT_TRUE(visible);
  EXPECT_EQ(kt.Table, TKorrekturwerte());
  EXPECT_EQ(kt.RuntimeEditable, 0);
  {
    ScriptedRunner run([&](TKorrekturtabelleDlg& d) {
      d.SetInputText("3");
      d.SetOutputText("9");
      d.Add();
      d.RuntimeEdit = true;
      return (int)mrOk;
    });
    // Ok must also take over the table and the run-time flag while the simulation is running.
    RunState().SimRunning = true;
    EXPECT_EQ(kt.EditProperties(), mrOk);
    RunState().SimRunning = false;
  }
  EXPECT_EQ(kt.Table.Count(), 3);
  EXPECT_EQ(kt.Table.CorrectionLookup(3), 9);
  EXPECT_EQ(kt.RuntimeEditable, 1);

  ProgramSettings().CurrentLanguage = 1;
  EXPECT_EQ(TKorrekturtabelleDlg::Texts().Add, "<<< &Add");
  // The block is created after the language switch because its prefix depends on the language: KT
  // in German, CT in English.
  TBTKorrekturtabelle ct;
  EXPECT_EQ(ct.DesignatorPrefix, "CT");
  ProgramSettings().CurrentLanguage = 0;
}
