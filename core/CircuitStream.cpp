#include "core/CircuitStream.h"

#include <climits>

#include "services/RecordFields.h"

#include <algorithm>
#include <memory>
#include <typeinfo>

#include "core/BT_Makro.h"
#include "core/BT_Textlabel.h"
#include "core/Bt_pin.h"
#include "core/ClassRegistry.h"
#include "core/Iobt.h"
#include "core/MacroBlock.h"
#include "core/Schaltung.h"
#include "core/Segment.h"
#include "services/Translate.h"

namespace {

// Every item needs at least its class name (2 bytes) and its DataVersion (2 bytes): a count that
// promises more items than the bytes left can hold is a damaged stream.
constexpr int64_t kMinItemBytes = 4;
// A string takes at least its tag and length byte.
constexpr int64_t kMinStringBytes = 2;

const char* ReadingCaption() {
  switch (ProgramSettings().CurrentLanguage) {
    case 1: return "Reading... ";
    case 2: return "Lecture... ";
    default:
      return "\xD6"
             "ffnen... ";
  }
}

// A count read from the stream: not negative and not more entries than the bytes left can hold.
int CheckedCount(TReader& reader, int64_t minEntryBytes) {
  int n = reader.ReadInteger();
  if (n < 0) throw EReadError(kInvalidValueMsg);
  if ((int64_t)n > reader.BytesLeft() / minEntryBytes) throw EReadError(kStreamReadMsg);
  return n;
}

void AttachMacroHooks(TPlatine& board, MacroBlock& macro) {
  macro.OnReadPanel = [&board](MacroBlock& m, TStream& s, TReader& r) {
    board.ReadMacroPanel(m, s, r);
  };
  macro.OnWritePanel = [&board](MacroBlock& m, TStream& s, TWriter& w) {
    board.WriteMacroPanel(m, s, w);
  };
}

void AttachPinsHandler(TPlatine& board, TIOBauteil& block) {
  block.OnPinsChanged = [&board](TIOBauteil& b) { board.PinsChangedHandler(b); };
  block.OnPinsChanging = [&board](TIOBauteil& b) { board.PinsChangingHandler(b); };
  // A connector's new name goes to the macro pin it stands for.
  if (block.ItemKind() == TBauteil::TItemKind::Connector)
    static_cast<TBTPin&>(block).OnNameChanged = [&board](TBTPin& c) {
      board.InvalidateObject(c);
      if (auto* m = dynamic_cast<TMakro*>(board.OwnerMacro)) {
        m->SetMacroPinName(c.Number, c.PinName);
        if (board.OuterBoard) board.OuterBoard->InvalidateObject(*m);
      }
    };
}

void AttachLabelRepaint(TPlatine& board, TText& label) {
  label.OnNeuZeichnen = [&board](TText& t) { board.RepaintItem(t); };
}

// Every block read is followed by the renumbering of its class, the board name applied again and
// the DDE servers registered again, so that the host sees the block's number when it creates the
// block's element. Reading only appends: once a class was renumbered in this read, the blocks
// numbered before keep their numbers and names, so only the new block needs them, and a big file
// reads in linear time.
class AppendedBlockNumbering {
public:
  explicit AppendedBlockNumbering(TPlatine& board) : board_(board) {}

  void Add(TIOBauteil& block) {
    const void* cls = block.NumberingKey();
    auto it = std::find_if(counts_.begin(), counts_.end(),
                           [&](const std::pair<const void*, int>& c) { return c.first == cls; });
    if (it == counts_.end()) {
      // The first of its class in this read: blocks read earlier may change their numbers (and
      // macros the names of their inner boards).
      board_.RenumberClass(cls);
      counts_.emplace_back(cls, block.Number);
      board_.SetBoardName(board_.BoardName);
      board_.RefreshDdeServers();
    } else {
      board_.SetBlockNumber(block, ++it->second);
      board_.ApplyBoardName(block);
      board_.RefreshDdeServer(block);
    }
  }

private:
  TPlatine& board_;
  std::vector<std::pair<const void*, int>> counts_;
};

// Closes the main board's progress window however the read ends.
struct ProgressCloser {
  ProgressSink* sink;
  ~ProgressCloser() {
    if (sink) sink->Close();
  }
};

}  // namespace

bool IsFileStream(const TStream& stream) {
  return dynamic_cast<const TFileStream*>(&stream) != nullptr ||
         dynamic_cast<const TFileImageStream*>(&stream) != nullptr;
}

// ---------------------------------------------------------------- writing

void TPlatine::SaveCircuit(TStream& stream, TWriter& writer, bool selectedOnly) {
  std::vector<TBauteil*> out;
  // The item kinds instead of casts: a board is written at every save and every comparison.
  using Kind = TBauteil::TItemKind;
  for (TBauteil* item : Items) {
    if (item->ItemKind() == Kind::Segment && static_cast<TSegment*>(item)->IsPinStub()) continue;
    if (selectedOnly && !item->IsSelected()) continue;
    out.push_back(item);
  }
  writer.WriteInteger((int32_t)out.size());
  for (TBauteil* item : out) {
    writer.WriteString(std::string(item->ClassName()));
    if (item->ItemKind() == Kind::Macro) AttachMacroHooks(*this, *static_cast<MacroBlock*>(item));
    item->SaveToStream(stream, writer);
    if (item->IsBlockItem() && !LibraryPage)
      Host->WriteElement(*this, *static_cast<TIOBauteil*>(item), stream, writer);
  }
  if (!IsFileStream(stream)) return;
  TRecordFields f(writer);
  PrintFields(f);
}

void TPlatine::WriteMacroPanel(MacroBlock& macro, TStream& stream, TWriter& writer) {
  ElementHost::MacroPanelPlacement p = Host->PrepareMacroPanelWrite(macro);
  writer.WriteInteger(-2);
  writer.WriteInteger(p.ZIndex);
  writer.WriteBoolean(p.Transparent);
  writer.WriteInteger(p.Left);
  writer.WriteInteger(p.Top);
  writer.WriteInteger(p.Width);
  writer.WriteInteger(p.Height);
  writer.WriteInteger(p.Page);
  TPlatine* inner = macro.InnerBoard();
  if (inner && inner != this) {
    // A library page is read without element parts, inside macros too.
    bool library = inner->LibraryPage;
    inner->LibraryPage = library || LibraryPage;
    try {
      inner->SaveCircuit(stream, writer, false);
    } catch (...) {
      inner->LibraryPage = library;
      throw;
    }
    inner->LibraryPage = library;
  } else {
    // A macro that never got an inner board is written with an empty one, so that the section
    // stays readable.
    TPlatine empty;
    empty.Host = Host;
    empty.SaveCircuit(stream, writer, false);
  }
  Host->WriteMacroDesign(macro, stream, writer);
}

// ---------------------------------------------------------------- reading

void TPlatine::ReadMacroPanel(MacroBlock& macro, TStream& stream, TReader& reader) {
  ElementHost::MacroPanelPlacement p;
  int layout = reader.ReadInteger();
  if (layout == -2 || layout == -1) {
    p.ZIndex = reader.ReadInteger();
    p.Transparent = reader.ReadBoolean();
    p.Left = reader.ReadInteger();
    p.Top = reader.ReadInteger();
    p.Width = reader.ReadInteger();
    p.Height = reader.ReadInteger();
    if (layout == -2) p.Page = reader.ReadInteger();
  } else {
    // Older files: the first value is already the sub-panel's Left.
    p.Left = layout;
    p.Top = reader.ReadInteger();
    p.Width = reader.ReadInteger();
    p.Height = reader.ReadInteger();
    layout = 0;
  }
  Host->MacroRead(macro, stream, reader, *this);
  Host->ApplyMacroPanel(macro, p, layout, IsFileStream(stream));
}

void TPlatine::LoadCircuit(TStream& stream, TReader& reader, uint8_t fileVersion) {
  const bool file = IsFileStream(stream);
  const bool inner = IsInnerBoard();
  std::string caption = ReadingCaption();
  ProgressSink* progress = inner ? nullptr : Progress;
  if (inner) {
    if (ProgressSink* p = RootBoard ? RootBoard->Progress : nullptr)
      p->SetCaption(caption + OwnerMacro->GetTypeName());
  } else if (progress) {
    progress->SetPosition(0);
    progress->SetCaption(caption);
    if (file) progress->Show();
  }
  ProgressCloser closer{progress};

  if (stream.Size() > 1) {
    AppendedBlockNumbering numbering(*this);
    int n = CheckedCount(reader, kMinItemBytes);
    for (int i = 1; i <= n; ++i) {
      if (progress) progress->SetPosition((int)RoundHalfEven((long double)i * 100 / n));
      std::string name = reader.ReadString();
      std::unique_ptr<TBauteil> object = CreateObjectByName(name);
      object->Board = this;
      const TBauteil::TItemKind kind = object->ItemKind();
      MacroBlock* macro =
          kind == TBauteil::TItemKind::Macro ? static_cast<MacroBlock*>(object.get()) : nullptr;
      if (macro) AttachMacroHooks(*this, *macro);
      TIOBauteil* block = object->IsBlockItem() ? static_cast<TIOBauteil*>(object.get()) : nullptr;
      try {
        object->LoadFromStream(stream, reader, fileVersion);
      } catch (...) {
        // The host may already hold a half-read macro's inner board and sub-panel.
        if (block) Host->BlockRemoving(*this, *block);
        throw;
      }
      TBauteil* item = object.release();
      AddItem(item);
      // Selected at once, so that an item whose element part fails to read stays selected like
      // every other item read before the error.
      item->SetSelected(true);
      if (block) {
        CreatePinStubs(*block);
        numbering.Add(*block);
        Host->BlockRead(*this, *block, stream, reader, fileVersion);
        AttachPinsHandler(*this, *block);
        if (macro) AttachMacroHooks(*this, *macro);
      }
      if (kind == TBauteil::TItemKind::Other)
        if (TText* label = dynamic_cast<TText*>(item)) AttachLabelRepaint(*this, *label);
    }
  }

  if (file && fileVersion >= 40) {
    TRecordFields f(reader, fileVersion);
    PrintFields(f);
  }
}

// Read into copies: a broken trailer leaves the settings as they were.
void TPlatine::PrintFields(TRecordFields& f) {
  TPoint printOffset = PrintOffset, previewOffset = PreviewOffset;
  int sizePosition = PrintSizePosition, printerIndex = PrinterIndex, orientation = PrintOrientation;
  Extended scale = PrintScale;
  std::string headline = PrintHeadline;
  bool blackWhite = PrintBlackWhite, centred = PrintCentred, background = PrintBackground;
  f.Integer("PrintOffset X", printOffset.X);
  f.Integer("PrintOffset Y", printOffset.Y);
  f.Integer("PreviewOffset X", previewOffset.X);
  f.Integer("PreviewOffset Y", previewOffset.Y);
  f.Integer("PrintSizePosition", sizePosition);
  f.Float("PrintScale", scale);
  f.String("PrintHeadline", headline);
  f.Boolean("PrintBlackWhite", blackWhite);
  f.Boolean("PrintCentred", centred);
  f.Boolean("PrintBackground", background);
  f.Integer("PrinterIndex", printerIndex);
  f.Integer("PrintOrientation", orientation);
  int32_t n = (int32_t)PrintLines.size();
  f.Integer("PrintLines count", n, TRange::Check(0, INT32_MAX));
  if (f.Reading() && (int64_t)n > f.Reader().BytesLeft() / kMinStringBytes)
    throw EReadError(kStreamReadMsg);
  std::vector<std::string> lines;
  if (f.Writing()) lines = PrintLines;
  lines.resize((size_t)n);
  std::string name;
  for (int32_t i = 0; i < n; ++i) {
    if (f.Listing()) name = "PrintLines " + std::to_string(i);
    f.String(name, lines[(size_t)i]);
  }
  if (!f.Reading()) return;
  PrintOffset = printOffset;
  PreviewOffset = previewOffset;
  PrintSizePosition = sizePosition;
  PrintScale = scale;
  PrintHeadline = std::move(headline);
  PrintBlackWhite = blackWhite;
  PrintCentred = centred;
  PrintBackground = background;
  PrinterIndex = printerIndex;
  PrintOrientation = orientation;
  PrintLines = std::move(lines);
}

// ---------------------------------------------------------------- clipboard

void CopyToClipboard(TPlatine& board, TMemoryStream& clipboard) {
  clipboard.Clear();
  try {
    TWriter writer(clipboard, kClipboardBufferSize);
    board.SaveCircuit(clipboard, writer, true);
  } catch (...) {
    clipboard.Clear();
    throw;
  }
  clipboard.Seek(0);
  if (board.Observer) board.Observer->ToolsChanged(board);
}

std::vector<TBauteil*> InsertCircuit(TPlatine& board, TStream& stream, uint8_t fileVersion) {
  std::vector<TBauteil*> added;
  if (stream.Size() < 3) return added;

  // Read into a board of its own; when reading fails its destructor frees what was read and the
  // host hears of every block (elements, inner boards), so the target board never sees them.
  TPlatine scratch;
  scratch.Host = board.Host;
  scratch.BoardName = board.BoardName;
  try {
    TReader reader(stream, kClipboardBufferSize);
    scratch.LoadCircuit(stream, reader, fileVersion);
  } catch (...) {
    stream.Seek(0);
    throw;
  }
  stream.Seek(0);
  if (scratch.Items.empty()) return added;

  for (TBauteil* item : board.Items) item->SetSelected(false);
  added.swap(scratch.Items);
  scratch.LastSegment = nullptr;
  std::vector<const void*> classes;
  for (TBauteil* item : added) {
    if (MacroBlock* m = dynamic_cast<MacroBlock*>(item)) {
      TPlatine* inner = m->InnerBoard();
      if (inner && inner != &scratch) board.LinkInnerBoard(*m, *inner);
      else m->Board = &board;
      AttachMacroHooks(board, *m);
    }
    board.AddItem(item);
    if (TText* label = dynamic_cast<TText*>(item)) AttachLabelRepaint(board, *label);
    if (TIOBauteil* block = dynamic_cast<TIOBauteil*>(item)) {
      AttachPinsHandler(board, *block);
      const void* cls = block->NumberingKey();
      bool seen = false;
      for (const void* c : classes) seen = seen || c == cls;
      if (!seen) classes.push_back(cls);
    }
  }
  // An edit: a prepared simulation no longer matches the board.
  board.InvalidateSimulation();
  for (const void* cls : classes) board.RenumberClass(cls);
  board.SetBoardName(board.BoardName);
  board.RefreshDdeServers();
  RunState().ProjectModified = true;
  return added;
}

void WritePickStream(TBauteil& item, TMemoryStream& stream) {
  stream.Clear();
  int x = item.X, y = item.Y;
  item.X = 0;
  item.Y = 0;
  try {
    TWriter writer(stream, kClipboardBufferSize);
    writer.WriteInteger(1);
    writer.WriteString(std::string(item.ClassName()));
    item.SaveToStream(stream, writer);
    writer.WriteBoolean(false);
  } catch (...) {
    item.X = x;
    item.Y = y;
    throw;
  }
  item.X = x;
  item.Y = y;
  stream.Seek(0);
}

void AppendNewItem(TPlatine& board, TBauteil* item) {
  board.AddItem(item);
  if (TText* label = dynamic_cast<TText*>(item)) AttachLabelRepaint(board, *label);
  TIOBauteil* block = dynamic_cast<TIOBauteil*>(item);
  if (!block) return;
  if (MacroBlock* m = dynamic_cast<MacroBlock*>(item)) AttachMacroHooks(board, *m);
  board.CreatePinStubs(*block);
  AttachPinsHandler(board, *block);
  board.InvalidateSimulation();
  board.RenumberClass(*block);
  board.SetBoardName(board.BoardName);
  board.RefreshDdeServers();
  RunState().ProjectModified = true;
}
