// ROM and RAM on real boards and in streams: addressed bytes on the outputs (driven on change),
// the RAM's write on the falling edge of "|R/W", contents per run, records at both versions,
// corrupt counts, memory files (lenient reading, bounds, missing files reported once), automatic
// loading at the start and not at the stop, the hint, and the editor dialog run through a
// scripted editor.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "NewBlock.h"
#include "blocks/logic/BT_Memory.h"
#include "blocks/logic/MemoryFile.h"
#include "core/CircuitStream.h"
#include "core/SimulationControl.h"
#include "services/Globals.h"
#include "support/BlockTable.h"
#include "support/ScriptedDesktop.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

class Warnings : public SimulationControl {
public:
  Warnings() { old_ = SetSimulationControl(this); }
  ~Warnings() override { SetSimulationControl(old_); }
  std::vector<std::string> texts;
  void RequestStop() override {}
  void ReportWarning(const std::string& text) override { texts.push_back(text); }

private:
  SimulationControl* old_;
};

// A scripted editor: `script` acts on the model, then the result.
struct ScriptedEditor {
  std::function<int(THexEditorModel&)> script;
  TScriptedDesktop old;
  THexEditorModel seen;
  explicit ScriptedEditor(std::function<int(THexEditorModel&)> s) : script(std::move(s)) {
    old.SetDialog<THexEditorModel>([this](THexEditorModel& m) {
      int r = script(m);
      seen.Size = m.Size;
      seen.Caption = m.Caption;
      seen.FullEdit = m.FullEdit;
      seen.HelpContext = m.HelpContext;
      return r;
    });
  }
};

TEST(Rom, AddressedByteOnTheOutputs) {
  auto* rom = NewBlock<TBTROM>("TBTROM");
  rom->SetInputCount(8);
  rom->Data[5] = 0xA5;
  rom->Data[255] = 0x3C;
  BlockTable t(rom);
  t.Start();
  t.Run({
      // A0..A7          D7..D0
      {"10100000", "10100101"},
      {"00000000", "00000000"},
      {"11111111", "00111100"},
  });
  // Driven only on change: a forced level stays while the byte is the same.
  rom->Outputs[0].Value = 5.0L;
  t.Step();
  EXPECT_EQ(t.Outs(), "10111100");
}

TEST(Rom, HintAndDefaults) {
  TBTROM rom;
  EXPECT_EQ(rom.InputCount, 10);
  EXPECT_EQ(rom.MemorySize(), 1024);
  EXPECT_EQ(rom.OutputCount, 8);
  EXPECT_EQ(std::string(rom.Outputs[0].Name), "D7");
  EXPECT_EQ(std::string(rom.Inputs[9].Name), "A9");
  EXPECT_EQ(rom.GetHint().substr(rom.GetHint().rfind('\r') + 1), "1024 Bytes");
  rom.FileName = "C:\\Data\\table.hex";
  EXPECT_EQ(rom.GetHint().substr(rom.GetHint().rfind('\r') + 1), "1024 Bytes");
  rom.AutoLoad = true;
  EXPECT_EQ(rom.GetHint().substr(rom.GetHint().rfind('\r') + 1), "table.hex");
  TBTRAM ram;
  EXPECT_EQ(ram.InputCount, 17);
  EXPECT_EQ(ram.MemorySize(), 256);
  EXPECT_EQ(std::string(ram.Inputs[8].Name), "Di0");
  EXPECT_EQ(std::string(ram.Inputs[16].Name), "|R/W");
}

// RAM inputs: A0..A7, Di0..Di7, |R/W.
TEST(Ram, WritesOnTheFallingEdgeOfReadWriteAndShowsAfterIt) {
  auto* ram = NewBlock<TBTRAM>("TBTRAM");
  ram->Data[3] = 0x11;
  BlockTable t(ram);
  t.Start();
  t.Run({
      //  A0..A7     Di0..Di7    R/W    D7..D0
      {"11000000"
       "00001111"
       "1",
       "00010001"},  // read 3
      {"11000000"
       "00001111"
       "0",
       "00010001"},  // falling: write F0, outputs unchanged
      {"11000000"
       "11111111"
       "0",
       "00010001"},  // held low: nothing more
      {"11000000"
       "11111111"
       "1",
       "11110000"},  // reading again shows what was written
  });
  EXPECT_EQ(ram->Data[3], 0xF0);
  // The run's writes are dropped at the stop: the next run starts with the record's contents.
  t.Stop();
  EXPECT_EQ(ram->Data[3], 0x11);
}

TEST(Memories, RecordsRoundTripByteForByte) {
  for (const char* name : {"TBTROM", "TBTRAM"}) {
    std::unique_ptr<TMemoryBlock> m(NewBlock<TMemoryBlock>(name));
    m->SetInputCount(m->InputCount + 1);  // twice the default size
    for (int i = 0; i < m->MemorySize(); ++i) m->Data[(size_t)i] = uint8_t(i * 7);
    m->AutoLoad = true;
    m->FileName = "rom.txt";
    TMemoryStream ms;
    {
      TWriter w(ms);
      m->SaveToStream(ms, w);
    }
    ms.Seek(0);
    std::unique_ptr<TMemoryBlock> back(NewBlock<TMemoryBlock>(name));
    {
      TReader r(ms);
      back->LoadFromStream(ms, r, kCircuitFileVersion);
    }
    EXPECT_EQ(back->Data, m->Data) << name;
    EXPECT_TRUE(back->AutoLoad);
    EXPECT_EQ(back->FileName, "rom.txt");
    TMemoryStream again;
    {
      TWriter w(again);
      back->SaveToStream(again, w);
    }
    EXPECT_EQ(again.Bytes(), ms.Bytes()) << name;
  }
}

// A block record as version 1 wrote it: DataVersion, X, Y, counts, Mirrored.
std::vector<uint8_t> OldRecord(int inputs, const std::vector<uint8_t>& tail) {
  TMemoryStream ms;
  {
    TWriter w(ms);
    w.WriteInteger(int32_t(0));
    w.WriteInteger(int32_t(300));
    w.WriteInteger(int32_t(300));
    w.WriteInteger(int32_t(inputs));
    w.WriteInteger(int32_t(8));
    w.WriteBoolean(false);
    w.Write(tail.data(), tail.size());
  }
  return ms.Bytes();
}

TEST(Memories, VersionOneRecords) {
  // RAM: nothing after the block record; zero contents and no automatic loading.
  TMemoryStream ram(OldRecord(17, {}));
  TBTRAM r;
  {
    TReader rd(ram);
    r.LoadFromStream(ram, rd, 1);
  }
  EXPECT_FALSE(r.AutoLoad);
  EXPECT_EQ(r.Data, std::vector<uint8_t>(256, 0));
  // ROM: the raw bytes, but no flag and name.
  std::vector<uint8_t> bytes(256, 0x5A);
  TMemoryStream rom(OldRecord(8, bytes));
  TBTROM o;
  {
    TReader rd(rom);
    o.LoadFromStream(rom, rd, 1);
  }
  EXPECT_EQ(o.Data, bytes);
  EXPECT_FALSE(o.AutoLoad);
}

TEST(Memories, CorruptRecordsAreReadErrors) {
  struct Case {
    int inputs;
    size_t bytes;
  };
  for (Case c : {Case{7, 128}, Case{17, 1 << 17}, Case{8, 100}}) {
    TMemoryStream ms(OldRecord(c.inputs, std::vector<uint8_t>(c.bytes, 1)));
    TBTROM o;
    TReader rd(ms);
    EXPECT_THROW(o.LoadFromStream(ms, rd, 1), EReadError) << c.inputs << " " << c.bytes;
  }
}

TEST(MemoryFiles, LenientLinesAndBounds) {
  std::vector<uint8_t> data(8, 0xEE);
  EXPECT_EQ(ParseMemoryText("0A\r\nff\r\n1B 2C\r\n", data.data(), 8), 3);
  EXPECT_EQ(data, (std::vector<uint8_t>{0x0A, 0x1B, 0x2C, 0, 0, 0, 0, 0}));
  // Pairs are consumed; an odd digit and pairs split by a line end are skipped.
  EXPECT_EQ(ParseMemoryText("ABC\nD\nE\x01"
                            "F0\n",
                            data.data(), 8),
            2);
  EXPECT_EQ(data[0], 0xAB);
  EXPECT_EQ(data[1], 0xF0);
  // Never more than the size, however long the file.
  std::vector<uint8_t> four(4, 0);
  EXPECT_EQ(ParseMemoryText(std::string(1000, 'F'), four.data(), 4), 4);
}

TEST(MemoryFiles, WrittenAndReadBack) {
  TempDir dir;
  std::vector<uint8_t> data(256);
  for (int i = 0; i < 256; ++i) data[(size_t)i] = uint8_t(255 - i);
  std::string error;
  const std::string file = (fs::path(dir.Path()) / "out.hex").string();
  ASSERT_TRUE(WriteMemoryFile(file, data.data(), 256, error)) << error;
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.size(), 256u * 4);
  EXPECT_EQ(text.substr(0, 8), "FF\r\nFE\r\n");
  std::vector<uint8_t> back(512, 9);
  TMemoryFileResult r = ReadMemoryFile(file, back.data(), 512);
  EXPECT_TRUE(r.Ok);
  EXPECT_EQ(r.Count, 256);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin()));
  EXPECT_EQ(back[300], 0);
  EXPECT_FALSE(WriteMemoryFile((fs::path(dir.Path()) / "no" / "such" / "x.hex").string(),
                               data.data(), 1, error));
  EXPECT_FALSE(error.empty());
}

TEST(Memories, AutoLoadAtStartFillsTheWholeSizeAndTheRestIsZero) {
  TempDir dir;
  std::string text;
  for (int i = 0; i < 65536; ++i) {
    static const char d[] = "0123456789ABCDEF";
    text += d[(i >> 4) & 15];
    text += d[i & 15];
    text += "\r\n";
  }
  const std::string big = dir.Touch("big.hex", text);
  auto* rom = NewBlock<TBTROM>("TBTROM");
  rom->SetInputCount(16);
  rom->AutoLoad = true;
  rom->FileName = big;
  BlockTable t(rom, {0});
  t.Start();
  EXPECT_EQ(rom->Data[65535], 0xFF);
  EXPECT_EQ(rom->Data[0x1234], 0x34);

  const std::string small = dir.Touch("small.hex", "01\r\n02\r\n");
  auto* r2 = NewBlock<TBTROM>("TBTROM");
  r2->Data.assign(r2->Data.size(), 0x77);
  r2->AutoLoad = true;
  r2->FileName = small;
  BlockTable u(r2, {0});
  u.Start();
  EXPECT_EQ(r2->Data[0], 1);
  EXPECT_EQ(r2->Data[1], 2);
  EXPECT_EQ(r2->Data[2], 0);
  EXPECT_EQ(r2->Data[1023], 0);
}

TEST(Memories, MissingFileIsReportedOnceLeavesZerosAndStopDoesNotReload) {
  Warnings w;
  TempDir dir;
  auto* rom = NewBlock<TBTROM>("TBTROM");
  rom->Data.assign(rom->Data.size(), 0x77);
  rom->AutoLoad = true;
  rom->FileName = (fs::path(dir.Path()) / "missing.hex").string();
  BlockTable t(rom, {0});
  t.Start();
  ASSERT_EQ(w.texts.size(), 1u);
  EXPECT_NE(w.texts[0].find("ROM1"), std::string::npos);
  EXPECT_NE(w.texts[0].find("missing.hex"), std::string::npos);
  EXPECT_EQ(rom->Data, std::vector<uint8_t>(1024, 0));
  t.Step(3);
  // The file appears; stopping does not read it.
  dir.Touch("missing.hex", "AA\r\n");
  t.Stop();
  EXPECT_EQ(w.texts.size(), 1u);
  EXPECT_EQ(rom->Data[0], 0);
  // The next start does.
  t.Start();
  EXPECT_EQ(rom->Data[0], 0xAA);
  EXPECT_EQ(w.texts.size(), 1u);
}

TEST(Memories, EditorOkAppliesSizeContentsAndFileCancelChangesNothing) {
  TBTROM rom;
  rom.Data[0] = 0x42;
  rom.SetLabel("Table");
  {
    ScriptedEditor ed([](THexEditorModel& m) {
      EXPECT_EQ(m.Work[0], 0x42);
      EXPECT_EQ(m.SizeIndex(), 2);
      m.SetSizeIndex(0);
      m.Work[1] = 0x99;
      m.AutoLoad = true;
      m.FileName = "x.hex";
      m.SetViewMode(THexEditorModel::Binary, 0);
      return 2;  // Cancel
    });
    EXPECT_EQ(rom.EditProperties(), 2);
    EXPECT_EQ(ed.seen.Caption, "Table");
    EXPECT_EQ(ed.seen.HelpContext, 18390);
    EXPECT_TRUE(ed.seen.FullEdit);
  }
  EXPECT_EQ(rom.InputCount, 10);
  EXPECT_EQ(rom.Data[1], 0);
  EXPECT_FALSE(rom.AutoLoad);
  {
    ScriptedEditor ed([](THexEditorModel& m) {
      m.SetSizeIndex(8);
      m.Work[65535] = 0x99;
      m.AutoLoad = true;
      m.FileName = "x.hex";
      m.RuntimeEdit = true;
      m.SetViewMode(THexEditorModel::Decimal, 0);
      return 1;
    });
    EXPECT_EQ(rom.EditProperties(), 1);
  }
  EXPECT_EQ(rom.InputCount, 16);
  EXPECT_EQ(rom.MemorySize(), 65536);
  EXPECT_EQ(rom.Data[0], 0x42);
  EXPECT_EQ(rom.Data[65535], 0x99);
  EXPECT_TRUE(rom.AutoLoad);
  EXPECT_EQ(rom.FileName, "x.hex");
  EXPECT_EQ(rom.RuntimeEditable, 1);
  EXPECT_EQ(rom.ViewMode, THexEditorModel::Decimal);

  // While running the size stays whatever the editor says.
  TBTRAM ram;
  RunState().SimRunning = true;
  {
    ScriptedEditor ed([](THexEditorModel& m) {
      m.SetSizeIndex(3);
      m.Work[7] = 7;
      return 1;
    });
    ram.EditProperties();
    EXPECT_FALSE(ed.seen.FullEdit);
  }
  RunState().SimRunning = false;
  EXPECT_EQ(ram.InputCount, 17);
  EXPECT_EQ(ram.Data[7], 7);
}

}  // namespace
