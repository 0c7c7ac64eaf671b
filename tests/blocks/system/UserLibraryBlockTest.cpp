// The user-library block on libraries built against the interface header (userlib/): pins from
// the library, the order and arrays of the calls, texts in and out, the record, the dialog, and
// what happens with libraries that are missing, export nothing, hand back too much or throw.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

#include "blocks/system/BT_DLL.h"
#include "blocks/system/DLG_DLL.h"
#include "core/RecordingCanvas.h"
#include "core/TestBlocks.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"
#include "support/BoardRig.h"
#include "support/ScriptedDesktop.h"
#include "support/RecordBytes.h"
#include "support/StateScope.h"

namespace {

// A test's own handle on a test library: its call log and its settings (the block's loading
// and freeing never unloads it while this handle lives).
class TestLib {
public:
  explicit TestLib(const char* path) : path_(path), h_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
    EXPECT_NE(h_, nullptr) << dlerror();
    Clear();
  }
  ~TestLib() {
    if (h_) dlclose(h_);
  }
  const std::string& Path() const { return path_; }
  std::string Log() const {
    auto log = reinterpret_cast<const char* (*)()>(dlsym(h_, "qdtest_log"));
    return log ? log() : std::string();
  }
  void Clear() {
    if (auto clear = reinterpret_cast<void (*)()>(dlsym(h_, "qdtest_clear"))) clear();
    Counts(2, 3);
  }
  void Counts(int inputs, int outputs) {
    if (auto counts = reinterpret_cast<void (*)(int, int)>(dlsym(h_, "qdtest_counts")))
      counts(inputs, outputs);
  }
  template <class F>
  F Fn(const char* name) const {
    return reinterpret_cast<F>(dlsym(h_, name));
  }

private:
  std::string path_;
  void* h_;
};

Extended User(const TBTDLL& b, int i) { return LoadExtended(b.UserValues[(size_t)i]); }

std::vector<std::string> Names(const TPinList& pins) {
  std::vector<std::string> out;
  for (const TBauteilPin& p : pins) out.push_back(p.Name.str());
  return out;
}

// The entry points the log names, in order.
std::vector<std::string> Calls(const std::string& log) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < log.size()) {
    size_t end = log.find('\n', pos);
    out.push_back(log.substr(pos, log.find('(', pos) - pos));
    pos = end == std::string::npos ? log.size() : end + 1;
  }
  return out;
}

// A block on `library` put on the rig's board below the others (loaded first, as a block read
// from a file, so that its pins get their stubs).
TBTDLL& Loaded(BoardRig& rig, const std::string& library) {
  auto* block = new TBTDLL;
  block->LoadDll(library);
  return PlaceBlock(rig.Board, block, 200 + 600 * (int)rig.Board.Items.size(), 2000);
}

struct English {
  StateScope state;
  English() { ProgramSettings().CurrentLanguage = 1; }
};

struct StatusLog {
  TScriptedDesktop Desk;
  std::vector<std::string> Lines;
  StatusLog() {
    Desk.OnStatus = [this](const std::string& text) { Lines.push_back(text); };
  }
};

}  // namespace

TEST(UserLibraryBlock, PlainFamilyGivesPinsAndComputesEveryStep) {
  TestLib lib(QD_USERLIB_PLAIN);
  BoardRig rig;
  TScriptBlock& source = rig.Add<TScriptBlock>(1);
  source.Script = [](TScriptBlock& b, int) { b.SetAnalogOutput(0, 1.5L); };
  TBTDLL& first = Loaded(rig, lib.Path());
  TBTDLL& second = Loaded(rig, lib.Path());
  ASSERT_TRUE(first.LoadError.empty()) << first.LoadError;

  // Names cut to a pin's 10 characters; the library's output 0 is the top one (last in the list).
  EXPECT_EQ(Names(first.Inputs), (std::vector<std::string>{"FirstInput", "$TEXT"}));
  EXPECT_EQ(Names(first.Outputs), (std::vector<std::string>{"OUT2", "OUT1", "OUT0"}));
  // InitValues saw a fresh block and set the gain.
  EXPECT_NE(lib.Log().find("InitValues(user0=0)"), std::string::npos) << lib.Log();
  EXPECT_EQ(User(first, 0), 2.0L);

  rig.Wire(source, 0, first, 0);
  lib.Clear();
  rig.Start();
  // The start's outputs (source still 0): 1000 + i on output i.
  EXPECT_EQ((Extended)first.Outputs[2].Value, 1000.0L);
  EXPECT_EQ((Extended)first.Outputs[0].Value, 1002.0L);
  rig.Step(2);
  // Top: input 0 plus the open input 1 (5.0); then input 0 times the gain; the bottom one
  // carries CalculateEx's text 12.5 with its number 3.
  EXPECT_EQ((Extended)first.Outputs[2].Value, 6.5L);
  EXPECT_EQ((Extended)first.Outputs[1].Value, 3.0L);
  EXPECT_EQ(first.Outputs[0].StrValue, "12.5");
  EXPECT_EQ((Extended)first.Outputs[0].Value, 3.0L);
  // Output 0's text: input 1's (empty) text in brackets.
  EXPECT_EQ(first.Outputs[2].StrValue, "[]");
  EXPECT_EQ(User(first, 1), 2.0L);  // two steps counted in the user values
  rig.Stop();
  EXPECT_EQ((Extended)first.Outputs[2].Value, -1.0L);

  const std::string log = lib.Log();
  EXPECT_NE(log.find("SimStart(in0=0,user100=1)"), std::string::npos) << log;
  EXPECT_NE(log.find("Calculate(in0=1.5,in1=5,user100=1)"), std::string::npos) << log;
  // Entry 100 is the designator number of each block.
  EXPECT_NE(log.find("Calculate(in0=5,in1=5,user100=2)"), std::string::npos) << log;
  EXPECT_NE(log.find("SimStop(user1=2)"), std::string::npos) << log;
  (void)second;
}

TEST(UserLibraryBlock, InputTextsReachTheLibraryCutToTheBufferSize) {
  TestLib lib(QD_USERLIB_PLAIN);
  BoardRig rig;
  TScriptBlock& source = rig.Add<TScriptBlock>(1);
  source.Outputs[0].SetName("$S");
  source.Script = [](TScriptBlock& b, int) { b.SetOutputText(0, std::string(3000, 'q')); };
  TBTDLL& block = Loaded(rig, lib.Path());
  rig.Wire(source, 0, block, 1);
  lib.Clear();
  rig.Start();
  rig.Step();
  rig.Stop();
  EXPECT_NE(lib.Log().find("t1=" + std::string(1000, 'q') + ")"), std::string::npos);
  EXPECT_EQ(block.Outputs[2].StrValue, "[" + std::string(999, 'q'));
}

TEST(UserLibraryBlock, BothFamiliesRunInOrderAndTheCNamesWin) {
  TestLib lib(QD_USERLIB_BOTH);
  BoardRig rig;
  TBTDLL& block = Loaded(rig, lib.Path());
  EXPECT_EQ(Names(block.Inputs), (std::vector<std::string>{"cin0", "cin1"}));
  EXPECT_EQ(Names(block.Outputs), (std::vector<std::string>{"cout2", "cout1", "cout0"}));
  // InitValues, then CInitValues on the double copy, which comes back.
  EXPECT_NE(lib.Log().find("CInitValues(user0=2)"), std::string::npos) << lib.Log();
  EXPECT_EQ(User(block, 0), 4.0L);

  lib.Clear();
  rig.Start();
  EXPECT_EQ((Extended)block.Outputs[2].Value, 2000.0L);  // CSimStart after SimStart
  rig.Step();
  EXPECT_EQ(block.Outputs[2].StrValue, "c:done");
  EXPECT_EQ((Extended)block.Outputs[2].Value, 9.0L);
  EXPECT_EQ((Extended)block.Outputs[1].Value, 4.0L);
  rig.Stop();
  EXPECT_EQ((Extended)block.Outputs[2].Value, -2.0L);
  EXPECT_EQ(Calls(lib.Log()),
            (std::vector<std::string>{"SimStart", "CSimStart", "Calculate", "CCalculate",
                                      "CalculateEx", "CCalculateEx", "SimStop", "CSimStop"}));
  // The C step sees the slot as the extended one left it.
  EXPECT_NE(lib.Log().find("CCalculateEx(t0=[])"), std::string::npos) << lib.Log();
}

TEST(UserLibraryBlock, UnderscoreNamesAreFoundAndCalledWithDoubles) {
  TestLib lib(QD_USERLIB_UNDERSCORE);
  BoardRig rig;
  TBTDLL& block = Loaded(rig, lib.Path());
  EXPECT_EQ(block.InputCount, 1);
  EXPECT_EQ(block.OutputCount, 0);
  EXPECT_NE(block.Library.CCalculate, nullptr);
  rig.Start();
  rig.Step();
  rig.Stop();
  EXPECT_NE(lib.Log().find("_CCalculate(in0=5)"), std::string::npos) << lib.Log();
  EXPECT_EQ(User(block, 0), 5.5L);
}

TEST(UserLibraryBlock, WhatTheLibraryHandsBackIsHeldToTheInterfaceSizes) {
  TestLib lib(QD_USERLIB_HOSTILE);
  BoardRig rig;
  TBTDLL& block = Loaded(rig, lib.Path());
  EXPECT_EQ(block.InputCount, 101);
  EXPECT_EQ(block.OutputCount, 101);
  EXPECT_EQ(block.Inputs[0].Name.str(), std::string(10, 'x'));
  EXPECT_EQ(block.Outputs[100].Name.str(), std::string(10, 'y'));
  rig.Start();
  rig.Step(2);  // the second step finds its slots pointed back at the buffers
  rig.Stop();
  auto text = [&](int libraryOutput) {
    return block.Outputs[(size_t)(100 - libraryOutput)].StrValue;
  };
  EXPECT_EQ(text(0), std::string(1000, 'a'));  // a buffer without its end
  EXPECT_EQ(text(1), "");                      // a nil slot
  EXPECT_EQ(text(2), std::string(1000, 'z'));  // a text of the library's own
  EXPECT_EQ(text(3), std::string(10, 'b'));    // inside the buffers: up to the next end
  EXPECT_EQ(text(4), std::string(1000, 'b'));
}

TEST(UserLibraryBlock, AThrowingCallIsNamedAndTheBlockStaysIdleForTheRun) {
  TestLib lib(QD_USERLIB_HOSTILE);
  StatusLog status;
  BoardRig rig;
  TBTDLL& block = Loaded(rig, lib.Path());
  lib.Fn<void (*)(int)>("qdtest_throw_at")(2);
  rig.Start();
  rig.Step();
  EXPECT_EQ((Extended)block.Outputs[100].Value, 1.0L);
  rig.Step(3);
  EXPECT_EQ((Extended)block.Outputs[100].Value, 1.0L);
  ASSERT_EQ(status.Lines.size(), 1u);
  EXPECT_NE(status.Lines[0].find("DLL1: Calculate: "), std::string::npos) << status.Lines[0];
  EXPECT_NE(status.Lines[0].find("sensor table empty"), std::string::npos) << status.Lines[0];
  rig.Stop();
  // The next run calls it again.
  lib.Fn<void (*)(int)>("qdtest_throw_at")(0);
  rig.Start();
  rig.Step(2);
  rig.Stop();
  EXPECT_EQ((Extended)block.Outputs[100].Value, 2.0L);
  EXPECT_EQ(status.Lines.size(), 1u);
}

TEST(UserLibraryBlock, ALibraryThatCannotBeUsedIsNamedAndLosesNothing) {
  English english;
  TestLib lib(QD_USERLIB_PLAIN);
  TestLib none(QD_USERLIB_NONE);
  struct Case {
    std::string path;
    const char* message;  // nil: none
  } cases[] = {
      {"/nonexistent/folder/libgone.so",
       "Library cannot be loaded: /nonexistent/folder/libgone.so ("},
      {none.Path(), "The library exports no function of the interface: "},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TBTDLL stored;
    stored.LoadDll(lib.Path());
    stored.Inputs[1].Inverted = 1;
    stored.DllFileName = c.path;  // saved as if the library had been chosen here
    const std::vector<uint8_t> bytes = FieldsRecord(stored);

    StatusLog status;
    TBTDLL block;
    ReadFields(block, bytes);
    EXPECT_EQ(block.DllFileName, c.path);
    if (c.message) {
      ASSERT_GE(status.Lines.size(), 1u);
      EXPECT_EQ(status.Lines[0].rfind(c.message, 0), 0u) << status.Lines[0];
    } else {
      EXPECT_TRUE(status.Lines.empty());
    }
    // The stored pins stay (a library that loads but counts nothing has none), and the record
    // resaves unchanged.
    const bool keepsPins = c.path != none.Path();
    EXPECT_EQ(block.InputCount, keepsPins ? 2 : 0);
    EXPECT_EQ(block.OutputCount, keepsPins ? 3 : 0);
    if (keepsPins) {
      EXPECT_EQ(FieldsRecord(block), bytes);
    }

    BoardRig rig;
    TBTDLL& placed = rig.Add<TBTDLL>();
    ReadFields(placed, bytes);
    rig.Start();
    rig.Step(2);
    rig.Stop();
    for (const TBauteilPin& o : placed.Outputs) EXPECT_EQ((Extended)o.Value, 0.0L);
  }
}

TEST(UserLibraryBlock, UserValuesAreSavedAndReplaceWhatInitValuesLeft) {
  TestLib lib(QD_USERLIB_PLAIN);
  TBTDLL stored;
  stored.LoadDll(lib.Path());
  StoreExtended(stored.UserValues[0], 42.0L);
  StoreExtended(stored.UserValues[5], 1.25L);
  const std::vector<uint8_t> bytes = FieldsRecord(stored);

  TBTDLL block;
  ReadFields(block, bytes);
  EXPECT_EQ(User(block, 0), 42.0L);
  EXPECT_EQ(User(block, 5), 1.25L);
  EXPECT_EQ(block.UserDoubles[5], 1.25);
  EXPECT_EQ(FieldsRecord(block), bytes);

  // A record of data version 4 has no user values: what InitValues left stays.
  stored.DataVersion = 4;
  const std::vector<uint8_t> old = FieldsRecord(stored);
  EXPECT_EQ(old.size(), bytes.size() - 101 * 11);
  TBTDLL older;
  ReadFields(older, old);
  EXPECT_EQ(User(older, 0), 2.0L);
  EXPECT_EQ(User(older, 5), 0.0L);
  EXPECT_EQ(older.DataVersion, 5);
}

TEST(UserLibraryBlock, HintAndTitleNameTheFile) {
  TestLib lib(QD_USERLIB_PLAIN);
  TBTDLL block;
  block.LoadDll(lib.Path());
  EXPECT_EQ(block.GetHint().substr(block.GetHint().rfind('\r') + 1), "libqd_userlib_plain.so");
  RecordingCanvas canvas;
  block.Paint(canvas);
  EXPECT_NE(canvas.FindText("libqd_userlib_plain"), nullptr);
}

TEST(UserLibraryDialog, ListsWhatTheFileExports) {
  English english;
  TestLib none(QD_USERLIB_NONE);
  struct Case {
    std::string path;
    std::vector<std::string> memo;
    bool configure;
    std::string label;  // empty: the path
  } cases[] = {
      {QD_USERLIB_PLAIN,
       {"NumInputs = 2", "NumOutputs = 3", "InputName", "OutputName", "SimStart", "SimStop",
        "Calculate", "CalculateEx", "Configure"},
       true},
      {QD_USERLIB_BOTH,
       {"NumInputs = 2", "NumOutputs = 3", "InputName", "GetInputName", "OutputName",
        "GetOutputName", "SimStart", "SimStop", "CSimStart", "CSimStop", "Calculate", "CCalculate",
        "CalculateEx", "CCalculateEx", "Configure", "CConfigure"},
       true},
      {QD_USERLIB_UNDERSCORE, {"NumInputs = 1", "CCalculate"}, false},
      {none.Path(), {"No functions imported."}, false},
      {"", {"No functions imported."}, false, "No DLL file loaded."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TDLLDlg d;
    d.FileName = c.path;
    d.FormShow();
    EXPECT_EQ(d.Memo1, c.memo);
    EXPECT_EQ(d.DlgBtnEnabled, c.configure);
    EXPECT_EQ(d.Label1, c.label.empty() ? c.path : c.label);
  }
  // A file that is no library: the loader's reason, then the notice.
  TDLLDlg d;
  d.FileChosen("/nonexistent/libgone.so");
  ASSERT_EQ(d.Memo1.size(), 2u);
  EXPECT_EQ(d.Memo1[0].rfind("Library cannot be loaded: ", 0), 0u) << d.Memo1[0];
  EXPECT_EQ(d.Memo1[1], "No functions imported.");
  EXPECT_EQ(d.Caption, "DLL import");
  EXPECT_EQ(d.DlgBtn, "&Configure...");
}

TEST(UserLibraryDialog, OkReloadsAndKeepsWhatConfigureStored) {
  TestLib lib(QD_USERLIB_BOTH);
  TScriptedDesktop desk;
  BoardRig rig;
  rig.Add<TBTDLL>();
  TBTDLL& block = rig.Add<TBTDLL>();  // the second: designator number 2
  block.LoadDll(lib.Path());
  int answer = mrCancel;
  desk.SetDialog<TDLLDlg>([&](TDLLDlg& d) {
    EXPECT_EQ(d.FileName, lib.Path());
    d.FormShow();
    d.DlgBtnClick();
    return answer;
  });

  // Cancel: Configure wrote the block's values directly and they stay; CConfigure's copy goes.
  lib.Clear();
  EXPECT_EQ(block.EditProperties(), mrCancel);
  EXPECT_NE(lib.Log().find("Configure(user100=2)\nCConfigure(user100=2)\n"), std::string::npos)
      << lib.Log();
  EXPECT_EQ(User(block, 0), 20.0L);

  // OK: loaded again (InitValues runs again), and what CConfigure stored wins over it.
  answer = mrOk;
  lib.Clear();
  EXPECT_EQ(block.EditProperties(), mrOk);
  EXPECT_NE(lib.Log().find("InitValues("), std::string::npos) << lib.Log();
  EXPECT_EQ(User(block, 0), 200.0L);
  EXPECT_EQ(block.DllFileName, lib.Path());
}

TEST(UserLibraryDialog, AChosenFileGivesTheBlockItsPins) {
  TestLib lib(QD_USERLIB_PLAIN);
  TScriptedDesktop desk;
  BoardRig rig;
  TBTDLL& block = rig.Add<TBTDLL>();
  EXPECT_EQ(block.InputCount + block.OutputCount, 0);
  desk.SetDialog<TDLLDlg>([&](TDLLDlg& d) {
    d.FormShow();
    EXPECT_EQ(d.InitialFolder(), "");
    d.FileChosen(lib.Path());
    return mrOk;
  });
  EXPECT_EQ(block.EditProperties(), mrOk);
  EXPECT_EQ(block.DllFileName, lib.Path());
  EXPECT_EQ(block.InputCount, 2);
  EXPECT_EQ(block.OutputCount, 3);
  // Headless, nobody shows the form: nothing changes.
  desk.SetDialog<TDLLDlg>(nullptr);
  block.DllFileName.clear();
  TScriptedDesktop headless;
  EXPECT_EQ(block.EditProperties(), mrCancel);
  EXPECT_EQ(block.OutputCount, 3);
}
