#pragma once
// The main window's side of blocks and their front-panel elements, as the board reaches it.
// The board calls these where its published events fire (a new block read from a stream, a
// block's element placement to write, a block removed, a macro's inner circuit to read, an
// element to rename). The front-panel layer implements them; HeadlessElementHost serves
// programs and tests without front panels.
#include <stdexcept>
#include <string>

#include "services/ValueStream.h"

class TPlatine;
class TIOBauteil;
class MacroBlock;

class ElementHost {
public:
  virtual ~ElementHost() = default;
  // OnNeuesBauteil: a block was read from a stream. The host creates the block's element
  // (unless a library page is being read) and reads the Boolean HasElement and, when true, the
  // element placement record that follows the block record.
  virtual void BlockRead(TPlatine& board, TIOBauteil& block, TStream& stream, TReader& reader,
                         uint8_t fileVersion) = 0;
  // After a block record (unless a library page is written): the Boolean HasElement, true
  // when the block owns an element, and then, through OnWriteFPDaten, the element placement
  // record (Left, Top, the element's record).
  virtual void WriteElement(TPlatine& board, TIOBauteil& block, TStream& stream,
                            TWriter& writer) = 0;
  // OnEntferneBauteil: the block is about to be deleted; the host deletes its element (and for
  // a macro its inner board and sub-panel).
  virtual void BlockRemoving(TPlatine& board, TIOBauteil& block) = 0;
  // OnNeuesMakro: a macro record was read up to its panel section; the host creates the inner
  // board and sub-panel and reads the inner circuit and the sub-panel's design.
  virtual void MacroRead(MacroBlock& macro, TStream& stream, TReader& reader, TPlatine& board) = 0;
  // The block's element takes the name `name` (designator prefix + number) after renumbering.
  virtual void NameElement(TIOBauteil& block, const std::string& name) = 0;

  // The macro panel section around a macro's inner circuit: the sub-panel's placement.
  struct MacroPanelPlacement {
    int ZIndex = 0;
    bool Transparent = false;
    int Left = 0, Top = 0, Width = 0, Height = 0;
    int Page = 0;
  };
  // Before a macro's panel section is written: the host deselects the sub-panel in its parent
  // design, renumbers the z-order of the sub-panel's elements and returns its placement.
  // Without front panels there is no sub-panel to write.
  virtual MacroPanelPlacement PrepareMacroPanelWrite(MacroBlock& macro) {
    throw std::runtime_error("A macro's sub-panel cannot be written without front panels");
  }
  // The sub-panel's design part, written behind the inner circuit.
  virtual void WriteMacroDesign(MacroBlock& macro, TStream& stream, TWriter& writer) {
    throw std::runtime_error("A macro's sub-panel cannot be written without front panels");
  }
  // After MacroRead: the stored placement goes to the sub-panel. `layout` is the section's
  // marker, -2 or -1, or 0 for the oldest layout, which stores only the bounds; the page counts
  // only when `fromFile`. Without front panels there is no sub-panel to place.
  virtual void ApplyMacroPanel(MacroBlock& macro, const MacroPanelPlacement& placement, int layout,
                               bool fromFile) {}
};

// Without front panels blocks own no elements: the host writes HasElement = False and
// deletes nothing. Reading a stream that carries an element record, or a macro with an
// inner circuit, cannot be done here and is reported as a read error.
class HeadlessElementHost : public ElementHost {
public:
  void BlockRead(TPlatine& board, TIOBauteil& block, TStream& stream, TReader& reader,
                 uint8_t fileVersion) override;
  void WriteElement(TPlatine& board, TIOBauteil& block, TStream& stream, TWriter& writer) override;
  void BlockRemoving(TPlatine& board, TIOBauteil& block) override {}
  void MacroRead(MacroBlock& macro, TStream& stream, TReader& reader, TPlatine& board) override;
  void NameElement(TIOBauteil& block, const std::string& name) override {}

  static HeadlessElementHost& Instance();
};
