#pragma once
// The one board fixture of the tests: blocks placed apart, pin stubs created, wires drawn from
// output tips to input tips, the simulation prepared and stepped as the main window does it.
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/CircuitStream.h"
#include "core/Iobt.h"
#include "core/Schaltung.h"
#include "core/Segment.h"
#include "services/IniFile.h"
#include "services/ValueStream.h"

// Puts `block` on `board` at (x, y) as the editor places a new block: with its pin stubs and
// the next designator of its class (of its device class for a hardware block).
template <class T>
T& PlaceBlock(TPlatine& board, T* block, int x, int y) {
  block->MoveBy(x - block->X, y - block->Y);
  board.AddItem(block);
  board.CreatePinStubs(*block);
  board.RenumberClass(*block);
  return *block;
}

// A new block of class T at (x, y), appended as the editor appends an imported item (the board's
// hooks, pin stubs, the next number of its class, the board name) and not selected.
template <class T>
T* AppendBlock(TPlatine& board, int x, int y) {
  auto* b = new T;
  b->MoveBy(x - b->X, y - b->Y);
  AppendNewItem(board, b);
  b->SetSelected(false);
  return b;
}

// A wire between two pin tips (an output's and an input's, or one pin's own two).
inline void WireTips(TPlatine& board, const TBauteilPin& from, const TBauteilPin& to) {
  board.AddSegment(TPoint{from.X, from.Y}, TPoint{to.X, to.Y});
}

class BoardRig {
public:
  TPlatine Board;

  // A new block of class T on the board, 400 units right of the previous one.
  template <class T, class... A>
  T& Add(A&&... args) {
    T& b = PlaceBlock(Board, new T(std::forward<A>(args)...), nextX_, 300);
    nextX_ += 400;
    return b;
  }

  // A wire between an output tip and an input tip.
  void Wire(TBauteilPin& from, TBauteilPin& to) {
    WireTips(Board, from, to);
    from.Connected = 1;
    to.Connected = 1;
  }
  void Wire(TIOBauteil& src, int out, TIOBauteil& dst, int in) {
    Wire(src.Outputs[(size_t)out], dst.Inputs[(size_t)in]);
  }

  void Start() {
    Board.PrepareSimulation();
    SimRunning = true;
  }
  // Start as the main window does it: prepare, then restore the retained state.
  void Start(TIniFile& ini) {
    Start();
    Board.LoadBlockStates(ini, 0);
  }
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) Board.SimStep();
  }
  // Stop as the main window does it: save the retained state, then stop the blocks.
  void Stop(TIniFile& ini) {
    Board.SaveBlockStates(ini);
    Stop();
  }
  void Stop() {
    Board.StopSimulation();
    SimRunning = false;
  }

  ~BoardRig() { SimRunning = false; }

private:
  int nextX_ = 200;
};

// The board's circuit saved and loaded into `loaded`; the blocks read back, in board order.
inline std::vector<TIOBauteil*> ReloadedBlocks(TPlatine& board, TPlatine& loaded) {
  TMemoryStream ms;
  {
    TWriter w(ms);
    board.SaveCircuit(ms, w, false);
  }
  ms.Seek(0);
  {
    TReader r(ms);
    loaded.LoadCircuit(ms, r, kCircuitFileVersion);
  }
  std::vector<TIOBauteil*> blocks;
  for (TBauteil* item : loaded.Items)
    if (auto* b = dynamic_cast<TIOBauteil*>(item)) blocks.push_back(b);
  return blocks;
}
