#pragma once
// Shared by the circuit stream tests: the test block classes registered by name, a macro that
// streams its panel section through the board's hooks, and a host that stands in for the front
// panels (element records, inner boards, sub-panel placement and design part).
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/CircuitStream.h"
#include "core/ClassRegistry.h"
#include "core/ElementHost.h"
#include "core/MacroBlock.h"
#include "core/Schaltung.h"
#include "TestBlocks.h"

// A macro as the stream sees it: the block record, its name, then the panel section.
class TStreamMacro : public MacroBlock {
public:
  TStreamMacro() {
    SetInputCount(1);
    SetOutputCount(1);
    DesignatorPrefix = "MCR";
    HasProperties = 1;
  }
  std::string_view ClassName() const override { return "TStreamMacro"; }
  std::string GetTypeName() override { return MacroName.empty() ? "Makro" : MacroName; }
  std::string MacroName;
  void SaveToStream(TStream& s, TWriter& w) override {
    TIOBauteil::SaveToStream(s, w);
    w.WriteString(MacroName);
    if (OnWritePanel) OnWritePanel(*this, s, w);
  }
  void LoadFromStream(TStream& s, TReader& r, uint8_t v) override {
    TIOBauteil::LoadFromStream(s, r, v);
    MacroName = r.ReadString().substr(0, 10);
    if (OnReadPanel) OnReadPanel(*this, s, r);
  }
  void PaintPinMarks(TCanvas&) override {}
  void PaintPinStates(TCanvas&) override {}
};

inline void RegisterStreamTestClasses() {
  RegisterCoreClasses();
  static const TCircuitClassEntry table[] = {
      {"TScriptBlock", [] { return std::unique_ptr<TBauteil>(new TScriptBlock); }},
      {"TConstBlock", [] { return std::unique_ptr<TBauteil>(new TConstBlock); }},
      {"TBufferBlock", &Construct<TBufferBlock>},
      {"TProbeBlock", [] { return std::unique_ptr<TBauteil>(new TProbeBlock); }},
      {"TStreamMacro", &Construct<TStreamMacro>},
  };
  CircuitClasses().Register(table);
}

// Stands in for the front-panel layer. Blocks listed in `Elements` own an element whose record
// is a String; inner boards of macros belong to the host, as they belong to the main window.
class TestPanelHost : public ElementHost {
public:
  uint8_t FileVersion = kCircuitFileVersion;
  std::map<const TIOBauteil*, std::string> Elements;        // element record per block
  std::map<const MacroBlock*, MacroPanelPlacement> Panels;  // sub-panel placement per macro
  std::vector<std::unique_ptr<TPlatine>> InnerBoards;
  int BlocksRead = 0, BlocksRemoved = 0, MacrosRead = 0;
  std::vector<std::string> ElementRecordsRead;
  struct Applied {
    MacroPanelPlacement placement;
    int layout;
    bool fromFile;
  };
  std::vector<Applied> AppliedPanels;

  ~TestPanelHost() override {
    // Inner boards still here go now (freeing one may free the inner boards of its macros).
    std::vector<std::unique_ptr<TPlatine>> boards = std::move(InnerBoards);
    InnerBoards.clear();
    boards.clear();
  }

  void BlockRead(TPlatine&, TIOBauteil& block, TStream&, TReader& reader, uint8_t) override {
    ++BlocksRead;
    if (!reader.ReadBoolean()) return;
    int left = reader.ReadInteger();
    int top = reader.ReadInteger();
    std::string record = reader.ReadString();
    Elements[&block] = record;
    ElementRecordsRead.push_back(std::to_string(left) + "," + std::to_string(top) + ":" + record);
  }
  void WriteElement(TPlatine&, TIOBauteil& block, TStream&, TWriter& writer) override {
    auto it = Elements.find(&block);
    writer.WriteBoolean(it != Elements.end());
    if (it == Elements.end()) return;
    writer.WriteInteger(block.X + 1000);
    writer.WriteInteger(block.Y + 1000);
    writer.WriteString(it->second);
  }
  void BlockRemoving(TPlatine&, TIOBauteil& block) override {
    ++BlocksRemoved;
    Elements.erase(&block);
    if (MacroBlock* m = dynamic_cast<MacroBlock*>(&block)) {
      Panels.erase(m);
      for (size_t i = 0; i < InnerBoards.size(); ++i)
        if (InnerBoards[i]->OwnerMacro == m) {
          std::unique_ptr<TPlatine> inner = std::move(InnerBoards[i]);
          InnerBoards.erase(InnerBoards.begin() + (std::ptrdiff_t)i);
          inner.reset();
          break;
        }
    }
  }
  void MacroRead(MacroBlock& macro, TStream& stream, TReader& reader, TPlatine& board) override {
    ++MacrosRead;
    TPlatine& inner = NewInnerBoard(macro, board);
    inner.LoadCircuit(stream, reader, FileVersion);
    std::string design = reader.ReadString();
    if (design != "design") throw EReadError("design part missing");
  }
  void NameElement(TIOBauteil&, const std::string&) override {}
  MacroPanelPlacement PrepareMacroPanelWrite(MacroBlock& macro) override { return Panels[&macro]; }
  void WriteMacroDesign(MacroBlock&, TStream&, TWriter& writer) override {
    writer.WriteString("design");
  }
  void ApplyMacroPanel(MacroBlock& macro, const MacroPanelPlacement& p, int layout,
                       bool fromFile) override {
    Panels[&macro] = p;
    AppliedPanels.push_back({p, layout, fromFile});
  }

  // A macro placed on `board` with an empty inner board owned by this host.
  TStreamMacro* AddMacro(TPlatine& board, const std::string& name) {
    auto* m = new TStreamMacro;
    m->MacroName = name;
    m->Board = &board;
    board.AddItem(m);
    board.CreatePinStubs(*m);
    NewInnerBoard(*m, board);
    return m;
  }

  TPlatine& NewInnerBoard(MacroBlock& macro, TPlatine& board) {
    InnerBoards.push_back(std::make_unique<TPlatine>());
    TPlatine& inner = *InnerBoards.back();
    inner.Host = this;
    board.LinkInnerBoard(macro, inner);
    inner.SetBoardName(board.BoardName + "_" + macro.DesignatorPrefix +
                       std::to_string(macro.Number));
    return inner;
  }
};

// The bytes SaveCircuit writes, through a memory stream or a file image.
inline std::vector<uint8_t> SaveBytes(TPlatine& board, bool selectedOnly = false,
                                      bool file = false) {
  std::unique_ptr<TMemoryStream> s =
      file ? std::make_unique<TFileImageStream>() : std::make_unique<TMemoryStream>();
  {
    TWriter w(*s, kClipboardBufferSize);
    board.SaveCircuit(*s, w, selectedOnly);
  }
  return s->Bytes();
}

// Reads `bytes` onto `board` as LoadCircuit does from a memory stream or a file image.
inline void LoadBytes(TPlatine& board, const std::vector<uint8_t>& bytes, bool file = false,
                      uint8_t version = kCircuitFileVersion) {
  std::unique_ptr<TMemoryStream> s =
      file ? std::make_unique<TFileImageStream>(bytes) : std::make_unique<TMemoryStream>(bytes);
  TReader r(*s, kClipboardBufferSize);
  board.LoadCircuit(*s, r, version);
}

// Items of a board that are not pin stubs.
inline std::vector<TBauteil*> RealItems(const TPlatine& board) {
  std::vector<TBauteil*> out;
  for (TBauteil* item : board.Items)
    if (auto* s = dynamic_cast<TSegment*>(item); !s || !s->IsPinStub()) out.push_back(item);
  return out;
}
