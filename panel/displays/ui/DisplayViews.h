#pragma once
// Views of the display elements' parts that need more than painting: the plastic lamp control is
// shaped (clipped to its outer bevel) and spills its glow around it while lit.
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include "panel/framework/ui/FP_ElementView.h"

class TIAgaloLED;

class TIAgaloLEDView : public TControlView {
  Q_OBJECT
public:
  TIAgaloLEDView(TIAgaloLED& model, QWidget* parent);
  ~TIAgaloLEDView() override;
  void ControlChanged(TPanelControl& control, TControlChange change) override;

protected:
  void paintEvent(QPaintEvent* e) override;
  void moveEvent(QMoveEvent* e) override;

private:
  void UpdateShape();
  void UpdateGlow();
  void ScheduleGlow();
  class Halo;
  bool glowPending_ = false;
  Halo* halo_ = nullptr;
};

class tmesswerk;

// Display views paint at a steady pace instead of at every turn of the event loop: a step marks
// areas of a display (the whole face or parts of it), the pacer collects them per view and hands
// them to the views every `IntervalMs`, so a fast simulation repaints a display at most that often
// and only where it changed.
class TRepaintPacer {
public:
  static int IntervalMs;  // 20: fifty pictures a second
  // `r` empty: the whole widget.
  static void Mark(QWidget* view, const QRect& r);
  static void Forget(QWidget* view);
  // Hands every collected area to its view now (tests, and the pacer's own timer).
  static void Flush();
  static bool Pending();
};

// A view that repaints through the pacer.
template <class Base>
class TPaced : public Base {
public:
  using Base::Base;
  ~TPaced() override { TRepaintPacer::Forget(this); }
  void ControlChanged(TPanelControl& control, TControlChange change) override {
    if (&control == this->Model() && change == TControlChange::Invalidate) {
      TRepaintPacer::Mark(this, QRect());
      return;
    }
    if (&control == this->Model() && change == TControlChange::InvalidateRect) {
      const TRect& r = control.InvalidRect();
      TRepaintPacer::Mark(this, QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top));
      return;
    }
    Base::ControlChanged(control, change);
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
