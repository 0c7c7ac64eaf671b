// The program-start blocks: what they hand over on which edge, their record (with the old
// one-string form), the dialog's window-mode mapping, and a real start of a script.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "blocks/system/BT_EXE.h"
#include "core/TestBlocks.h"
#include "platform/Process.h"
#include "platform/Shell.h"
#include "support/ScriptedPropDialog.h"
#include "services/RecordFields.h"
#include "support/BoardRig.h"
#include "support/TempDir.h"
#include "support/RecordBytes.h"
#include "support/SeamScope.h"

namespace {

// Routes start requests into `Rec` for the length of a scope, so a block under test records what
// it would launch instead of launching it. `Rec` is declared before `Old` because its address goes
// to SetStarter while `Old` is being initialised; the destructor then puts the previous starter
// back.
struct StarterScope {
  process::TRecordingStarter Rec;
  process::TStarter* Old = process::SetStarter(&Rec);
  ~StarterScope() { process::SetStarter(Old); }
};

// The trigger of `T` (input `trigger`) driven by one level per step.
template <class T>
struct Rig {
  // The board comes first because the two block references below are filled from it, and members
  // are initialised in the order of their declaration.
  BoardRig Board;
  TScriptBlock& Source = Board.Add<TScriptBlock>(1);
  T& Block = Board.Add<T>();
  std::vector<int> Levels;
  explicit Rig(int trigger) {
    Source.Script = [this](TScriptBlock& b, int call) {
      // Calls count from 1, so step 1 takes Levels[0]. A call past the end repeats the last level.
      // `Levels` needs at least one entry, since an empty one would make the index wrap around.
      b.SetDigitalOutput(0, Levels[std::min((size_t)call, Levels.size()) - 1] != 0);
    };
    Board.Wire(Source, 0, Block, trigger);
  }
  // The levels must be in place before Start, because the source's script reads them. The run then
  // takes one step per level, so a list of five levels is five steps.
  void Run(std::vector<int> levels) {
    Levels = std::move(levels);
    Board.Start();
    Board.Step((int)Levels.size());
    Board.Stop();
  }
};

}  // namespace

TEST(ProgramStart, StartsOnceOnTheFallingEdgeWithTheShowCommandOfItsWindowMode) {
  struct Case {
    int mode;
    int show;  // -1: nothing starts
  } cases[] = {{0, 5}, {1, 6}, {2, 3}, {3, -1}};
  for (const Case& c : cases) {
    StarterScope s;
    // Each case gets a new rig and a new recorder, so the request count below belongs to this mode
    // alone. The rig is declared after the recorder and therefore goes away first, while the
    // recorder is still installed.
    Rig<TBTEXE> rig(0);
    rig.Block.FileName = "tool";
    rig.Block.Parameters = "-v";
    rig.Block.WindowMode = c.mode;
    // Low from the start, then high (nothing yet), then the fall.
    rig.Run({0, 1, 1, 0, 0});
    // Mode 3 is the value outside the known window modes. The `continue` is needed because the
    // checks below expect a recorded request.
    if (c.show < 0) {
      EXPECT_TRUE(s.Rec.Requests.empty()) << c.mode;
      continue;
    }
    // The levels 0, 1, 1, 0, 0 hold a single fall, from step 3 to step 4. A count of one shows
    // that neither the low level at the start nor the held low level in step 5 starts anything.
    ASSERT_EQ(s.Rec.Requests.size(), 1u) << c.mode;
    const auto& r = s.Rec.Requests[0];
    EXPECT_EQ(r.ShowCommand, c.show);
    EXPECT_EQ(r.File, std::optional<std::string>("tool"));
    EXPECT_EQ(r.Parameters, std::optional<std::string>("-v"));
    // An empty verb is handed over as an empty text, not left out.
    ASSERT_TRUE(r.Verb.has_value());
    EXPECT_EQ(*r.Verb, "");
    EXPECT_FALSE(r.Folder.has_value());
  }
}

TEST(ProgramStart, FromInputsTakesTextsAtTheEdgeAndRoundsTheShowCommandToEven) {
  StarterScope s;
  BoardRig board;
  TScriptBlock& texts = board.Add<TScriptBlock>(5);
  TScriptBlock& trig = board.Add<TScriptBlock>(1);
  TBTEXEPARAM& b = board.Add<TBTEXEPARAM>();
  for (int i = 0; i < 4; ++i) texts.Outputs[(size_t)i].SetName("$T");
  texts.Script = [&](TScriptBlock& t, int call) {
    // The texts change from step to step so the test can tell when they are read. The fall in step
    // 3 must see "prog", an empty verb and 2.5; "early" would mean the name was taken before the
    // edge. The fall in step 5 sees "OPEN" and 3.0.
    t.SetOutputText(0, call < 3 ? "early" : "prog");
    t.SetOutputText(1, "a b");
    t.SetOutputText(2, "");  // no folder
    t.SetOutputText(3, call == 3 ? "" : "OPEN");
    t.SetAnalogOutput(4, call == 5 ? 3.0L : 2.5L);
  };
  for (int i = 0; i < 5; ++i) board.Wire(texts, i, b, i);
  // High in steps 2 and 4: falls in steps 3 and 5.
  trig.Script = [&](TScriptBlock& t, int call) { t.SetDigitalOutput(0, call == 2 || call == 4); };
  board.Wire(trig, 0, b, 5);
  board.Start();
  board.Step(5);
  board.Stop();
  ASSERT_EQ(s.Rec.Requests.size(), 2u);
  const auto& first = s.Rec.Requests[0];
  EXPECT_EQ(first.File, std::optional<std::string>("prog"));
  EXPECT_EQ(first.Parameters, std::optional<std::string>("a b"));
  EXPECT_FALSE(first.Folder.has_value());
  EXPECT_FALSE(first.Verb.has_value()) << "an empty verb input passes no verb";
  // 2.5 lies halfway and goes to the even neighbour 2, where rounding half up would give 3.
  EXPECT_EQ(first.ShowCommand, 2);
  EXPECT_EQ(s.Rec.Requests[1].Verb, std::optional<std::string>("OPEN"));
  EXPECT_EQ(s.Rec.Requests[1].ShowCommand, 3);
}

TEST(ProgramStart, RecordRoundTripsAndReadsTheOldOneStringForm) {
  TBTEXE b;
  b.FileName = "C:\\Tools\\run.exe";
  b.Parameters = "-x";
  b.WindowMode = 1;
  b.Action = "PRINT";
  TBTEXE back;
  ReadFields(back, FieldsRecord(b));
  EXPECT_EQ(back.FileName, b.FileName);
  EXPECT_EQ(back.Parameters, "-x");
  EXPECT_EQ(back.WindowMode, 1);
  EXPECT_EQ(back.Action, "PRINT");
  EXPECT_EQ(back.DataVersion, 6);
  // The hint's last line, after the final carriage return, names the file without its folder.
  EXPECT_EQ(back.GetHint().substr(back.GetHint().rfind('\r') + 1), "run.exe");

  // Data version 4: one string holds the quoted file and its parameters; 5: no action yet.
  for (int version : {4, 5}) {
    TBTEXE old;
    old.DataVersion = version;
    old.FileName = version == 4 ? "\"C:\\Tools\\run.exe\" -x" : "C:\\Tools\\run.exe";
    TMemoryStream ms;
    {
      // The old record is written by hand: the base class's fields first, then the fields that
      // version had, in their order. The inner scope ends the writer before the stream's bytes are
      // read.
      TWriter w(ms);
      TRecordFields f(w);
      old.TGrundBT::RecordFields(f);
      f.String("FileName", old.FileName);
      if (version == 5) {
        std::string p = "-y";
        int32_t mode = 1;
        f.String("Parameters", p);
        f.Integer("WindowMode", mode);
      }
    }
    TBTEXE got;
    // A leftover value shows that reading a record without an action clears the field instead of
    // leaving it as it was.
    got.Action = "stale";
    ReadFields(got, ms.Bytes());
    EXPECT_EQ(got.FileName, "C:\\Tools\\run.exe") << version;
    EXPECT_EQ(got.Parameters, version == 4 ? "-x" : "-y") << version;
    // Version 4 has no window mode, so the reader must supply 2; version 5 keeps its stored 1.
    EXPECT_EQ(got.WindowMode, version == 4 ? 2 : 1) << version;
    EXPECT_EQ(got.Action, "") << version;
    EXPECT_EQ(got.DataVersion, 6);
  }
}

TEST(ProgramStart, DialogMapsTheWindowComboAndTakesNothingOnCancel) {
  TBTEXE b;
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  dlg.SetIndex("Fenster", 0).SetText("Aktion", "EXPLORE").SetText("Datei [*.*]", "doc.txt").Ok();
  EXPECT_EQ(b.EditProperties(), mrOk);
  const auto& shown = dlg.Shown().back();
  EXPECT_EQ(shown.HelpContext, 18555);
  EXPECT_EQ(shown.Row("Fenster").Items,
            (std::vector<std::string>{"Maximiert", "Normal", "Minimiert"}));
  EXPECT_EQ(shown.Row("Fenster").Index, 1) << "window mode 0 shows as Normal";
  // The combo's order is not the stored number: its first entry, "Maximiert", is window mode 2.
  // The second dialog below goes the other way and shows mode 2 at index 0.
  EXPECT_EQ(b.WindowMode, 2);
  EXPECT_EQ(b.Action, "EXPLORE");
  EXPECT_EQ(b.FileName, "doc.txt");

  dlg.SetIndex("Fenster", 2).SetText("Aktion", "OPEN").Cancel();
  b.EditProperties();
  EXPECT_EQ(dlg.Shown().back().Row("Fenster").Index, 0);
  EXPECT_EQ(b.WindowMode, 2);
  EXPECT_EQ(b.Action, "EXPLORE");
}

TEST(ProcessStart, ParametersSplitLikeACommandLineWithoutExpanding) {
  using V = std::vector<std::string>;
  EXPECT_EQ(process::SplitParameters(""), V{});
  EXPECT_EQ(process::SplitParameters("  -a   b "), (V{"-a", "b"}));
  EXPECT_EQ(process::SplitParameters("\"my file.txt\" -x"), (V{"my file.txt", "-x"}));
  // A quoted empty text is an argument of its own, whereas extra blanks between arguments add
  // none.
  EXPECT_EQ(process::SplitParameters("\"\" x"), (V{"", "x"}));
  // After the C++ escapes the input reads say \"hi\", so the backslashed quotes are plain
  // characters and do not open a quoted part.
  EXPECT_EQ(process::SplitParameters("say \\\"hi\\\""), (V{"say", "\"hi\""}));
  EXPECT_EQ(process::SplitParameters("$(rm -rf x);`id`"), (V{"$(rm", "-rf", "x);`id`"}));
}

TEST(ProcessStart, DocumentsFoldersAndAddressesGoToTheShellUnknownVerbsNowhere) {
  TempDir dir;
  std::string doc = dir.File("note.txt");
  std::ofstream(doc) << "x";
  shell::TRecordingShell rec;
  ShellScope useShell(rec);
  process::TSystemStarter st;
  auto req = [](std::string file, std::string verb) {
    process::TStartRequest r;
    r.File = file;
    r.Verb = verb;
    return r;
  };
  EXPECT_TRUE(st.Start(req(doc, "")));
  EXPECT_TRUE(st.Start(req(dir.Path(), "open")));
  EXPECT_TRUE(st.Start(req("https://example.org/", "")));
  EXPECT_TRUE(st.Start(req(doc, "EXPLORE")));
  // The three refused requests must also leave no trace in the shell: the list compared at the end
  // has exactly four entries, one for each accepted request.
  EXPECT_FALSE(st.Start(req(doc, "frobnicate")));
  EXPECT_FALSE(st.Start(req("", "")));
  EXPECT_FALSE(st.Start(req(dir.File("missing.txt"), "")));
  // "EXPLORE" on a document opens the folder that holds it, not the document.
  std::string folder = std::filesystem::path(doc).parent_path().string();
  EXPECT_EQ(rec.Opened,
            (std::vector<std::string>{doc, dir.Path(), "https://example.org/", folder}));
}

TEST(ProcessStart, TheBlockStartsAScriptWithItsArgumentsInItsFolder) {
  TempDir dir;
  std::string fifo = dir.File("done");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string script = dir.File("mark.sh");
  {
    std::ofstream f(script);
    // The marker is written before the pipe, so once the pipe has data the marker is complete. Its
    // relative name makes it land in the script's working folder, which checks the folder input as
    // well.
    f << "#!/bin/sh\nprintf '%s\\n' \"$@\" > marker\necho done > '" << fifo << "'\n";
  }
  ::chmod(script.c_str(), 0700);
  // Open the reading end first, so the script's write does not wait for us.
  int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);

  BoardRig board;
  TScriptBlock& texts = board.Add<TScriptBlock>(5);
  TScriptBlock& trig = board.Add<TScriptBlock>(1);
  TBTEXEPARAM& b = board.Add<TBTEXEPARAM>();
  for (int i = 0; i < 4; ++i) texts.Outputs[(size_t)i].SetName("$T");
  texts.Script = [&](TScriptBlock& t, int) {
    t.SetOutputText(0, script);
    // Three arguments must arrive: "two words" without its quotes, then "$HOME;touch", then
    // "pwned". Had a shell read the line, it would have expanded $HOME and created a file named
    // pwned.
    t.SetOutputText(1, "\"two words\" $HOME;touch pwned");
    t.SetOutputText(2, dir.Path());
    t.SetOutputText(3, "");
    t.SetAnalogOutput(4, 5);
  };
  for (int i = 0; i < 5; ++i) board.Wire(texts, i, b, i);
  // High in step 1 and low in step 2 gives the one fall that starts the script.
  trig.Script = [&](TScriptBlock& t, int call) { t.SetDigitalOutput(0, call == 1); };
  board.Wire(trig, 0, b, 5);
  board.Start();
  board.Step(2);
  board.Stop();

  // The script runs on its own after the board has stopped, so the test waits up to 20 seconds for
  // the pipe before it reads the marker.
  pollfd p{fd, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 20000), 1) << "the script did not run";
  ::close(fd);
  std::ifstream m(dir.File("marker"));
  std::stringstream got;
  got << m.rdbuf();
  EXPECT_EQ(got.str(), "two words\n$HOME;touch\npwned\n");
  EXPECT_FALSE(std::filesystem::exists(dir.File("pwned")));
}
