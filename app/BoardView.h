#pragma once
// Shows one board in a scroll area: paints its items through the canvas at the board's zoom,
// scrolls over the 20000 x 20000 unit working area, repaints what the board reports, and tells
// the main window which pin stub lies under the mouse (for the pin hint). Editing the board
// with the mouse is not done here.
#include <QAbstractScrollArea>
#include <functional>

#include "core/BoardObserver.h"

class TPlatine;
class TBauteilPin;

class BoardView : public QAbstractScrollArea, public BoardObserver {
  Q_OBJECT
public:
  static constexpr int kBoardUnits = 20000;
  static constexpr int kGridUnits = 20;

  explicit BoardView(QWidget* parent = nullptr);
  ~BoardView() override;

  // The board shown (its observer while shown); nil shows nothing.
  void SetBoard(TPlatine* board);
  TPlatine* Board() const { return board_; }

  // Zoom 0.5 .. 20 (default 5): 254 board units on round(zoom * 16) pixels.
  double Zoom() const { return zoom_; }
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

  // ---- BoardObserver ----
  bool IsVisible(const TPlatine& board) const override;
  void RepaintObject(TPlatine& board, TBauteil& item) override;
  void InvalidateRect(TPlatine& board, const TRect& r) override;
  void Changed(TPlatine& board) override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  void UpdateScrollBars();
  QRect ViewRect(const TRect& r) const;
  TPoint Origin() const;

  TPlatine* board_ = nullptr;
  double zoom_ = 5.0;
};
