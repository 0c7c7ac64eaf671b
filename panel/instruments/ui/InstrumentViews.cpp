/*
 * Keeps real combo boxes and a cursor line in step with an instrument form's model, and shows the
 * plotter's pop-up menu. Model changes arrive in ControlChanged; a full invalidation sets
 * faceChanged_ and reaches FlushRepaint either through the pacer or at once, where the widgets are
 * synced before the dirty area is repainted. In the other direction, a choice in a combo box is
 * stored in the model's list, reported to the bound callback and followed by an invalidation. The
 * derived views bind their lists in the constructor and supply the dirty strip or the cursor
 * position.
 */
#include "panel/instruments/ui/InstrumentViews.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QSignalBlocker>

#include "panel/instruments/FP_XY_Schreiber.h"
#include "panel/instruments/Logikanalyser.h"
#include "panel/instruments/Oszillograph.h"

TInstrumentFormView::TInstrumentFormView(TInstrumentForm& model, QWidget* parent)
    : TControlView(model, parent) {}

TInstrumentFormView::~TInstrumentFormView() = default;

void TInstrumentFormView::Bind(TFormList& list, std::function<void()> changed) {
  auto* box = new QComboBox(this);
  box->setFocusPolicy(Qt::NoFocus);
  QFont f = box->font();
  f.setPixelSize(11);
  box->setFont(f);
  bound_.push_back(Bound{&list, std::move(changed), box});
  // The handler keeps the index, not a reference, because a later Bind can reallocate bound_.
  size_t index = bound_.size() - 1;
  // activated fires for a user's choice only, so setCurrentIndex in SyncWidgets does not come back
  // here. ItemIndex is stored before the callback, which can then read the new choice.
  connect(box, QOverload<int>::of(&QComboBox::activated), this, [this, index](int i) {
    Bound& b = bound_[index];
    b.List->ItemIndex = i;
    if (b.Changed) b.Changed();
    if (Model()) Model()->Invalidate();
  });
}

void TInstrumentFormView::AddCursorLine() {
  cursor_ = new QWidget(this);
  cursor_->setAttribute(Qt::WA_TransparentForMouseEvents);
  cursor_->setAutoFillBackground(true);
  QPalette p = cursor_->palette();
  p.setColor(QPalette::Window, Qt::white);
  cursor_->setPalette(p);
  cursor_->hide();
}

QComboBox* TInstrumentFormView::ComboOf(const TFormList& list) const {
  for (const Bound& b : bound_)
    if (b.List == &list) return b.Box;
  return nullptr;
}

void TInstrumentFormView::SyncWidgets() {
  if (!Model() || syncing_) return;
  syncing_ = true;
  for (Bound& b : bound_) {
    QComboBox* box = b.Box;
    const TFormList& l = *b.List;
    QSignalBlocker block(box);
    bool same = box->count() == (int)l.Items.size();
    // Refilling is skipped while count and texts agree; the comparison stops at the first
    // difference.
    for (int i = 0; same && i < box->count(); ++i)
      same = box->itemText(i) == ToQString(l.Items[(size_t)i]);
    if (!same) {
      box->clear();
      for (const std::string& item : l.Items) box->addItem(ToQString(item));
    }
    // Set after the refill, since clear() drops the current index; -1 shows no choice.
    box->setCurrentIndex(l.ItemIndex);
    box->setGeometry(l.Bounds.Left, l.Bounds.Top, l.Bounds.Width(), l.Bounds.Height());
    box->setEnabled(l.Enabled);
    box->setToolTip(ToQString(l.Hint));
    box->setVisible(l.Visible);
    box->raise();
  }
  int x = 0;
  if (cursor_) {
    if (CursorShown(x)) {
      cursor_->setGeometry(x, 0, 1, height());
      cursor_->show();
      cursor_->raise();
    } else {
      cursor_->hide();
    }
  }
  syncing_ = false;
}

void TInstrumentFormView::ControlChanged(TPanelControl& control, TControlChange change) {
  if (&control == Model() && change == TControlChange::Invalidate) {
    // The live trace marks its strip in every step; the strip grows until the pacer's turn.
    faceChanged_ = true;
    if (Paced()) TRepaintPacer::Queue(this);
    else FlushRepaint(QRegion());
    return;
  }
  TControlView::ControlChanged(control, change);
  // While the model is being destroyed its lists are no longer read.
  if (&control == Model() && change != TControlChange::Destroying) {
    if (change == TControlChange::InvalidateRect && Paced())
      return;  // the lists follow at the pacer's turn
    SyncWidgets();
  }
}

void TInstrumentFormView::FlushRepaint(const QRegion& region) {
  SyncWidgets();
  if (!region.isEmpty()) update(region);
  if (!faceChanged_) return;
  faceChanged_ = false;
  // Taking the area also resets it in the scope, so this happens once per request and after the
  // faceChanged_ test.
  TRect r = TakeDirtyArea();
  if (r.Width() > 0 && r.Height() > 0) update(r.Left, r.Top, r.Width(), r.Height());
  else update();
}

// ---- oscilloscope ----

TOscillographView::TOscillographView(TOscillograph& model, QWidget* parent)
    : TInstrumentFormView(model, parent), scope_(&model) {
  Bind(model.TriggerCombo, [&model] { model.TriggerComboChange(); });
  Bind(model.CB_TimeBase, [&model] { model.CB_TimeBaseChange(); });
  Bind(model.RangeACombo, [&model] { model.RangeAComboChange(); });
  Bind(model.RangeBCombo, [&model] { model.RangeBComboChange(); });
  SyncWidgets();
}

TRect TOscillographView::TakeDirtyArea() {
  TRect r = scope_->DirtyStrip;
  scope_->ClearDirtyStrip();
  return r;
}

// ---- logic analyser ----

TMyAnalyserView::TMyAnalyserView(TMyAnalyser& model, QWidget* parent)
    : TInstrumentFormView(model, parent), analyser_(&model) {
  Bind(model.TriggerCombo, [&model] { model.TriggerComboChange(); });
  // With an empty callback a choice is still stored in ItemIndex and the model invalidated.
  Bind(model.CB_Systemtakt, [] {});
  Bind(model.CB_TimeBase, [] {});
  AddCursorLine();
  // Called here and not in the base constructor, where the call to CursorShown would not yet reach
  // this class's override.
  SyncWidgets();
}

bool TMyAnalyserView::CursorShown(int& x) const {
  x = analyser_->CursorX;
  return analyser_->CursorShown;
}

// ---- XY plotter ----

TFPXYView::TFPXYView(TFPXY& model, QWidget* parent) : TFP_ElementView(model, parent), xy_(&model) {}

void TFPXYView::contextMenuEvent(QContextMenuEvent* e) {
  if (!Element()) return;
  QMenu menu(this);
  for (const TFPXY::TMenuItem& item : xy_->PopupMenuItems()) {
    if (item.Caption == "-") {
      menu.addSeparator();
      continue;
    }
    QAction* a = menu.addAction(ToQString(item.Caption));
    a->setData(item.Tag);
  }
  QAction* chosen = menu.exec(e->globalPos());
  // exec runs its own event loop, during which the element can go away, hence the second test. The
  // action belongs to the menu and is valid until the menu leaves scope.
  if (chosen && Element()) xy_->MenuClick(chosen->data().toInt());
}

void RegisterInstrumentViews() {
  // The casts rely on the name: a model registered under it must be of exactly that class or
  // derived from it.
  RegisterControlView("TOscillograph", [](TPanelControl& m, QWidget* parent) -> TControlView* {
    return new TOscillographView(static_cast<TOscillograph&>(m), parent);
  });
  RegisterControlView("TMyAnalyser", [](TPanelControl& m, QWidget* parent) -> TControlView* {
    return new TMyAnalyserView(static_cast<TMyAnalyser&>(m), parent);
  });
  RegisterControlView("TFPXY", [](TPanelControl& m, QWidget* parent) -> TControlView* {
    return new TFPXYView(static_cast<TFPXY&>(m), parent);
  });
}
