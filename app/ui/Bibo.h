#pragma once
// The library column's page view: one page's sample blocks laid out in one column, each drawn
// with its type name, a "?" help box and, for hardware blocks, an "i" box for the manufacturer's
// information. A click hands the block to the board as a one-item circuit stream (or, on the
// macro page, the macro's file).
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/ValueStream.h"

class TBauteil;
class TBTHardware;
class TMakro;

class TBibo : public QWidget {
  Q_OBJECT
public:
  explicit TBibo(QWidget* parent = nullptr);
  ~TBibo() override;

  double Zoom = 5.0;
  std::vector<std::unique_ptr<TBauteil>> Items;
  std::vector<int> RowBottoms;  // logical units
  int LayoutY = 20;
  int PageWidth = 40;
  bool TextOnly = false;
  std::string FileName;
  TMakro* PickedMacro = nullptr;  // the macro of the last click, any button
  bool Silent = false;

  // A block was picked with the left button: its pick stream (valid during the call).
  std::function<void(TMemoryStream& pick)> OnPickBlock;
  std::function<void(TMakro& macro)> OnPickMacro;
  // The information box of a hardware block was clicked.
  std::function<void(TBTHardware& block)> OnInfo;
  // A page could not be read (the items read before the error stay shown).
  std::function<void(const std::string& error)> OnError;
  // The mouse moved (screen position) while the button that picked a block or macro is still
  // held: the picked items hang on the mouse, so the board follows the moves of the drag as it
  // follows those after the release.
  std::function<void(QPoint global)> OnPickDrag;
  // The wheel turned while the middle button is held: next (down) or previous (up) page.
  std::function<void(bool next)> OnWheelPage;

  // Reads the page file (native path); false with the error reported when it cannot be read.
  bool LoadPage(const std::string& nativeFile);
  // Shows items made elsewhere (the macro page).
  void SetItems(std::vector<std::unique_ptr<TBauteil>> items);
  void Relayout();
  int PixelsPer254() const;
  // The item whose row holds the logical point, or -1.
  int BlockAt(int x, int y) const;
  bool HitHelpBox(int x, int y) const;
  // The point lies in the information box of a row (drawn for hardware blocks only).
  bool HitInfoBox(int x, int y) const;
  // Picks the item at a pixel position as a click does.
  void PickAt(QPoint pos, Qt::MouseButton button);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

private:
  void LayoutBlock(TBauteil& block);
  // Lays the rows out for the current width; the height stays.
  void LayoutRows();
  bool picked_ = false;  // the last press picked a block or macro
};
