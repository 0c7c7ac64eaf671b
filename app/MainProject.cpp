/*
 * Keeps a project's circuit boards and its front-panel designs in step while blocks and macros are
 * read, written and removed. A board being loaded calls back through its `Host`: `BlockRead`
 * builds elements on `CurrentDesign`, and `MacroRead` leads to `LoadMacro`, which loads an inner
 * board that calls back the same way, one level deeper. `CurrentDesign`, `fileVersion_` and
 * `macroDepth_` carry the context through this recursion and are put back when a level ends.
 * `BlockRemoving` undoes the links, both for deleted blocks and for a macro whose read failed.
 * `Window` must be set before `Write` or `Read`, which throw without it.
 */
#include "app/MainProject.h"

#include <algorithm>
#include <stdexcept>

#include "core/BT_Makro.h"
#include "core/CircuitStream.h"
#include "core/Wiring.h"
#include "platform/Paths.h"

#include "core/Iobt.h"
#include "core/Schaltung.h"
#include "core/Segment.h"
#include "panel/framework/Design.h"

MainProject::MainProject(TPlatine& mainBoard, TDesign& rootDesign)
    : MainBoard(mainBoard),
      ActiveBoard(&mainBoard),
      RootDesign(rootDesign),
      CurrentDesign(&rootDesign) {
  MainBoard.Host = this;
}

// A macro's board enters `InnerBoards` before the boards nested in it, so taking from the back
// frees the innermost first: with macro B inside macro A the list is A, B, and B goes first.
MainProject::~MainProject() {
  // Inner boards first: their blocks still reach their elements through this host.
  while (!InnerBoards.empty()) {
    // Taken out of the list before it is freed, so a callback during its destruction does not find
    // a half-destroyed board there.
    std::unique_ptr<TPlatine> b = std::move(InnerBoards.back());
    InnerBoards.pop_back();
    // The owning macro outlives this board and must not keep pointing at it.
    if (b->OwnerMacro) b->OwnerMacro->Board = b->OuterBoard;
    b.reset();
  }
  // The main board is not owned here and lives on, so it gets a host that exists after this object
  // is gone.
  if (MainBoard.Host == this) MainBoard.Host = &HeadlessElementHost::Instance();
}

bool MainProject::IsEmpty() const { return MainBoard.Items.empty(); }

void MainProject::DeleteAllItems(TPlatine& board) { board.DeleteAllItems(); }

// Both current pointers go back to the main board and root design first, because deleting the
// macros frees the inner boards and sub-panels they may point at. A null `Window` is accepted
// here.
void MainProject::Clear() {
  CurrentDesign = &RootDesign;
  ActiveBoard = &MainBoard;
  DeleteAllItems(MainBoard);
  // What is left on the panel belongs to no block: labels, shapes, frames, pictures, scales.
  while (!RootDesign.Elements().empty()) RootDesign.DeleteElement(*RootDesign.Elements().back());
  if (Window) Window->ResetForNewProject();
  // Set before `SetColor` below, which reads the panel colour back from the settings.
  ProgramSettings().PanelColor = kDefaultPanelColor;
  RootDesign.SetBorderWidth(0);
  RootDesign.SetBevelWidth(1);
  RootDesign.SetBevelInner(bvNone);
  RootDesign.SetBevelOuter(bvNone);
  RootDesign.SetColor(ProgramSettings().PanelColor);
  RootDesign.FrameFollowsPanel = true;
  RootDesign.BackgroundFollowsPanel = true;
}

// Section order is circuit, design, window record, and `Read` relies on it. With `macroFile` the
// board and design being edited are written instead of the main ones, but the window record
// follows in both cases.
void MainProject::Write(TStream& stream, TWriter& writer, bool macroFile) {
  if (!Window)
    throw std::logic_error("the project cannot be written without its front-panel window");
  RootDesign.RenumberZOrder();
  if (macroFile) {
    ActiveBoard->SaveCircuit(stream, writer, false);
    CurrentDesign->SaveDesign(stream, writer);
  } else {
    MainBoard.SaveCircuit(stream, writer, false);
    RootDesign.SaveDesign(stream, writer);
  }
  Window->WriteToProject(stream, writer);
}

namespace {
// Lists a design before its contents and descends into nested designs: a root with a label and a
// sub-panel holding one lamp gives root, label, sub-panel, lamp.
void CollectElements(TDesign& design, std::vector<TFP_Element*>& out) {
  out.push_back(&design);
  for (TFP_Element* e : design.Elements()) {
    if (auto* d = dynamic_cast<TDesign*>(e)) CollectElements(*d, out);
    else out.push_back(e);
  }
}
}  // namespace

// Writes as `Write` does, but with the window position left out and followed colours brought up to
// date, then puts the project back as it was. Without a window it passes straight on to `Write`,
// which throws.
void MainProject::WriteForComparison(TStream& stream, TWriter& writer, bool macroFile) {
  if (!Window) return Write(stream, writer, macroFile);
  // A colour that follows the panel's is what the first paint stores, not an edit: the question
  // compares it as painted, so a file whose stored one is stale asks nothing after a paint.
  struct Shown {
    TFP_Element* e;
    TColor frame, background;
  };
  std::vector<TFP_Element*> elements;
  CollectElements(RootDesign, elements);
  std::vector<Shown> stored;
  stored.reserve(elements.size());
  // The colours must be noted before `StoreFollowedColours` changes them further down.
  for (TFP_Element* e : elements) stored.push_back({e, e->Color(), e->HintergrundFarbe});
  struct Restore {
    PanelWindowRecord& w;
    std::vector<Shown>& stored;
    // Runs when `Write` throws as well, so a failed comparison leaves neither changed colours nor
    // the position flag behind.
    ~Restore() {
      w.WithoutPosition = false;
      for (const Shown& s : stored) s.e->StoreColours(s.frame, s.background);
    }
  } restore{*Window, stored};
  Window->WithoutPosition = true;
  for (TFP_Element* e : elements) e->StoreFollowedColours(ProgramSettings().PanelColor);
  Write(stream, writer, macroFile);
}

void MainProject::Read(TStream& stream, TReader& reader, uint8_t fileVersion) {
  if (!Window) throw std::logic_error("the project cannot be read without its front-panel window");
  // Kept in a member because `MacroRead` is given no version, yet inner circuits have the layout
  // of the file around them.
  fileVersion_ = fileVersion;
  // Loads into the active board, which is the main board after `Clear`. While a library is
  // loading, the circuit is all that is read.
  ActiveBoard->LoadCircuit(stream, reader, fileVersion);
  if (!RunState().LoadingLibrary) {
    RootDesign.LoadDesign(stream, reader, fileVersion);
    RootDesign.RestoreZOrder();
    Window->ReadFromProject(stream, reader, fileVersion);
  }
  for (TBauteil* item : ActiveBoard->Items) item->SetSelected(false);
}

// Mirrors `WriteElement`: outside library loading one boolean follows the block's record, and a
// placement follows if it is true. The boolean has to be consumed even for a block without an
// element class, or the next record would start one value too early.
void MainProject::BlockRead(TPlatine& board, TIOBauteil& block, TStream& stream, TReader& reader,
                            uint8_t fileVersion) {
  if (RunState().LoadingLibrary) return;  // library pages carry no element parts
  if (block.ElementClassName.empty()) {
    // A placement record of an element nobody asked for cannot be skipped.
    if (reader.ReadBoolean()) throw EReadError(kStreamReadMsg);
    return;
  }
  TFP_Element& element = CreateElementFor(block);
  TDesign& design = *CurrentDesign;
  if (reader.ReadBoolean()) {
    // The page comes from the root design even when the element goes into a macro's sub-panel.
    design.FrontplattenNR = RootDesign.AktiveFrontplatte();
    design.ReadElementPlacement(element, stream, fileVersion, reader);
  } else {
    // A block new from the library brings no place for its element: one beside the others.
    design.PlaceFree(element);
  }
}

// Needs a block with a non-empty `ElementClassName`. Block and element are linked in both
// directions before `PrepareElement` and the callback run, so both can follow the links. The name
// joins prefix and number: "K" and 3 give "K3".
TFP_Element& MainProject::CreateElementFor(TIOBauteil& block) {
  TDesign& design = *CurrentDesign;
  TFP_Element& element = design.CreateElement(block.ElementClassName);
  element.ElementName = block.DesignatorPrefix + std::to_string(block.Number);
  element.Design = &design;
  block.SetElement(&element);
  element.Block = &block;
  block.PrepareElement(element);
  if (OnElementCreated) OnElementCreated(block, element);
  return element;
}

void MainProject::WriteElement(TPlatine& board, TIOBauteil& block, TStream& stream,
                               TWriter& writer) {
  TFP_Element* element = block.Element;
  TDesign* design = element ? element->Design : nullptr;
  // Written for a block without an element too, since `BlockRead` expects the flag there.
  writer.WriteBoolean(element && design);
  if (element && design) design->WriteElementPlacement(*element, stream, writer);
}

// Releases what hangs on a block in the order inner board, sub-panel, own element. `LoadMacro`
// also uses it to take back a half-read macro, so it must cope with a macro not yet appended to
// its board.
void MainProject::BlockRemoving(TPlatine& board, TIOBauteil& block) {
  if (auto* m = dynamic_cast<TMakro*>(&block)) {
    TPlatine* inner = m->InnerBoard();
    if (inner && inner != &board) {
      auto it = std::find_if(InnerBoards.begin(), InnerBoards.end(),
                             [&](const std::unique_ptr<TPlatine>& b) { return b.get() == inner; });
      if (it != InnerBoards.end()) {
        // Called while the inner board still exists, so the receiver can still look at it.
        if (OnInnerBoardRemoving) OnInnerBoardRemoving(*inner);
        // Moved out and erased before it is freed: removing its blocks can re-enter this method
        // for nested macros, which search and change the same list.
        std::unique_ptr<TPlatine> gone = std::move(*it);
        InnerBoards.erase(it);
        if (ActiveBoard == gone.get()) ActiveBoard = &MainBoard;
        gone.reset();  // its blocks, elements and inner macros go with it
      }
    }
    // The macro falls back to the board it stands on, so it does not keep a pointer to the freed
    // one.
    m->Board = &board;
    // The macro's pointer and `CurrentDesign` are detached before the parent design deletes the
    // sub-panel.
    if (TDesign* sub = m->SubPanel) {
      m->SubPanel = nullptr;
      if (CurrentDesign == sub) CurrentDesign = &RootDesign;
      if (TDesign* parent = m->ParentDesign) parent->DeleteElement(*sub);
    }
  }
  TFP_Element* element = block.Element;
  if (!element) return;
  // Both links are cut before the deletion, so neither side can reach the other while the element
  // goes.
  block.SetElement(nullptr);
  element->Block = nullptr;
  if (element->Design) element->Design->DeleteElement(*element);
}

void MainProject::NameElement(TIOBauteil& block, const std::string& name) {
  if (block.Element) block.Element->ElementName = name;
}

// ---------------------------------------------------------------- macros

namespace {
// Keeps the current design and the nesting depth right however a macro read ends.
struct MacroReadScope {
  TDesign*& current;
  TDesign* saved;
  int& depth;
  // `saved` takes the old design before the body replaces it. Nested reads stack up this way, each
  // returning to the sub-panel of the macro around it.
  MacroReadScope(TDesign*& c, TDesign* now, int& d) : current(c), saved(c), depth(d) {
    current = now;
    ++depth;
  }
  ~MacroReadScope() {
    current = saved;
    --depth;
  }
};

// Cuts at the last dot and then to 10 characters: "counter.v2.x" gives "counter.v2",
// "Treppenhauslicht.x" gives "Treppenhau".
std::string MacroNameFromFile(const std::string& fileName) {
  std::string base = paths::ExtractFileName(fileName);
  size_t dot = base.rfind('.');
  if (dot != std::string::npos) base = base.substr(0, dot);
  return base.substr(0, 10);
}
}  // namespace

// Does nothing unless the inner board names this macro as its owner. The count is set first
// because the loop runs up to it; pins are numbered from 1.
void MainProject::UpdateMacroPins(TMakro& macro) {
  TPlatine* inner = macro.InnerBoard();
  if (!inner || inner->OwnerMacro != &macro) return;
  macro.SetPinCount(inner->MacroPinCount());
  for (int p = 1; p <= macro.PinCount; ++p) macro.SetMacroPinName(p, inner->MacroPinName(p));
}

void MainProject::TitleSubPanel(TMakro& macro) {
  // The prefix takes 7 of the 17 characters, which leaves 10 for the name, as many as
  // `MacroNameFromFile` keeps.
  if (macro.SubPanel) macro.SubPanel->SetHint(("Makro: " + macro.MacroName).substr(0, 17));
}

TMakro* MainProject::LoadMacro(TMakro* macro, TStream& stream, const std::string& fileName,
                               uint8_t fileVersion, TPlatine& parent, TReader& reader) {
  // Checked before anything is created, so refusing needs no undoing. The counter holds the levels
  // already open: at 32 the next one is refused.
  if (macroDepth_ >= kMaxMacroDepth) throw EReadError("Makros zu tief verschachtelt");
  // Owns a newly made macro until it is appended, so an exception before that frees it. A macro
  // passed in stays with the caller.
  std::unique_ptr<TMakro> created;
  if (!macro) {
    created = std::make_unique<TMakro>();
    macro = created.get();
    if (!fileName.empty()) macro->MacroName = MacroNameFromFile(fileName);
  }
  TDesign& parentDesign = *CurrentDesign;
  auto& sub = static_cast<TDesign&>(parentDesign.CreateElement("TDesign"));
  macro->SubPanel = &sub;
  macro->ParentDesign = &parentDesign;
  sub.Design = &parentDesign;
  sub.FrontplattenNR = RootDesign.AktiveFrontplatte();
  auto inner = std::make_unique<TPlatine>();
  inner->Host = this;
  TPlatine& innerRef = *inner;
  // Listed before loading, so that `BlockRemoving` can find it after a failure. `innerRef` stays
  // valid when nested macros grow the vector, as just the pointers move.
  InnerBoards.push_back(std::move(inner));
  parent.LinkInnerBoard(*macro, innerRef);
  try {
    // Elements read from here land on the sub-panel. The scope ends before the handler below runs,
    // so the clean-up already sees the old `CurrentDesign`.
    MacroReadScope scope(CurrentDesign, &sub, macroDepth_);
    innerRef.LoadCircuit(stream, reader, fileVersion);
    sub.LoadDesign(stream, reader, fileVersion);
    TRect b = sub.GetElementsBounds();
    // Fits the sub-panel to its elements plus 12 each way: contents of 100 by 40 give 112 by 52.
    sub.SetBounds(sub.Left(), sub.Top(), b.Width() + 12, b.Height() + 12);
    sub.RestoreZOrder();
  } catch (...) {
    // A refused macro leaves no inner board or sub-panel behind, whoever owns the macro: the
    // caller frees it, and a board kept here would still point at it.
    BlockRemoving(parent, *macro);
    throw;
  }
  for (TBauteil* item : innerRef.Items) item->SetSelected(false);
  if (NormalizeMacros) NormalizeAll(innerRef);
  // Has to follow the load, because the pins are taken from the inner board's connectors.
  UpdateMacroPins(*macro);
  // After renumbering the sub-panel is named by type name, number and macro name.
  macro->OnRenumbered = [](TMakro& m) {
    if (m.SubPanel)
      m.SubPanel->ElementName =
          m.GetTypeName() + " " + std::to_string(m.Number) + ": " + m.MacroName;
  };
  if (OnMacroCreated) OnMacroCreated(*macro);
  if (created) {
    AppendNewItem(parent, created.release());
  }
  // Named after the append and the callback, so the text uses the number the macro has by then.
  sub.ElementName = "Makro " + std::to_string(macro->Number) + ": " + macro->MacroName;
  TitleSubPanel(*macro);
  sub.SetVisible(!IsEmptyDesign(sub));
  return macro;
}

void MainProject::MacroRead(MacroBlock& macro, TStream& stream, TReader& reader, TPlatine& board) {
  auto* m = dynamic_cast<TMakro*>(&macro);
  if (!m) {
    HeadlessElementHost::Instance().MacroRead(macro, stream, reader, board);
    return;
  }
  // Clipboard and library streams carry the current layout.
  LoadMacro(m, stream, std::string(), IsFileStream(stream) ? fileVersion_ : kCircuitFileVersion,
            board, reader);
}

// The file's version replaces `fileVersion_` during the read, because macros nested in the file
// get theirs from it through `MacroRead`. It is put back on success and on failure, so an import
// does not disturb later reads.
TMakro* MainProject::ImportMacroFile(const std::string& fileName, TPlatine& board) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadFileBytes(paths::ToNative(fileName), bytes, error)) throw EReadError(error);
  TFileImageStream stream(std::move(bytes));
  TReader reader(stream, kProjectBufferSize);
  uint8_t version = ReadFileHeader(reader, false);
  uint8_t saved = fileVersion_;
  fileVersion_ = version;
  try {
    TMakro* m = LoadMacro(nullptr, stream, fileName, version, board, reader);
    fileVersion_ = saved;
    return m;
  } catch (...) {
    fileVersion_ = saved;
    throw;
  }
}

// Climbs from the given board outwards and stops at one without an owning macro, so calling it for
// the main board changes nothing.
void MainProject::UpdateMacroPanels(TPlatine& board) {
  for (TPlatine* b = &board; b && b->OwnerMacro; b = b->OuterBoard) {
    auto* m = dynamic_cast<TMakro*>(b->OwnerMacro);
    if (m && m->SubPanel) m->SubPanel->SetVisible(!IsEmptyDesign(*m->SubPanel));
  }
}

// A macro without a sub-panel yields the default placement.
ElementHost::MacroPanelPlacement MainProject::PrepareMacroPanelWrite(MacroBlock& macro) {
  MacroPanelPlacement p;
  auto* m = dynamic_cast<TMakro*>(&macro);
  if (!m || !m->SubPanel) return p;
  TDesign& sub = *m->SubPanel;
  if (m->ParentDesign) m->ParentDesign->DeselectElement(sub);
  sub.RenumberZOrder();
  p.ZIndex = sub.ZIndex;
  p.Transparent = sub.GetBisteTransparent();
  p.Left = sub.Left();
  p.Top = sub.Top();
  p.Width = sub.Width();
  p.Height = sub.Height();
  p.Page = sub.FrontplattenNR;
  return p;
}

void MainProject::WriteMacroDesign(MacroBlock& macro, TStream& stream, TWriter& writer) {
  auto* m = dynamic_cast<TMakro*>(&macro);
  if (m && m->SubPanel) {
    m->SubPanel->SaveDesign(stream, writer);
    return;
  }
  // A macro without sub-panel writes an empty design part, so that the section stays readable.
  TDesign empty;
  empty.SaveDesign(stream, writer);
}

// Layout 0 sets the bounds alone. Otherwise the depth is stored before the parent restores its
// order from it, and the page is taken over from files only: a pasted macro keeps the page
// `LoadMacro` gave it.
void MainProject::ApplyMacroPanel(MacroBlock& macro, const MacroPanelPlacement& p, int layout,
                                  bool fromFile) {
  auto* m = dynamic_cast<TMakro*>(&macro);
  if (!m || !m->SubPanel) return;
  TDesign& sub = *m->SubPanel;
  if (layout != 0) {
    sub.ZIndex = p.ZIndex;
    if (m->ParentDesign) m->ParentDesign->RestoreZOrder();
    sub.SetBisteTransparent(p.Transparent);
    if (fromFile) sub.FrontplattenNR = p.Page;
  }
  sub.SetBounds(p.Left, p.Top, p.Width, p.Height);
  sub.RefreshTransparency();
}
