#include "app/MainProject.h"

#include <stdexcept>

#include "core/Iobt.h"
#include "core/Schaltung.h"
#include "core/Segment.h"
#include "panel/framework/Design.h"

MainProject::MainProject(TPlatine& mainBoard, TDesign& rootDesign)
    : MainBoard(mainBoard), ActiveBoard(&mainBoard), RootDesign(rootDesign),
      CurrentDesign(&rootDesign) {
  MainBoard.Host = this;
}

MainProject::~MainProject() {
  if (MainBoard.Host == this) MainBoard.Host = &HeadlessElementHost::Instance();
}

bool MainProject::IsEmpty() const { return MainBoard.Items.empty(); }

void MainProject::DeleteAllItems(TPlatine& board) {
  // From the back, blocks before their pin stubs, so every block's element goes with it.
  while (!board.Items.empty()) {
    TBauteil* victim = nullptr;
    for (size_t i = board.Items.size(); i-- > 0 && !victim;) {
      auto* seg = dynamic_cast<TSegment*>(board.Items[i]);
      if (!seg || !seg->IsPinStub()) victim = board.Items[i];
    }
    if (!victim) victim = board.Items.back();
    board.DeleteItem(victim);
  }
}

void MainProject::Clear() {
  CurrentDesign = &RootDesign;
  ActiveBoard = &MainBoard;
  DeleteAllItems(MainBoard);
  // What is left on the panel belongs to no block: labels, shapes, frames, pictures, scales.
  while (!RootDesign.Elements().empty())
    RootDesign.DeleteElement(*RootDesign.Elements().back());
  if (Window) Window->ResetForNewProject();
  PanelColor = kDefaultPanelColor;
  RootDesign.SetBorderWidth(0);
  RootDesign.SetBevelWidth(1);
  RootDesign.SetBevelInner(bvNone);
  RootDesign.SetBevelOuter(bvNone);
  RootDesign.SetColor(PanelColor);
  RootDesign.FrameFollowsPanel = true;
  RootDesign.BackgroundFollowsPanel = true;
}

void MainProject::Write(TStream& stream, TWriter& writer, bool macroFile) {
  if (!Window) throw std::logic_error("the project cannot be written without its front-panel window");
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

void MainProject::Read(TStream& stream, TReader& reader, uint8_t fileVersion) {
  if (!Window) throw std::logic_error("the project cannot be read without its front-panel window");
  ActiveBoard->LoadCircuit(stream, reader, fileVersion);
  if (!LoadingLibrary) {
    RootDesign.LoadDesign(stream, reader, fileVersion);
    RootDesign.RestoreZOrder();
    Window->ReadFromProject(stream, reader, fileVersion);
  }
  for (TBauteil* item : ActiveBoard->Items) item->SetSelected(false);
}

void MainProject::BlockRead(TPlatine& board, TIOBauteil& block, TStream& stream,
                            TReader& reader, uint8_t fileVersion) {
  if (LoadingLibrary) return;  // library pages carry no element parts
  if (block.ElementClassName.empty()) {
    // A placement record of an element nobody asked for cannot be skipped.
    if (reader.ReadBoolean()) throw EReadError(kStreamReadMsg);
    return;
  }
  TDesign& design = *CurrentDesign;
  TFP_Element& element = design.CreateElement(block.ElementClassName);
  element.ElementName = block.DesignatorPrefix + std::to_string(block.Number);
  element.Design = &design;
  block.SetElement(&element);
  element.Block = &block;
  if (OnElementCreated) OnElementCreated(block, element);
  if (reader.ReadBoolean()) {
    design.FrontplattenNR = RootDesign.AktiveFrontplatte();
    design.ReadElementPlacement(element, stream, fileVersion, reader);
  }
}

void MainProject::WriteElement(TPlatine& board, TIOBauteil& block, TStream& stream,
                               TWriter& writer) {
  TFP_Element* element = block.Element;
  TDesign* design = element ? element->Design : nullptr;
  writer.WriteBoolean(element && design);
  if (element && design) design->WriteElementPlacement(*element, stream, writer);
}

void MainProject::BlockRemoving(TPlatine& board, TIOBauteil& block) {
  TFP_Element* element = block.Element;
  if (!element) return;
  block.SetElement(nullptr);
  element->Block = nullptr;
  if (element->Design) element->Design->DeleteElement(*element);
}

void MainProject::MacroRead(MacroBlock& macro, TStream& stream, TReader& reader, TPlatine& board) {
  HeadlessElementHost::Instance().MacroRead(macro, stream, reader, board);
}

void MainProject::NameElement(TIOBauteil& block, const std::string& name) {
  if (block.Element) block.Element->ElementName = name;
}
