#pragma once
// The circuit stream of a board: how its items travel in project and macro files, inside every
// macro's record, through the internal clipboard and from the library browser.
//
//   Integer n, then n times: String class name, the item's record, and behind every block
//   (unless a library page is written) the Boolean HasElement with the element placement record
//   the host writes when it is True. Pin stubs are never written. File streams end with the
//   print-settings trailer; memory streams (clipboard, library picks) end after the items.
//
// The board's own operations (TPlatine::SaveCircuit, LoadCircuit, WriteMacroPanel,
// ReadMacroPanel) are defined in CircuitStream.cpp; the clipboard operations are here.
#include <cstdint>
#include <vector>

#include "services/ValueStream.h"

class TBauteil;
class TPlatine;

// The file version written by this build.
inline constexpr uint8_t kCircuitFileVersion = 44;
// Buffer of the clipboard's writers and readers.
inline constexpr size_t kClipboardBufferSize = 2000;

// A whole file's bytes held in memory. Circuit code treats it as the file it came from (print
// trailers are read and written), unlike a plain memory stream.
class TFileImageStream : public TMemoryStream {
public:
  using TMemoryStream::TMemoryStream;
};

// True for streams that stand for a file: TFileStream and TFileImageStream.
bool IsFileStream(const TStream& stream);

// The selected items of `board` (pin stubs never) as a circuit stream into `clipboard`, which
// is emptied first and left at position 0. The picture for the system clipboard is the view's
// business; the board's observer hears ToolsChanged.
void CopyToClipboard(TPlatine& board, TMemoryStream& clipboard);

// Reads a circuit stream (the clipboard, a library pick) as new items of `board`: the items are
// read into a board of their own first, so a stream that fails to read adds nothing and leaves
// `board` as it was (the error is thrown on). On success every old item is deselected, the new
// items are appended in stream order with their pin stubs, selected, and numbered after the
// existing blocks of their classes; the project is marked modified. A stream below 3 bytes is an
// empty clipboard and inserts nothing. The stream is left at position 0 either way, so the same
// contents can be inserted again. Returns the new items (pin stubs included), in item order.
// A one-item circuit stream of `item` as picking it from the library gives it: Integer 1, the
// class name, its record written at position (0, 0), Boolean False (no element part). The
// stream is emptied first and left at position 0.
void WritePickStream(TBauteil& item, TMemoryStream& stream);

// Appends an item made outside a stream (an imported macro) as reading would: the board's hooks,
// pin stubs, the next number of its class and the board name.
void AppendNewItem(TPlatine& board, TBauteil* item);

std::vector<TBauteil*> InsertCircuit(TPlatine& board, TStream& stream, uint8_t fileVersion);
