#pragma once
// Views of the display elements' parts that need more than painting: the plastic lamp control is
// shaped (clipped to its outer bevel) and spills its glow around it while lit.
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <utility>

#include "panel/framework/ui/FP_ElementView.h"

class TIAgaloLED;

class TIAgaloLEDView : public TControlView {
  Q_OBJECT
public:
  TIAgaloLEDView(TIAgaloLED& model, QWidget* parent);
  ~TIAgaloLEDView() override;
  void ControlChanged(TPanelControl& control, TControlChange change) override;

protected:
  void FlushRepaint(const QRegion& region) override;
  void paintEvent(QPaintEvent* e) override;
  void moveEvent(QMoveEvent* e) override;

private:
  void UpdateShape();
  void UpdateGlow();
  void ScheduleGlow();
  class Halo;
  bool glowPending_ = false;
  bool glowAtTurn_ = false;
  Halo* halo_ = nullptr;
};

class tmesswerk;

// A view that repaints through the pacer.
template <class Base>
class TPaced : public Base {
public:
  template <class... A>
  TPaced(A&&... a) : Base(std::forward<A>(a)...) {
    this->AlwaysPaced = true;
  }

protected:
  // The painter is clipped to the areas asked for, so the model can leave out what lies outside
  // (`TCanvas::ClipRect`).
  void paintEvent(QPaintEvent* e) override {
    if (!this->Model()) return;
    QPainter p(this);
    p.setClipRegion(e->region());
    this->PaintModel(p);
  }
};

class TNumDisplay;

// Numeric displays make their text at the pacer's turn: a step that stores a value only queues
// the view, the turn makes the text and repaints the cells whose character changed.
class TNumDisplayView : public TPaced<TFP_ElementView> {
public:
  TNumDisplayView(TNumDisplay& model, QWidget* parent);
  void ControlChanged(TPanelControl& control, TControlChange change) override;

protected:
  void FlushRepaint(const QRegion& region) override;

private:
  TNumDisplay* display_;
  QRegion* collecting_ = nullptr;  // while the turn makes the text: the cells it marks
};

// The meter movement runs its 50 ms inertia timer; the timer lives as long as the view.
class TMesswerkView : public TPaced<TControlView> {
public:
  TMesswerkView(tmesswerk& model, QWidget* parent);
  QTimer& InertiaTimer() { return inertia_; }

private:
  QTimer inertia_;
};

// Registers the views of this library's classes by class name, and the pictures of the meter
// layouts for the property dialog ("MeterBitmaps").
void RegisterDisplayViews();
