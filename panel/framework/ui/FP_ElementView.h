#pragma once
// Widgets of panel controls and front-panel elements.
//
// A `TControlView` shows one `TPanelControl` model: its geometry, visibility, enabled state, hint,
// cursor, parent and window order follow the model; painting goes through the model's `Paint` on a
// canvas over QPainter; mouse and key events go to the model's input handlers. When the model's
// children change, the view creates views for new children (through the view factory below) and
// restacks them in the model's window order, so a design's view follows its elements and sizers
// without further code. A view dies with its model (or with its parent widget).
//
// `TFP_ElementView` is the base view of every element: it adds the focus hand-over, click and
// double click, and the background copy of transparent elements. Element classes whose view only
// paints need no view class of their own.
#include <QRegion>
#include <QWidget>
#include <functional>
#include <string>
#include <string_view>

#include "core/ui/QtCanvas.h"
#include "panel/framework/ElementClasses.h"
#include "panel/framework/FP_Element.h"

// The extent of a text as the element canvas draws it (what a desktop with views measures).
bool MeasureOnElementCanvas(const TFont& font, const std::string& text, TSize& extent);

// The canvas element views paint on: QtCanvas with clipping and pictures.
class TElementCanvas : public QtCanvas, public TCanvasExtras {
public:
  explicit TElementCanvas(QPainter& painter) : QtCanvas(painter) {}
  void SetClipRect(const TRect& r) override;
  void ResetClip() override;
  // File pictures are decoded on first use and kept in the picture; a file that cannot be
  // decoded draws nothing.
  void StretchDraw(const TRect& dest, TPicture& picture) override;
  void DrawBitmap(int x, int y, const TBitmap& bitmap) override;
  void StretchBitmap(const TRect& dest, const TBitmap& bitmap) override;
};

// The bitmap as an image; the pixels of its transparent colour are clear when it is transparent.
QImage ToQImage(const TBitmap& bitmap);

class TControlView;

// Views repaint at the display's pace instead of at every turn of the event loop: a change marks
// areas of a view (the whole face or parts of it), the pacer collects them per view and hands
// them to the views once per frame, so a fast simulation repaints a view at most that often and
// only where it changed. Views of the display elements always go through it, every other view
// while the simulation runs (in edit mode a change is painted at the next turn, as Qt does it).
class TRepaintPacer {
public:
  // Milliseconds between two turns; 0 (the default) takes one frame of the primary screen.
  static int IntervalMs;
  // `r` empty: the whole view.
  static void Mark(TControlView* view, const QRect& r);
  // The view gets its turn with no area of its own (it knows what changed).
  static void Queue(TControlView* view);
  static void Forget(TControlView* view);
  // Hands every collected area to its view now (tests, and the pacer's own timer).
  static void Flush();
  static bool Pending();
};

class TControlView : public QWidget, public TControlObserver {
  Q_OBJECT
public:
  // Creates the views of the model's children too.
  TControlView(TPanelControl& model, QWidget* parent);
  ~TControlView() override;

  // Null once the model is gone.
  TPanelControl* Model() const { return model_; }
  // The live view of a model, or null.
  static TControlView* ViewOf(const TPanelControl* model);

  void ControlChanged(TPanelControl& control, TControlChange change) override;
  // Views for children that have none, then every child view stacked in model order.
  void SyncChildren();

protected:
  void paintEvent(QPaintEvent* e) override;
  // Paints the model; views that draw more (widgets of their own) override it.
  virtual void PaintModel(QPainter& painter);
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  // Copies the pixels under the control into the model's background picture (transparent
  // elements); the base grabs the parent with this view hidden.
  virtual void CaptureBackground();

  // Geometry, visibility, enabled state, hint and cursor from the model.
  void ApplyModelState();

  // A change of the face goes through the pacer now (always for views that set AlwaysPaced,
  // else while the simulation runs).
  bool Paced() const;
  bool AlwaysPaced = false;
  // The pacer's turn: what was collected since the last one (base: Qt's update of it).
  virtual void FlushRepaint(const QRegion& region);

private:
  friend class TRepaintPacer;
  void FollowParent();
  TPanelControl* model_;
  bool pressInside_ = false;
  // Collected by the pacer: queued once per turn; the whole face or `pending_`.
  bool paceQueued_ = false;
  bool paceWhole_ = false;
  unsigned paceTurn_ = 0;  // the pacer's last turn that handed this view its areas
  QRegion pending_;
};

class TFP_ElementView : public TControlView {
  Q_OBJECT
public:
  TFP_ElementView(TFP_Element& model, QWidget* parent);
  // Null once the model is gone.
  TFP_Element* Element() const;
};

// ---- the view factory ----

// Element views live in the element's description row (`TElementClass::View`). A widget library
// fills the rows of its classes once, from its registration function, after the classes are
// registered:
//   SetElementView("TPLED", &MakeElementView<TPLEDView, TPLED>);
// The class name is looked up without regard to letter case; a second call replaces the view;
// nil goes back to the base view. A name that is not a registered element class is a programming
// error (std::logic_error).
void SetElementView(std::string_view className, TElementViewFactory factory);
template <class View, class Model>
TControlView* MakeElementView(TFP_Element& model, QWidget* parent) {
  return new View(static_cast<Model&>(model), parent);
}

// Controls that are not element classes (the design, the selection frame, parts an element
// builds of its own) have no row: their views are registered by class name.
using TControlViewFactory = std::function<TControlView*(TPanelControl& model, QWidget* parent)>;
// Letter case does not matter; a second registration of a name replaces the first.
void RegisterControlView(const std::string& className, TControlViewFactory factory);
// An element's view from its row; else the view registered for the control's class; else a
// `TFP_ElementView` for an element and a `TControlView` for any other control.
TControlView* CreateControlView(TPanelControl& model, QWidget* parent);

// ---- key and mouse state as the models take them ----

// Windows virtual key code of a Qt key (letters and digits by their character, F1.. as 112..,
// arrows 37..40, ...); 0 for keys without one.
uint16_t VirtualKeyFromQt(int qtKey);
TShiftState ShiftStateFromQt(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);

// ---- colours and text at the edge ----
QColor ToQColor(TColor c);
TColor FromQColor(const QColor& c);
// Windows-1252 model text to QString and back.
QString ToQString(const std::string& cp1252);
std::string FromQString(const QString& s);
