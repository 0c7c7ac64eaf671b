#pragma once
// One board: the main circuit or the inner circuit of a macro. It owns its items (blocks,
// macros, wire segments, pin stubs, text labels) in one list whose order is both z-order and
// evaluation order, prepares a running circuit from the drawing (evaluation lists, net numbers,
// input bindings, wired outputs) and runs the simulation step. Boards form a tree: every macro
// on a board owns an inner board.
#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/Bauteil.h"
#include "core/BoardObserver.h"
#include "core/CompactPtrList.h"
#include "core/ElementHost.h"
#include "core/EvalEntry.h"
#include "core/NativeStep.h"
#include "core/ProgressSink.h"
#include "services/Globals.h"

class TIOBauteil;
class TSegment;
class TText;
class TBTPin;
class TBauteilPin;
class MacroBlock;
class TIniFile;
class TRecordFields;

// A board is this many units wide and high.
inline constexpr int kBoardUnits = 20000;

class TPlatine {
public:
  TPlatine();
  // Deletes every item through DeleteItem, so the host hears of every block.
  virtual ~TPlatine();
  TPlatine(const TPlatine&) = delete;
  TPlatine& operator=(const TPlatine&) = delete;

  std::vector<TBauteil*> Items;  // owned; z-order and evaluation order
  std::string BoardName = "MAIN";
  TPlatine* RootBoard = this;        // the main board; the main board points to itself
  TPlatine* OuterBoard = nullptr;    // inner board: the board its macro sits on
  MacroBlock* OwnerMacro = nullptr;  // inner board: its macro

  // Rebuilt at every simulation start; not kept up to date while editing.
  // Blocks (macros and connectors included), item order.
  TCompactPtrList<TIOBauteil> EvalList;
  std::vector<TBauteil*> TickList;     // objects with WantsTimerTick, item order
  std::vector<MacroBlock*> MacroList;  // macros, item order
  // Wires and pin stubs, item order; 4 bytes a segment (kept for the live wire states).
  TCompactPtrList<TSegment> SegmentList;

  int StepCounter = 0;          // steps since start; only the root board counts
  uint8_t ShowWireStates = 0;   // root's flag is read
  uint8_t ShowBlockStates = 0;  // root's flag is read
  uint8_t ShowGrid = 1;         // root's flag is read
  uint8_t Running = 0;          // set on the root board while the simulation runs
  // Root's flag is read at preparation: blocks hand the step compiled entries (false: every
  // block is stepped through its Calculate, for comparisons).
  bool CompileEvaluation = true;
  // Root's flag is read at preparation: runs of table entries over level bytes are emitted as
  // machine code (false: the list is interpreted, for comparisons).
  bool EmitNativeCode = true;
  std::vector<TIOBauteil*> JumpList;  // its own jump blocks, item order; rebuilt at every start

  // Seams to the window that shows the board, the main window's element handling and the
  // progress window. Inner boards use their root's progress window.
  BoardObserver* Observer = nullptr;
  ElementHost* Host = &HeadlessElementHost::Instance();
  ProgressSink* Progress = nullptr;

  // ---- items ----
  // Appends an item the board now owns; it gets this board as its Board (a macro keeps its
  // inner board there).
  void AddItem(TBauteil* item);
  // Links a macro on this board with its inner board (the main window owns inner boards).
  void LinkInnerBoard(MacroBlock& macro, TPlatine& inner);
  // Removes and frees one item: a block's host is told first, its pin stubs go with it; then
  // its class is renumbered, the board name re-applied and DDE servers registered again.
  // Refused (std::logic_error) while a simulation step runs.
  void DeleteItem(TBauteil* item);
  int IndexOf(const TBauteil* item) const;
  // Empties the board in one sweep (closing, a new project, opening another): the host hears
  // of every block, from the back; nothing is renumbered, as nothing is left. Refused
  // (std::logic_error) while a simulation step runs.
  void DeleteAllItems();

  // Pin stubs: one zero-length segment at every pin tip of a block or macro.
  void CreatePinStubs(TIOBauteil& block);
  void RemovePinStubs(TIOBauteil& block);
  // A new wire segment from a to b with ordered end points, appended to the items.
  TSegment* AddSegment(TPoint a, TPoint b);
  // OnPinsChanged of every block the board reads: the block's pins were replaced, so its old
  // stubs stand at tips that no longer exist; it gets fresh stubs at its new pin tips.
  void PinsChangedHandler(TIOBauteil& block);
  // OnPinsChanging: the wiring lets go of the selection before pins change.
  void PinsChangingHandler(TIOBauteil& block);
  TSegment* LastSegment = nullptr;

  void InvalidateObject(TBauteil& item);
  void RepaintItem(TBauteil& item);
  bool IsVisible() const { return Observer && Observer->IsVisible(*this); }
  bool IsInnerBoard() const { return OwnerMacro != nullptr; }

  // ---- simulation ----
  // On the root board: everything before the first step, ending with SimStart of every block.
  void PrepareSimulation();
  void StartBlocks();
  void StopSimulation();
  // One step of the board and its inner boards. Allocates nothing; may nest (a waiting device
  // calls the root's step from inside a Calculate).
  void SimStep();
  // Every 50 ms while running: periodic ticks and the live display.
  void DisplayTick();
  void SetShowWireStates(bool b);
  void SetShowBlockStates(bool b);
  // Steps currently running on the tree (more than 1 while nested).
  int StepDepth() const { return RootBoard->stepDepth_; }
  // The tree was prepared and nothing was edited since (SimStep does nothing otherwise).
  bool IsPrepared() const { return RootBoard->prepared_; }
  // An edit (deleted item, changed pin count) makes the preparation stale: every binding of the
  // tree is cleared, so inputs read open and nothing points into freed pins, and steps do
  // nothing until the next PrepareSimulation.
  void InvalidateSimulation();

  // The emitted code of the tree, empty when there is none (not emitted, freed at Stop, or
  // given up after an entry changed).
  const TNativeStep& NativeCode() const { return RootBoard->native_; }
  // An entry inside emitted code was made again: the code is freed, the list interpreted.
  void DropNativeCode();
  // Emits the code of the prepared tree again (preparation does it when EmitNativeCode is set);
  // false when there is nothing to emit or no executable memory.
  bool BuildNativeCode();

  // Preparation steps, public for the main window and tests.
  void BuildSimLists();
  void NumberNets();
  void BindSources();
  void LinkDdeClients();
  void ClearWiredOutputs();
  void BuildWiredOutputs();
  // Blocks of the whole tree from this board down: item order, each macro replaced by the
  // blocks of its inner board, connectors and macros left out.
  void CollectBlocks(std::vector<TIOBauteil*>& out) const;
  // First output, in CollectBlocks order from the root, whose stub carries net n; nil if none.
  TBauteilPin* FindNetDriver(int n) const;
  void RefreshWireStates();
  void PaintLiveStates();

  // ---- names, numbers, retained state ----
  void SetBoardName(const std::string& name);
  void RefreshDdeServers();
  // Numbers the blocks of one class (one TIOBauteil::NumberingKey) 1, 2, ... in item order.
  void RenumberClass(const void* numberingKey);
  void RenumberClass(const TIOBauteil& sample);
  // Numbers the blocks of exactly this C++ class.
  void RenumberClass(const std::type_info& cls);
  // One block's part of RenumberClass, SetBoardName and RefreshDdeServers.
  void SetBlockNumber(TIOBauteil& block, int n);
  void ApplyBoardName(TIOBauteil& block);
  void RefreshDdeServer(TIOBauteil& block);
  void SaveBlockStates(TIniFile& ini);
  void LoadBlockStates(TIniFile& ini, int mode);
  void CollectJumpBlocks();

  // ---- macro connectors ----
  static TBTPin* FindMacroPin(const TPlatine* board, int n);
  std::string MacroPinName(int n) const;
  int MacroPinCount() const;

  // ---- circuit stream (its own unit) ----
  void SaveCircuit(TStream& stream, TWriter& writer, bool selectedOnly);
  void LoadCircuit(TStream& stream, TReader& reader, uint8_t fileVersion);
  void WriteMacroPanel(MacroBlock& macro, TStream& stream, TWriter& writer);
  void ReadMacroPanel(MacroBlock& macro, TStream& stream, TReader& reader);
  bool LibraryPage = false;  // writing a library page: no element data behind blocks

  // Print settings, the trailer of file streams.
  TPoint PrintOffset{0, 0};
  TPoint PreviewOffset{0, 0};
  int PrintSizePosition = 120;
  Extended PrintScale = 0.5;
  std::string PrintHeadline;
  bool PrintBlackWhite = true;
  bool PrintCentred = true;
  bool PrintBackground = false;
  int PrinterIndex = -1;
  int PrintOrientation = 0;
  std::vector<std::string> PrintLines;
  // The print settings as a file stream stores them behind the items (from version 40 on).
  void PrintFields(TRecordFields& f);

private:
  struct NetBuilder;
  // Every block of the tree in step order (each board's EvalList, then its inner boards in
  // MacroList order, depth first); each board notes its own contiguous range of it.
  size_t CountFlat() const;
  void AppendFlat(std::vector<TIOBauteil*>& flat);
  void AfterStepDisplay();
  void ClearSimState();
  void SetRootRecursive(TPlatine* root);
  void RemoveItemAt(size_t index);
  TPlatine& Root() const { return *RootBoard; }

  // Root board: one entry per block of the tree in step order (AppendFlat); what the step walks,
  // each board its own range.
  std::vector<TEvalEntry> entries_;
  // Root board: the values of the outputs of those blocks, in that order (the pins refer to them
  // while the simulation is prepared).
  std::vector<Extended> values_;
  // Root board: the level bytes of the outputs that keep one (TIOBauteil::LevelOutputs), in the
  // same order.
  std::vector<uint8_t> levels_;
  // Root board: machine code for the runs of `entries_` over `levels_`.
  TNativeStep native_;
  void CompileEntries(const std::vector<TIOBauteil*>& flat);
  size_t flatBegin_ = 0, flatEnd_ = 0;
  int stepDepth_ = 0;
  bool prepared_ = false;
  std::vector<TBauteilPin*> netDrivers_;  // preparation only: driver of each net number
};
