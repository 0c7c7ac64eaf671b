// The system-information block: the forms of its values on this machine, the processor load at
// most once a second, its record and dialog.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "blocks/panel/BT_StrInfo.h"
#include "core/Schaltung.h"
#include "platform/CpuLoad.h"
#include "platform/TimeSource.h"
#include "services/Globals.h"
#include "support/ScriptedPropDialog.h"
#include "services/RecordFields.h"
#include "support/BoardRig.h"
#include "support/TempDir.h"

namespace {

// Runs one block for a single step on a board of its own. Output 0 must name the item and output 1
// carries its value. As each call starts afresh, a setting changed between two calls shows in the
// second.
std::string ValueOf(int item) {
  BoardRig rig;
  auto& b = rig.Add<TBTStrInfo>();
  b.Item = item;
  rig.Start();
  rig.Step();
  EXPECT_EQ(b.Outputs[0].GetStrValue(), TBTStrInfo::ItemNames()[(size_t)item]);
  std::string v = b.Outputs[1].GetStrValue();
  rig.Stop();
  return v;
}

TEST(StrInfo, EveryItemHasTheFormOfItsKind) {
  // An ASSERT, because ValueOf indexes this list with item numbers up to 79.
  ASSERT_EQ(TBTStrInfo::ItemNames().size(), 80u);
  EXPECT_EQ(TBTStrInfo::ItemNames()[0], "SYS - BuildNumber");
  EXPECT_EQ(TBTStrInfo::ItemNames()[79], "CPU - Count");
  // regex_match has to match the whole text, so a number followed by a unit would fail the integer
  // form.
  const std::regex boolean("True|False"), integer("-?[0-9]+"), percent("[0-9]+ %");
  for (int i : {1, 6, 45, 47, 54, 57, 58, 63, 64, 70, 71})
    EXPECT_TRUE(std::regex_match(ValueOf(i), boolean)) << i;
  for (int i : {0, 2, 7, 8, 48, 52, 53, 55, 56, 61, 68, 69, 79, 38, 39, 40, 41, 42, 43, 44})
    EXPECT_TRUE(std::regex_match(ValueOf(i), integer)) << i << ": " << ValueOf(i);
  EXPECT_TRUE(std::regex_match(ValueOf(37), percent)) << ValueOf(37);
  EXPECT_FALSE(ValueOf(3).empty());  // the computer's name
  EXPECT_EQ(ValueOf(46), "Linux");
  EXPECT_EQ(ValueOf(59).back(), '/');
  EXPECT_EQ(ValueOf(70), "False");
  ProgramSettings().StandaloneMode = true;
  EXPECT_EQ(ValueOf(70), "True");
  // Set back by hand, as no scope object restores it here.
  ProgramSettings().StandaloneMode = false;
  EXPECT_NE(std::stoll(ValueOf(41)), 0);  // physical memory in kilobytes
}

TEST(StrInfo, LoadIsSampledOnceASecondAndMissingProcessorsGiveMinusOne) {
  TempDir dir;
  const std::string stat = dir.File("stat");
  // Writes two processor lines in the layout of /proc/stat, where the first number is user time
  // and the fourth idle time. The counters are running totals, so a load comes from the difference
  // between two samples.
  auto write = [&](int idle, int busy) {
    std::ofstream(stat) << "cpu0 " << busy << " 0 0 " << idle << " 0\ncpu1 " << busy << " 0 0 "
                        << idle << " 0\n";
  };
  cpuload::StopLoadMonitoring();
  cpuload::SetStatFile(stat);
  write(100, 100);
  timing::ManualTimeSource clock;
  timing::ScopedTimeSource use(clock);

  BoardRig rig;
  auto& total = rig.Add<TBTStrInfo>();
  auto& cpu5 = rig.Add<TBTStrInfo>();
  total.Item = 72;
  cpu5.Item = 78;
  rig.Start();
  rig.Step();
  EXPECT_EQ(cpu5.Outputs[1].GetStrValue(), "-1");  // two processors only
  // Against the first counters this adds 50 busy and 50 idle for each processor, a load of 50 /
  // 100 = 50 %. It is sampled only once the clock has moved on by a second.
  write(150, 150);
  rig.Step();  // the same second: no new sample
  clock.AdvanceMs(1000);
  rig.Step();
  const std::string half = total.Outputs[1].GetStrValue();
  // Both decimal separators are accepted, since the text may follow the locale.
  EXPECT_TRUE(half == "50.00%" || half == "50,00%") << half;
  // This adds 100 busy and no idle time, so a new sample would show full load. The clock stands
  // still, and the old text must stay.
  write(150, 250);
  rig.Step();
  EXPECT_EQ(total.Outputs[1].GetStrValue(), half);  // held until the next second
  rig.Stop();
  cpuload::StopLoadMonitoring();
  cpuload::SetStatFile("");
}

TEST(StrInfo, RecordAndDialog) {
  TBTStrInfo b;
  EXPECT_EQ(b.Item, 0);
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  dlg.SetIndex("Info", 69).Ok();
  b.EditProperties();
  EXPECT_EQ(b.Item, 69);
  EXPECT_EQ(dlg.LastShown().Caption, "$Info");
  EXPECT_EQ(dlg.LastShown().Row("Info").Items.size(), 80u);

  TMemoryStream ms;
  {
    // The inner scope destroys the writer before the stream is read back.
    TWriter w(ms);
    WriteRecord(b, w);
  }
  TBTStrInfo c;
  // Writing left the position at the end, so the stream is rewound first. The new block starts
  // with item 0, which means that 69 can only come from the record.
  ms.Seek(0);
  TReader r(ms);
  ReadRecord(c, r, kNewestRecordVersion);
  EXPECT_EQ(c.Item, 69);
}

}  // namespace
