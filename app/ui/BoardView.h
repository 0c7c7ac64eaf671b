#pragma once
// Shows one board in a scroll area and makes it editable: paints its items through the canvas
// at the board's zoom, scrolls over the 20000 x 20000 unit working area, hands mouse input to
// the board's editor (select, move, wires, labels, placing pasted items, zoom) and draws the
// editor's transient figures (rubber-band rectangle, wire being drawn, crosshair, rubber
// bands). Each board keeps its own editor, so zoom, scroll and mode stay with it.
#include <QAbstractScrollArea>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

#include "core/BoardEditor.h"
#include "core/BoardObserver.h"

class TPlatine;
class TBauteilPin;

class BoardView : public QAbstractScrollArea, public BoardObserver {
  Q_OBJECT
public:
  // Whether a viewport point lies beyond the board's 20000 x 20000 units.
  bool OutsideBoard(QPoint viewPos) const;
  static constexpr int kBoardUnits = 20000;
  static constexpr int kGridUnits = 20;

  explicit BoardView(QWidget* parent = nullptr);
  ~BoardView() override;

  // The board shown (its observer while shown); nil shows nothing.
  void SetBoard(TPlatine* board);
  TPlatine* Board() const { return board_; }
  // The editor of the board shown (nil without board) and of any board.
  BoardEditor* Editor() const { return editor_; }
  BoardEditor& EditorOf(TPlatine& board);
  // The board is gone (an inner board freed with its macro).
  void ForgetBoard(TPlatine* board);

  // Zoom 0.5 .. 20 (default 5): 254 board units on round(zoom * 16) pixels.
  double Zoom() const;
  void SetZoom(double zoom);
  int PixelsPer254() const;
  // Shows the whole working area / all items.
  void ZoomAll();
  void ZoomToItems();
  // Board point to viewport pixel and back.
  QPoint BoardToView(TPoint p) const;
  TPoint ViewToBoard(QPoint p) const;

  // The pin stub under the mouse changed (nil: none).
  std::function<void(TBauteilPin* pin, QPoint viewPos)> OnHoverPin;
  // Selection, mode or clipboard changed: the main window refreshes its edit commands.
  std::function<void()> OnToolsChanged;
  // A right click in select mode.
  std::function<void(QPoint globalPos)> OnPopupRequest;
  // Hint text of the item under the mouse (empty hides it).
  std::function<void(const std::string& text, QPoint viewPos)> OnHint;
  // Set by every board editor the view creates.
  TMemoryStream* Clipboard = nullptr;
  std::function<bool(const std::string&, const std::string&)> AskYesNo;
  std::function<void(TPlatine& board)> OnConnectorsChanged;

  // ---- BoardObserver ----
  bool IsVisible(const TPlatine& board) const override;
  void RepaintObject(TPlatine& board, TBauteil& item) override;
  void InvalidateRect(TPlatine& board, const TRect& r) override;
  void Changed(TPlatine& board) override;
  void ToolsChanged(TPlatine& board) override;
  void ModeChanged(TPlatine& board) override;
  void ShowHint(const std::string& text) override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  void SyncScrollBars();
  void ApplyCursor();
  QRect ViewRect(const TRect& r) const;
  TPoint Origin() const;
  void UpdateHoverPin(QPoint pos);
  // Mouse confinement during drags, and putting the pointer where the editor asks.
  static bool PointerMovable();
  void MovePointer(QPoint viewPos);
  QPoint Confined(QPoint viewPos) const;
  void KeepPointerInside();

  TPlatine* board_ = nullptr;
  BoardEditor* editor_ = nullptr;
  std::map<TPlatine*, std::unique_ptr<BoardEditor>> editors_;
  QTimer autoScroll_;
  bool syncing_ = false;
  QPoint lastPos_;
};
