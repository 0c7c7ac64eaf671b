/*
 * Shows panel models as Qt widgets. A view enters itself in a map keyed by the model's address and
 * observes the model; notices of change arrive in `ControlChanged` and lead to Qt's `update`,
 * directly or through the pacer, which collects areas per view and hands them out on a timer.
 * Painting runs back from `paintEvent` to the model's `Paint`, and input goes to the model's
 * handlers with keys and buttons translated. Such a handler may destroy the model or the view, so
 * `model_` and a QPointer are tested again after it. The map, the factories and the pacer belong
 * to the GUI thread.
 */
#include "panel/framework/ui/FP_ElementView.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <vector>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <map>
#include <stdexcept>

#include "core/Schaltung.h"  // SimRunning
#include "core/ui/QtCanvas.h"
#include "panel/framework/Bitmap.h"
#include "platform/Cp1252.h"

namespace {

// Holds one view per model: a second view of the same model replaces the entry, which is why the
// destructor compares before it removes.
QHash<const TPanelControl*, TControlView*>& Views() {
  static QHash<const TPanelControl*, TControlView*> views;
  return views;
}

// Keys are upper-cased class names, in `RegisterControlView` and in `CreateControlView` alike. The
// map is built at the first call, so a registration may run before `main`.
std::map<std::string, TControlViewFactory>& ViewFactories() {
  static std::map<std::string, TControlViewFactory> f;
  return f;
}

// Qt names the diagonals by the slash they resemble: NWSE is the backslash `SizeFDiagCursor`, NESW
// the slash `SizeBDiagCursor`. Cursors without a case here show the arrow.
Qt::CursorShape ToQtCursor(TCursor c) {
  switch (c) {
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crCross: return Qt::CrossCursor;
    default: return Qt::ArrowCursor;
  }
}

TMouseButton ToMouseButton(Qt::MouseButton b) {
  switch (b) {
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    default: return mbLeft;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TElementCanvas

void TElementCanvas::SetClipRect(const TRect& r) {
  // Right and Bottom are exclusive edges, so the plain difference is the size: device edges 10 and
  // 30 give 20 pixels.
  TRect d = TCanvas::LogicalToDevice(r);
  Painter().setClipRect(QRect(d.Left, d.Top, d.Right - d.Left, d.Bottom - d.Top));
}

// Switches clipping off instead of going back to an earlier rectangle, so clips do not nest.
// Inside a paint event Qt's own limit to the updated region stays in force.
void TElementCanvas::ResetClip() { Painter().setClipping(false); }

void TElementCanvas::StretchDraw(const TRect& dest, TPicture& picture) {
  // `Pixels` being set marks the load as done. A failed load stores a null QImage, so this test
  // skips it from then on and the `isNull` test below ends the call. A changed path is read only
  // after `Pixels` has been cleared.
  if (picture.Kind == TPicture::File && !picture.Pixels && !picture.NativePath.empty()) {
    QImage img(QString::fromStdString(picture.NativePath));
    // An unreadable file is tried only once.
    picture.Pixels = std::make_shared<QImage>(img);
  }
  // `Pixels` carries no type of its own; whoever fills it must store a QImage, as
  // `CaptureBackground` does.
  auto* img = static_cast<QImage*>(picture.Pixels.get());
  if (!img || img->isNull()) return;
  TRect d = TCanvas::LogicalToDevice(dest);
  Painter().drawImage(QRect(d.Left, d.Top, d.Right - d.Left, d.Bottom - d.Top), *img);
}

// Gives an image that owns its pixels and stays valid after the bitmap changes or goes; an empty
// bitmap gives a null image.
QImage ToQImage(const TBitmap& bitmap) {
  if (bitmap.Empty()) return QImage();
  // This image only borrows the bitmap's memory, at 4 bytes a pixel: a width of 100 means lines of
  // 400 bytes.
  QImage img(reinterpret_cast<const uchar*>(bitmap.Bits()), bitmap.Width(), bitmap.Height(),
             bitmap.Width() * 4, QImage::Format_RGB32);
  // The deep copy cuts the tie to the borrowed memory; returning `img` itself would leave a
  // pointer into the bitmap.
  if (!bitmap.Transparent) return img.copy();
  // The conversion allocates its own buffer too, and gives each pixel a full alpha byte that the
  // loop can clear.
  QImage out = img.convertToFormat(QImage::Format_ARGB32);
  // The pixels are compared with their alpha byte forced to FF, so the key has to come with FF
  // there as well. A match becomes 0, which is fully transparent.
  uint32_t key = PixelOf(bitmap.TransparentColor);
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<uint32_t*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      if ((line[x] | 0xFF000000u) == key) line[x] = 0;
  }
  return out;
}

// Only the position is mapped to the device; the bitmap keeps its own size in pixels.
// `StretchBitmap` is the one that scales.
void TElementCanvas::DrawBitmap(int x, int y, const TBitmap& bitmap) {
  if (bitmap.Empty()) return;
  TPoint d = LogicalToDevice(TPoint{x, y});
  Painter().drawImage(QPoint(d.X, d.Y), ToQImage(bitmap));
}

void TElementCanvas::StretchBitmap(const TRect& dest, const TBitmap& bitmap) {
  if (bitmap.Empty()) return;
  TRect d = TCanvas::LogicalToDevice(dest);
  // The hint stays set on the painter, so pictures drawn later on the same painter are smoothed as
  // well.
  Painter().setRenderHint(QPainter::SmoothPixmapTransform, true);
  Painter().drawImage(QRect(d.Left, d.Top, d.Right - d.Left, d.Bottom - d.Top), ToQImage(bitmap));
}

// The one-pixel image merely gives the painter a device to be active on. The text is measured by
// the same canvas class that draws it, so measured and painted widths agree.
bool MeasureOnElementCanvas(const TFont& font, const std::string& text, TSize& extent) {
  QImage img(1, 1, QImage::Format_RGB32);
  QPainter p(&img);
  TElementCanvas c(p);
  c.Font = font;
  extent = c.TextExtent(text);
  return true;
}

// ---------------------------------------------------------------------------------------------
// TRepaintPacer

int TRepaintPacer::IntervalMs = 0;

namespace {
// `queued` collects views for the next turn while `turn` is being worked off. A view's
// `paceQueued_` flag keeps it from waiting twice.
struct PacerState {
  std::vector<TControlView*> queued;
  std::vector<TControlView*> turn;  // the views of the turn being painted
  bool handing = false;             // inside `Flush`
  unsigned turns = 0;               // numbers the turns (`TControlView::paceTurn_`)
  QTimer timer;
  PacerState() {
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [] { TRepaintPacer::Flush(); });
  }
};
PacerState& Pacer() {
  static PacerState* s = new PacerState;  // lives to the end: timers must not die after the app
  return *s;
}
// Rounds up so that the timer does not outrun the display: 60 Hz gives 16.67 and so 17 ms, 144 Hz
// gives 7 ms. The negated range test also catches a rate that is not a number. The value is read
// when the timer starts, so a new `IntervalMs` counts from the next start.
int FrameMs() {
  if (TRepaintPacer::IntervalMs > 0) return TRepaintPacer::IntervalMs;
  QScreen* screen = QGuiApplication::primaryScreen();
  double hz = screen ? screen->refreshRate() : 60;
  if (!(hz >= 10 && hz <= 1000)) hz = 60;
  return std::max(1, (int)std::ceil(1000 / hz));
}
}  // namespace

void TRepaintPacer::Mark(TControlView* view, const QRect& r) {
  // Called from the step for every change: a view already queued for its whole face costs a test.
  if (view->paceQueued_ && view->paceWhole_) return;
  Queue(view);
  // A rectangle without area stands for the whole face, and the whole face outweighs what
  // `pending_` holds when `Flush` builds the region.
  if (r.isEmpty()) view->paceWhole_ = true;
  else view->pending_ += r;
}

void TRepaintPacer::Queue(TControlView* view) {
  if (view->paceQueued_) return;
  PacerState& p = Pacer();
  view->paceQueued_ = true;
  // A view changed by another one's turn (a display's text sets its label's caption) is painted
  // in the same turn; a view changed by its own turn waits for the next.
  if (p.handing && view->paceTurn_ != p.turns) {
    // `Flush` walks this vector by index and reads its size anew at each step, so appending during
    // the walk is allowed and the view is reached later in the same loop.
    p.turn.push_back(view);
    return;
  }
  p.queued.push_back(view);
  // A running timer is left alone; restarting it at each change would push the turn further and
  // further away under steady changes.
  if (!p.timer.isActive()) p.timer.start(FrameMs());
}

// Called from the view's destructor, so that neither list keeps a pointer to a widget that is
// gone. Without the flag the view waits nowhere: an entry already handed out is not read again.
void TRepaintPacer::Forget(TControlView* view) {
  if (!view->paceQueued_) return;
  std::vector<TControlView*>& q = Pacer().queued;
  q.erase(std::remove(q.begin(), q.end(), view), q.end());
  // In the turn being handed out the entry stays and is passed over.
  std::vector<TControlView*>& t = Pacer().turn;
  // The entry is nulled rather than erased, because erasing would shift the later views under the
  // index of `Flush` and one would be missed.
  if (Pacer().handing) std::replace(t.begin(), t.end(), view, (TControlView*)nullptr);
  view->paceQueued_ = false;
}

void TRepaintPacer::Flush() {
  PacerState& p = Pacer();
  // The two lists trade places, so marking in the step finds room and allocates nothing.
  std::vector<TControlView*>& turn = p.turn;
  // A `FlushRepaint` that runs an event loop can let the timer fire inside the turn; this call
  // then returns before it touches the list being walked.
  if (p.handing) return;
  turn.clear();
  turn.swap(p.queued);
  p.handing = true;
  // The first turn is number 1 while a new view's `paceTurn_` is 0, so a view that has had no turn
  // yet can still join the current one.
  ++p.turns;
  for (size_t i = 0; i < turn.size(); ++i) {
    TControlView* v = turn[i];
    if (!v || !v->paceQueued_) continue;  // forgotten during the turn
    QRegion region = v->paceWhole_ ? QRegion(v->rect()) : v->pending_;
    // The view's state is cleared and its turn noted before the call below, because `FlushRepaint`
    // may mark the view again or destroy it. Nothing touches `v` after that call.
    v->paceQueued_ = false;
    v->paceWhole_ = false;
    v->pending_ = QRegion();
    v->paceTurn_ = p.turns;
    v->FlushRepaint(region);
  }
  p.handing = false;
  turn.clear();
  // Views marked during their own turn are in `queued` now; for them the timer runs on, otherwise
  // it rests until `Queue` starts it.
  if (p.queued.empty()) p.timer.stop();
}

// Tells about the next turn only; areas still being handed out in the current one do not count.
bool TRepaintPacer::Pending() { return !Pacer().queued.empty(); }

// ---------------------------------------------------------------------------------------------
// TControlView

TControlView::TControlView(TPanelControl& model, QWidget* parent)
    : QWidget(parent), model_(&model) {
  // The entry must exist before `SyncChildren`: the child views made there look up this view
  // through `ViewOf` and would stay hidden without it.
  Views().insert(&model, this);
  model.AddObserver(this);
  // Qt gives no focus by click or Tab; it comes from the model's `SetFocus` notice or from the
  // window's own tab handling.
  setFocusPolicy(Qt::NoFocus);
  ApplyModelState();
  SyncChildren();
}

TControlView::~TControlView() {
  TRepaintPacer::Forget(this);
  // After a `Destroying` notice `model_` is null and the entry is gone already. Otherwise the
  // entry is removed only if it is still this view's, not that of a later view.
  if (model_) {
    model_->RemoveObserver(this);
    if (Views().value(model_) == this) Views().remove(model_);
  }
}

TControlView* TControlView::ViewOf(const TPanelControl* model) {
  return model ? Views().value(model, nullptr) : nullptr;
}

void TControlView::ApplyModelState() {
  if (!model_) return;
  setGeometry(model_->Left(), model_->Top(), model_->Width(), model_->Height());
  // Input of a disabled control goes to the control under it, as the designer needs: elements
  // are disabled while the panel is edited so that the design gets the mouse.
  setAttribute(Qt::WA_TransparentForMouseEvents, !model_->Enabled());
  setToolTip(model_->EffectiveShowHint() ? ToQString(model_->Hint()) : QString());
  setCursor(ToQtCursor(model_->Cursor()));
  TPanelControl* mp = model_->Parent();
  // A control without a parent counts as on screen; one whose parent has no view stays hidden even
  // if the model calls it visible.
  bool onScreen = !mp || ViewOf(mp) != nullptr;
  setVisible(model_->Visible() && onScreen);
}

// Creates missing child views and takes over those sitting in another widget. It removes none: a
// child that leaves is moved or hidden by its own `Parent` notice.
void TControlView::SyncChildren() {
  if (!model_) return;
  for (TPanelControl* child : model_->Children()) {
    TControlView* v = ViewOf(child);
    if (!v) {
      v = CreateControlView(*child, this);
    } else if (v->parentWidget() != this) {
      // Qt hides a widget when its parent changes, so the state has to be applied again to bring
      // it back.
      v->setParent(this);
      v->ApplyModelState();
    }
  }
  // Window order: the last child on top.
  for (TPanelControl* child : model_->Children())
    if (TControlView* v = ViewOf(child)) v->raise();
}

// Needs a live `model_`, which the test at the top of `ControlChanged` provides.
void TControlView::FollowParent() {
  TPanelControl* mp = model_->Parent();
  if (TControlView* pv = ViewOf(mp)) {
    pv->SyncChildren();
    // The widget may already sit in the parent's view (a control coming back from the parking
    // panel to the control it left): its state is taken from the model again all the same.
    ApplyModelState();
    return;
  }
  // A parent that is not on the screen (the parking panel without a view) hides the control; a
  // control without a parent keeps the widget it was given.
  if (mp) hide();
}

void TControlView::ControlChanged(TPanelControl& control, TControlChange change) {
  if (&control != model_) return;
  switch (change) {
    case TControlChange::Invalidate:
      if (Paced()) TRepaintPacer::Mark(this, QRect());
      else update();
      break;
    case TControlChange::InvalidateRect: {
      // Used at once, within the notice; the area is copied into a QRect, so nothing refers to the
      // model's rectangle afterwards.
      const TRect& r = model_->InvalidRect();
      QRect q(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
      if (Paced()) TRepaintPacer::Mark(this, q);
      else update(q);
      break;
    }
    case TControlChange::Bounds:
      setGeometry(model_->Left(), model_->Top(), model_->Width(), model_->Height());
      break;
    case TControlChange::Parent: FollowParent(); break;
    case TControlChange::ChildrenChanged: SyncChildren(); break;
    case TControlChange::Visible:
    case TControlChange::Enabled:
    case TControlChange::Hint:
    case TControlChange::Cursor: ApplyModelState(); break;
    case TControlChange::SetFocus:
      // A request for focus on a disabled control is dropped, not kept until it is enabled.
      if (model_->Enabled()) setFocus(Qt::OtherFocusReason);
      break;
    case TControlChange::CaptureBackground: CaptureBackground(); break;
    case TControlChange::Destroying:
      // The entry goes at once, since a new model could get the same address. The widget itself
      // goes by `deleteLater`, because this notice can come from inside one of its own event
      // handlers. The null `model_` turns events that still arrive into no-ops.
      Views().remove(model_);
      model_ = nullptr;
      hide();
      deleteLater();
      break;
  }
}

bool TControlView::Paced() const { return AlwaysPaced || RunState().SimRunning; }

// `update` only schedules; the painting follows in `paintEvent`, where Qt may have joined the
// region with others.
void TControlView::FlushRepaint(const QRegion& region) { update(region); }

void TControlView::paintEvent(QPaintEvent*) {
  if (!model_) return;
  QPainter p(this);
  PaintModel(p);
}

void TControlView::PaintModel(QPainter& painter) {
  TElementCanvas canvas(painter);
  model_->Paint(canvas);
}

void TControlView::CaptureBackground() {
  auto* element = dynamic_cast<TFP_Element*>(model_);
  if (!element) return;
  QWidget* top = window();
  // What the screen shows under the control: the window drawn without this control.
  bool wasVisible = isVisible();
  // Hidden so that the grab does not contain the control's own face. Its geometry stays valid
  // while hidden, so the mapping below still works.
  if (wasVisible) hide();
  QPoint origin = mapTo(top, QPoint(0, 0));
  QImage img;
  // A view that is itself the window has nothing under it: the image stays null and the model gets
  // size 0 and no pixels.
  if (top != this) img = top->grab(QRect(origin, QSize(width(), height()))).toImage();
  if (wasVisible) show();
  // The grab paints other controls, which runs code of their models, so the model is tested once
  // more.
  if (!model_) return;
  element->BackgroundBitmap.Kind = TPicture::Captured;
  element->BackgroundBitmap.Width = img.isNull() ? 0 : img.width();
  element->BackgroundBitmap.Height = img.isNull() ? 0 : img.height();
  element->BackgroundBitmap.Pixels = img.isNull() ? nullptr : std::make_shared<QImage>(img);
  update();
}

void TControlView::mousePressEvent(QMouseEvent* e) {
  if (!model_) return;
  QPointer<TControlView> self(this);
  QPoint pos = e->position().toPoint();
  // Set before the model is called, because the view may not exist afterwards.
  pressInside_ = e->button() == Qt::LeftButton;
  model_->MouseDown(ToMouseButton(e->button()), ShiftStateFromQt(e->modifiers(), e->buttons()),
                    pos.x(), pos.y());
  if (self) e->accept();
}

void TControlView::mouseMoveEvent(QMouseEvent* e) {
  if (!model_) return;
  QPoint pos = e->position().toPoint();
  model_->MouseMove(ShiftStateFromQt(e->modifiers(), e->buttons()), pos.x(), pos.y());
}

void TControlView::mouseReleaseEvent(QMouseEvent* e) {
  if (!model_) return;
  QPointer<TControlView> self(this);
  QPoint pos = e->position().toPoint();
  // A click needs the left button pressed and released inside this view: on a view 100 wide, a
  // press at x 5 released at x 200 gives `MouseUp` but no `Click`.
  bool click = e->button() == Qt::LeftButton && pressInside_ && rect().contains(pos);
  if (e->button() == Qt::LeftButton) pressInside_ = false;
  model_->MouseUp(ToMouseButton(e->button()), ShiftStateFromQt(e->modifiers(), e->buttons()),
                  pos.x(), pos.y());
  // `Click` comes after `MouseUp`, and only if that handler left both the view and the model
  // alive.
  if (click && self && model_) model_->Click();
}

void TControlView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (!model_) return;
  QPointer<TControlView> self(this);
  QPoint pos = e->position().toPoint();
  // Qt sends this event in place of the second press, so the press is noted here too. The model
  // thus gets `DblClick`, then `MouseDown` with `ssDouble`, and at the release `MouseUp` and a
  // second `Click`.
  pressInside_ = e->button() == Qt::LeftButton;
  if (e->button() == Qt::LeftButton) model_->DblClick();
  if (self && model_)
    model_->MouseDown(ToMouseButton(e->button()),
                      ShiftStateFromQt(e->modifiers(), e->buttons()) | ssDouble, pos.x(), pos.y());
}

// One Qt event serves two model calls: `KeyDown` with the virtual key, then `KeyPress` for the
// characters it typed. A key without a virtual code can still deliver its characters.
void TControlView::keyPressEvent(QKeyEvent* e) {
  if (!model_) return;
  QPointer<TControlView> self(this);
  uint16_t key = VirtualKeyFromQt(e->key());
  TShiftState shift = ShiftStateFromQt(e->modifiers(), Qt::NoButton);
  if (key) model_->KeyDown(key, shift);
  if (!self || !model_) return;
  std::string text = cp1252::FromUtf8(e->text().toUtf8().toStdString());
  for (char c : text) {
    if (!self || !model_) return;
    char k = c;
    // Of the control characters only Enter, Backspace and Escape pass. The unsigned cast matters
    // for codes from 128 up: 0xE4 would be negative as a signed char and would be dropped.
    if ((unsigned char)k >= 32 || k == '\r' || k == '\b' || k == 27) model_->KeyPress(k);
  }
}

void TControlView::keyReleaseEvent(QKeyEvent* e) {
  // Qt sends a release before each repeated press; without this test a held key would look
  // released over and over.
  if (!model_ || e->isAutoRepeat()) return;
  uint16_t key = VirtualKeyFromQt(e->key());
  if (key) model_->KeyUp(key, ShiftStateFromQt(e->modifiers(), Qt::NoButton));
}

void TControlView::wheelEvent(QWheelEvent* e) {
  if (!model_) return;
  QPoint pos = e->position().toPoint();
  // A usual wheel notch is 120, positive away from the user. Purely horizontal turns have 0 here
  // and are not passed on.
  int delta = e->angleDelta().y();
  if (delta != 0)
    model_->MouseWheel(ShiftStateFromQt(e->modifiers(), e->buttons()), delta, pos.x(), pos.y());
  // Accepted even when nothing was passed on, so the scroll area around the view does not scroll
  // with it.
  e->accept();
}

void TControlView::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  if (model_) model_->FocusChanged(true);
}

void TControlView::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  if (model_) model_->FocusChanged(false);
}

// ---------------------------------------------------------------------------------------------
// TFP_ElementView

TFP_ElementView::TFP_ElementView(TFP_Element& model, QWidget* parent)
    : TControlView(model, parent) {}

// The cast holds because the constructor takes nothing but a `TFP_Element`; a null model stays
// null.
TFP_Element* TFP_ElementView::Element() const { return static_cast<TFP_Element*>(Model()); }

// ---------------------------------------------------------------------------------------------
// Factory

void SetElementView(std::string_view className, TElementViewFactory factory) {
  const TElementClass* row = ElementClasses().FindRow(className);
  if (!row)
    throw std::logic_error("view for an element class that is not registered: " +
                           std::string(className));
  // Counts for views created from now on; existing ones stay as they are.
  row->View = factory;
}

void RegisterControlView(const std::string& className, TControlViewFactory factory) {
  ViewFactories()[cp1252::Upper(className)] = std::move(factory);
}

TControlView* CreateControlView(TPanelControl& model, QWidget* parent) {
  auto* element = dynamic_cast<TFP_Element*>(&model);
  if (element) {
    const TElementClass* row = ElementClasses().FindRow(model.ClassName());
    // A factory that returns null declines, and the search goes on with the views registered by
    // class name.
    if (row && row->View)
      if (TControlView* v = row->View(*element, parent)) return v;
  }
  auto it = ViewFactories().find(cp1252::Upper(std::string(model.ClassName())));
  if (it != ViewFactories().end() && it->second) {
    if (TControlView* v = it->second(model, parent)) return v;
  }
  if (element) return new TFP_ElementView(*element, parent);
  return new TControlView(model, parent);
}

// ---------------------------------------------------------------------------------------------
// Keys, colours, text

uint16_t VirtualKeyFromQt(int k) {
  // Qt's codes for letters and digits equal the Windows ones, so they pass unchanged. Function
  // keys are counted from 112: F5 gives 116.
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return (uint16_t)k;
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return (uint16_t)k;
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return (uint16_t)(112 + (k - Qt::Key_F1));
  switch (k) {
    case Qt::Key_Space: return 32;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as a key of its own; the model tells the two apart by the shift state.
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Print: return 44;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    // The key code alone does not say whether the key is on the number pad, so star, plus, minus
    // and slash get the pad's codes wherever they are typed.
    case Qt::Key_Asterisk: return 106;
    case Qt::Key_Plus: return 107;
    case Qt::Key_Minus: return 109;
    case Qt::Key_Period: return 190;
    case Qt::Key_Comma: return 188;
    case Qt::Key_Slash: return 111;
    default: return 0;
  }
}

TShiftState ShiftStateFromQt(Qt::KeyboardModifiers m, Qt::MouseButtons b) {
  TShiftState s = 0;
  if (m & Qt::ShiftModifier) s |= ssShift;
  if (m & Qt::AltModifier) s |= ssAlt;
  if (m & Qt::ControlModifier) s |= ssCtrl;
  // At a release Qt's button set no longer holds the button that went up, so its bit is missing
  // here.
  if (b & Qt::LeftButton) s |= ssLeft;
  if (b & Qt::RightButton) s |= ssRight;
  if (b & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

QColor ToQColor(TColor c) { return QtCanvas::ToQColor(c); }

// The alpha value is dropped; a TColor made here has the three colour parts only.
TColor FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

// Goes through a C string, so the text ends at its first zero byte.
QString ToQString(const std::string& s) { return QString::fromUtf8(cp1252::ToUtf8(s).c_str()); }

std::string FromQString(const QString& s) { return cp1252::FromUtf8(s.toUtf8().toStdString()); }
