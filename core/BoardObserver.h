#pragma once
// What a board tells the window that shows it. The board is no control itself: its view (or the
// main window) implements this; a board without an observer is invisible and silent.
#include <string>

#include "core/Geometry.h"

class TBauteil;
class TCanvas;
class TPlatine;

class BoardObserver {
public:
  virtual ~BoardObserver() = default;
  // The board is shown (live states are painted only then).
  virtual bool IsVisible(const TPlatine& board) const { return false; }
  // Repaint one item now (the object repaint message).
  virtual void RepaintObject(TPlatine& board, TBauteil& item) {}
  // A canvas mapped for the board to paint on at once (live pin and block states), or nil when
  // the board is not shown; valid until EndDirectPaint.
  virtual TCanvas* BeginDirectPaint(TPlatine& board) { return nullptr; }
  virtual void EndDirectPaint(TPlatine& board) {}
  // Mark an area (board units) for repainting.
  virtual void InvalidateRect(TPlatine& board, const TRect& r) {}
  // Let pending paint and window messages run (preparation keeps its progress window painted).
  virtual void ProcessMessages() {}
  // Hint text near the mouse; empty hides it.
  virtual void ShowHint(const std::string& text) {}
  // OnChange: contents or view changed.
  virtual void Changed(TPlatine& board) {}
  // OnAktTools: selection or clipboard changed, tool buttons need updating.
  virtual void ToolsChanged(TPlatine& board) {}
  // OnModeChange: the editing mode changed.
  virtual void ModeChanged(TPlatine& board) {}
};
