#pragma once
// The editor of one board: its view mapping (zoom and scroll), the editing mode and the mouse
// state machine (select, rubber band, move with grid snap, wires, text labels, placing pasted
// items, zoom rectangle), and the editing commands the main window calls (selection, delete,
// z-order, mirror, tidy up, properties, clipboard). Headless: the window that shows the board
// passes mouse positions in pixels of its visible area and paints what the editor reports
// (the rubber-band rectangle, the wire being drawn, the crosshair, the rubber bands).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Geometry.h"
#include "core/RecordingCanvas.h"
#include "services/Hotkey.h"  // TShiftState
#include "services/ValueStream.h"

class TPlatine;
class TBauteil;
class TIOBauteil;
class TSegment;
class TBauteilPin;
class MacroBlock;

enum class TPlatineMode { pmZoom = 0, pmSelect = 1, pmWire = 2, pmInsert = 3, pmText = 4 };
enum class TBoardButton { mbLeft, mbRight, mbMiddle };

// Cursor shapes the view shows (the numbers of the registered cursors).
enum class TBoardCursor {
  Default = 0,
  Zoom = 1,
  Hand = 4,
  Connect = 14,
  Text = 15,
  Invert = 16,
  None = -1
};

class BoardEditor {
public:
  explicit BoardEditor(TPlatine& board);

  TPlatine& Board;

  // ---- view mapping: 254 board units on round(Zoom * 16) pixels ----
  static constexpr double kNewBoardZoom = 5.0;
  double Zoom = kNewBoardZoom;
  int ScrollX = 0, ScrollY = 0;           // pixels
  int ViewWidth = 640, ViewHeight = 480;  // visible area in pixels
  int PixelsPer254() const;
  // Size of the whole board in pixels at the current zoom.
  int ControlSize() const;
  TPoint DeviceToBoard(TPoint px) const;
  TPoint BoardToDevice(TPoint b) const;
  TRect BoardToDevice(const TRect& r) const;
  // Each coordinate to the nearest multiple of 20, halves to the even multiple.
  static TPoint SnapToGrid(TPoint p);
  // A canvas mapped like the view, for hit tests.
  RecordingCanvas& HitCanvas();

  // ---- zoom ----
  void SetZoom(double z);
  void ZoomAll();
  void ZoomToItems(bool selectedOnly);
  // After opening a file: as ZoomToItems, but a small circuit is not blown up beyond the zoom a
  // new board starts with.
  void ZoomToItemsAtMost(double maxZoom);
  void ZoomInAt(TPoint px);
  void ZoomOutAt(TPoint px);
  void ZoomWheel(bool up, TPoint px);
  // Scrolls so that board point b lies in the middle of the visible area.
  void CentreOn(TPoint b);
  void ScrollTo(int x, int y);

  // ---- state ----
  TPlatineMode Mode = TPlatineMode::pmSelect;
  TPlatineMode SavedMode = TPlatineMode::pmSelect;
  TBoardCursor SavedCursor = TBoardCursor::Default;
  bool Dragging = false;
  TPoint DragStart{};  // pixels; in wire mode the wire's start (board units)
  TPoint WireEnd{};    // corner of the wire being drawn
  bool WireInProgress = false;
  std::optional<TRect> RubberRect;  // zoom or selection rectangle in progress (board units)
  TPoint RubberAnchor{};
  bool MovedFlag = false;
  bool UndoPending = true;
  bool AutoScrollEnabled = false;
  int AutoScrollDirection = 0;  // 0 none, 1 up, 2 down, 3 left, 4 right
  bool SkipNextMouseDown = false;
  // The pin pressed where it meets the body: its inversion toggles when the button comes up
  // without the mouse having moved the selection, so grabbing a block there never flips it.
  TBauteilPin* PendingInversion = nullptr;
  bool OpenHwPropsAfterInsert = false;
  bool RubberBandActive = false;
  struct TGummibandPoint {
    TPoint Start, End;
  };
  std::vector<TGummibandPoint> RubberBandPoints;
  bool ComponentHints = true;
  TPoint Crosshair{};  // grid point under the mouse in wire mode
  TPoint LastMouse{};  // pixels
  TBoardCursor Cursor = TBoardCursor::Default;
  // During drags the mouse stays inside the visible board (the view keeps it there).
  bool MouseConfined = false;

  // The main window's clipboard stream (shared by all boards).
  TMemoryStream* Clipboard = nullptr;

  // ---- events to the main window ----
  std::function<void()> OnPopupRequest;
  // Yes/No question; without it the answer is No.
  std::function<bool(const std::string& caption, const std::string& text)> AskYesNo;
  // A connector was inserted or deleted on this board (the macro's pins follow).
  std::function<void()> OnConnectorsChanged;
  // The mouse confinement starts (true) or ends (false).
  std::function<void(bool confined)> OnConfineMouse;
  // Puts the mouse pointer at a position in pixels of the visible area.
  std::function<void(TPoint px)> OnMoveMouse;

  // ---- queries ----
  bool HasSelection() const;
  bool ClipboardHasData() const;
  int SelectedCount() const;
  TBauteil* SingleSelectedItem() const;
  bool SingleBlockSelected() const;
  bool SingleMacroSelected() const;
  bool CanEditProperties() const;
  bool GetItemsBounds(bool selectedOnly, TRect& r) const;

  // ---- commands ----
  void SelectAll(bool b);
  void SelectItem(TBauteil& item, bool b);
  void DeleteSelected();
  void BringToFront();
  void SendToBack();
  void EditSelectedProperties();
  void MirrorSelected();
  // Selects the next dead-end wire; false when there is none (repeat while it returns true).
  bool TidyUpStep();
  // Deselects everything and selects every dead-end wire.
  void TidyUp();
  void Copy();
  void Cut();
  void Paste();
  void Duplicate();
  // The stream's items hang on the mouse until a left click drops them (a right click removes
  // them). A read error is thrown on; the board keeps nothing of the stream.
  void InsertFromStream(TStream& stream, uint8_t fileVersion);
  void SetMode(TPlatineMode m);

  // ---- mouse (positions in pixels of the visible area) ----
  void MouseDown(TBoardButton button, TShiftState shift, TPoint px);
  void MouseMove(TShiftState shift, TPoint px);
  void MouseUp(TBoardButton button, TShiftState shift, TPoint px);
  void DoubleClick(TPoint px);
  // Every 20 ms while auto-scroll is on.
  void AutoScrollTick();
  // The hint text the mouse position asks for (empty: hide).
  std::string HoverHint;

private:
  void Changed();
  void ToolsChanged();
  void ModeChanged();
  void Invalidate();
  void SelectPress(TBoardButton button, TShiftState shift, TPoint px);
  void WirePress(TBoardButton button, TPoint px);
  TPoint WireCorner(TPoint p) const;
  void MoveSelection(TPoint px);
  void StartDrag(TPoint px);
  void BuildRubberBands();
  void DragEnd(TBoardButton button);
  void FinishZoomRect(TPoint px);
  void UpdateCursor(TPoint b);
  void UpdateAutoScroll(TPoint px);
  void UpdateHint(TPoint px);
  void ConfineMouse(bool on);
  TSegment* PinAreaAt(TPoint b);
  // The tip of the pin drawn at B (its tip, its line or its name), if any.
  std::optional<TPoint> PinReachAt(TPoint b);
  // In select mode: the tip a press at B starts a wire from, if any.
  std::optional<TPoint> SelectModeWireStart(TPoint b);

  RecordingCanvas hitCanvas_;
  // PixelsPer254 of the zoom it was last worked out for: a paint maps every item of the board.
  mutable double pixelsZoom_ = -1;
  mutable int pixelsPer254_ = 0;
};
