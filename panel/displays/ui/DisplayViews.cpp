/*
 * Supplies the widgets for the display controls and the behaviour they need beyond painting: a
 * lamp cut to its outline with a halo around it, a meter with a 50 ms timer, and number displays
 * that make their text late. Model changes arrive in ControlChanged, and paced views do their
 * deferred work in FlushRepaint. The lamp puts its halo off to the event loop, because the halo
 * starts from a grab of the parent. RegisterDisplayViews needs the Qt application object to exist,
 * since it also draws the meter pictures as pixmaps.
 */
#include "panel/displays/ui/DisplayViews.h"

#include <QPainter>
#include <QPolygon>
#include <QHash>
#include <QRegion>
#include <QTimer>

#include "panel/displays/DisplayClasses.h"
#include "panel/displays/FP_NumDisplay.h"
#include "panel/displays/IAgaloLED.h"
#include "panel/displays/Messwerk.h"
#include "services/ui/Props.h"

// The glow: a widget beside the lamp in its parent, as large as the lamp plus the glow's reach,
// that adds the halo to what lies under it. It takes no mouse input.
class TIAgaloLEDView::Halo : public QWidget {
public:
  Halo(TIAgaloLEDView* lamp, QWidget* parent) : QWidget(parent), lamp_(lamp) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }
  QImage Under;  // what the parent shows there, without the halo

protected:
  void paintEvent(QPaintEvent*) override {
    // Model() can be null while the halo still exists, so it is tested before the glow is
    // computed.
    auto* led = lamp_ ? static_cast<TIAgaloLED*>(lamp_->Model()) : nullptr;
    if (!led || Under.isNull()) return;
    TBitmap area(Under.width(), Under.height());
    QImage rgb = Under.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
      auto* line = reinterpret_cast<const uint32_t*>(rgb.constScanLine(y));
      for (int x = 0; x < rgb.width(); ++x) area.SetPixel(x, y, line[x]);
    }
    led->ApplyGlow(area);
    QImage glow = ToQImage(area);
    // Only the halo around the lamp is drawn; the lamp paints itself on top.
    QPainter p(this);
    p.drawImage(0, 0, glow);
  }

private:
  TIAgaloLEDView* lamp_;
};

TIAgaloLEDView::TIAgaloLEDView(TIAgaloLED& model, QWidget* parent) : TControlView(model, parent) {
  UpdateShape();
}

TIAgaloLEDView::~TIAgaloLEDView() { delete halo_; }

// Qt cuts both painting and mouse hits to the mask. Fewer than three points enclose no area, so
// the full rectangle is then used.
void TIAgaloLEDView::UpdateShape() {
  auto* led = static_cast<TIAgaloLED*>(Model());
  if (!led) return;
  QPolygon poly;
  for (TPoint p : led->OuterPoints()) poly << QPoint(p.X, p.Y);
  if (poly.size() >= 3) setMask(QRegion(poly, Qt::OddEvenFill));
  else clearMask();
}

void TIAgaloLEDView::UpdateGlow() {
  auto* led = static_cast<TIAgaloLED*>(Model());
  bool show =
      led && led->LedOn() && led->GaloON() && led->GaloSize() > 0 && parentWidget() && isVisible();
  if (!show) {
    if (halo_) halo_->hide();
    return;
  }
  int s = led->GaloSize();
  // A lamp of 20 x 20 at (100, 50) with a glow size of 5 gives a 30 x 30 area at (95, 45).
  QRect r = geometry().adjusted(-s, -s, s, s);
  if (!halo_) halo_ = new Halo(this, parentWidget());
  // Hidden before the grab; otherwise the old halo would be part of the new background and the
  // glow would add up with each update.
  halo_->hide();
  halo_->Under = parentWidget()->grab(r).toImage();
  halo_->setGeometry(r);
  halo_->show();
  // A new sibling starts on top of the stack, so the halo has to be moved below the lamp.
  halo_->stackUnder(this);
  halo_->update();
}

void TIAgaloLEDView::ControlChanged(TPanelControl& control, TControlChange change) {
  TControlView::ControlChanged(control, change);
  // Tested after the base class has handled the change, because the model may be gone by then.
  if (!Model()) {
    if (halo_) halo_->hide();
    return;
  }
  if (change == TControlChange::Bounds) UpdateShape();
  // A lamp switched in the step glows again at the pacer's turn, not at every switch.
  if (change == TControlChange::Invalidate && Paced()) glowAtTurn_ = true;
  else if (change == TControlChange::Invalidate || change == TControlChange::Bounds ||
           change == TControlChange::Visible)
    ScheduleGlow();
}

void TIAgaloLEDView::FlushRepaint(const QRegion& region) {
  TControlView::FlushRepaint(region);
  if (!glowAtTurn_) return;
  glowAtTurn_ = false;
  ScheduleGlow();
}

void TIAgaloLEDView::ScheduleGlow() {
  // The halo copies what its parent shows: never from inside a paint, so after the events.
  if (glowPending_) return;
  // Requests made before the queued call runs collapse into one update.
  glowPending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before the update, so that a change arriving during it can queue another one.
        glowPending_ = false;
        UpdateGlow();
      },
      Qt::QueuedConnection);
}

void TIAgaloLEDView::paintEvent(QPaintEvent* e) { TControlView::paintEvent(e); }

void TIAgaloLEDView::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  // The halo is a sibling, not a child, so it does not move along with the lamp.
  if (halo_ && halo_->isVisible()) ScheduleGlow();
}

// ---------------------------------------------------------------------------------------------

TMesswerkView::TMesswerkView(tmesswerk& model, QWidget* parent)
    : TPaced<TControlView>(model, parent) {
  connect(&inertia_, &QTimer::timeout, this, [this] {
    if (auto* m = static_cast<tmesswerk*>(Model())) m->InertiaStep();
  });
  inertia_.start(50);
}

namespace {
// One small picture per meter layout: the movement itself, drawn at 25 x 25 half way.
QList<QPixmap> MeterLayoutPictures() {
  QList<QPixmap> out;
  // The list position is the layout number, so the order must stay 0 to 7.
  for (int layout = 0; layout < 8; ++layout) {
    tmesswerk m;
    m.Layout = (uint8_t)layout;
    m.SetBounds(0, 0, 25, 25);
    m.ScaleDivisions = 4;
    m.Inertia = 0;
    // Pi lies midway between the limits 5 pi / 4 and 3 pi / 4.
    m.TargetAngle = 3.14159265358979;
    QImage img(25, 25, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
      // The inner block ends the painter before the image is turned into a pixmap.
      QPainter p(&img);
      TElementCanvas canvas(p);
      m.Paint(canvas);
    }
    out.push_back(QPixmap::fromImage(img));
  }
  return out;
}
}  // namespace

TNumDisplayView::TNumDisplayView(TNumDisplay& model, QWidget* parent)
    : TPaced<TFP_ElementView>(model, parent), display_(&model) {}

void TNumDisplayView::ControlChanged(TPanelControl& control, TControlChange change) {
  if (&control == Model()) {
    if (change == TControlChange::Invalidate && display_->AnnouncingText()) {
      TRepaintPacer::Queue(this);
      return;
    }
    if (change == TControlChange::InvalidateRect && collecting_) {
      // Right and Bottom are exclusive: Left 10 and Right 18 give a width of 8, columns 10 to 17.
      const TRect& r = display_->InvalidRect();
      *collecting_ += QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
      return;
    }
  }
  TPaced<TFP_ElementView>::ControlChanged(control, change);
}

void TNumDisplayView::FlushRepaint(const QRegion& region) {
  // `display_` is a plain pointer that is not reset here, so Model() decides whether it may still
  // be used.
  if (!Model()) return;
  QRegion r = region;
  // While MakeText runs, ControlChanged adds the marked cells to `r` instead of passing them on.
  // The pointer must be cleared again before `r` goes out of scope.
  collecting_ = &r;
  display_->MakeText();
  collecting_ = nullptr;
  TPaced<TFP_ElementView>::FlushRepaint(r);
}

void RegisterDisplayViews() {
  RegisterDisplayElementClasses();
  // The factory casts without a check, so a name may be listed here only if its class is
  // TNumDisplay or derives from it.
  for (const char* name : {"TNumDisplay", "TTDisplay", "TLEDDisplay"})
    SetElementView(name, [](TFP_Element& m, QWidget* parent) -> TControlView* {
      return new TNumDisplayView(static_cast<TNumDisplay&>(m), parent);
    });
  for (const char* name : {"THexDisplay", "TCounter", "TMeter"})
    SetElementView(name, [](TFP_Element& m, QWidget* parent) -> TControlView* {
      return new TPaced<TFP_ElementView>(m, parent);
    });
  for (const char* name : {"TLMDLEDLabel", "TZiffern"})
    RegisterControlView(name, [](TPanelControl& m, QWidget* parent) -> TControlView* {
      return new TPaced<TControlView>(m, parent);
    });
  RegisterControlView("tmesswerk", [](TPanelControl& m, QWidget* parent) -> TControlView* {
    return new TMesswerkView(static_cast<tmesswerk&>(m), parent);
  });
  TPropScrollbox::SetPictures("MeterBitmaps", MeterLayoutPictures());
  RegisterControlView("TIAgaloLED", [](TPanelControl& m, QWidget* parent) -> TControlView* {
    return new TIAgaloLEDView(static_cast<TIAgaloLED&>(m), parent);
  });
}
