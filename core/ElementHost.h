#pragma once
// The main window's side of blocks and their front-panel elements, as the board reaches it.
// The board calls these where its published events fire (a new block read from a stream, a
// block's element placement to write, a block removed, a macro's inner circuit to read, an
// element to rename). The front-panel layer implements them; HeadlessElementHost serves
// programs and tests without front panels.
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
};

// Without front panels blocks own no elements: the host writes HasElement = False and
// deletes nothing. Reading a stream that carries an element record, or a macro with an
// inner circuit, cannot be done here and is reported as a read error.
class HeadlessElementHost : public ElementHost {
public:
  void BlockRead(TPlatine& board, TIOBauteil& block, TStream& stream, TReader& reader,
                 uint8_t fileVersion) override;
  void WriteElement(TPlatine& board, TIOBauteil& block, TStream& stream,
                    TWriter& writer) override;
  void BlockRemoving(TPlatine& board, TIOBauteil& block) override {}
  void MacroRead(MacroBlock& macro, TStream& stream, TReader& reader, TPlatine& board) override;
  void NameElement(TIOBauteil& block, const std::string& name) override {}

  static HeadlessElementHost& Instance();
};
