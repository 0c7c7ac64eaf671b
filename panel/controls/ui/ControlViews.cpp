/*
 * Connects element models with the Qt widgets that show them. The views pass pointer, menu and
 * timer events on to their model and ask Element() first, because a view can outlast its model.
 * The bar views copy the model's attack and decay intervals to their timers after changes. The
 * functions at the end register these views by class name and hand the desktop the dialogs, the
 * snapshot writer and the media back end that models ask for by type.
 */
#include "panel/controls/ui/ControlViews.h"
#include "panel/controls/ui/MediaViews.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>

#include "panel/controls/ControlClasses.h"
#include "panel/controls/DLG_Projektor.h"
#include "panel/controls/DLG_WochenSchaltuhr.h"
#include "panel/controls/FP_Auswahlliste.h"
#include "panel/framework/WebPublish.h"
#include "panel/framework/ui/JpegImage.h"
#include "panel/controls/FP_LEDbar.h"
#include "panel/controls/FP_Leuchtbalken.h"
#include "panel/controls/FP_PanelLED.h"
#include "panel/controls/FP_Stiftplotter.h"
#include "panel/controls/FP_Stoppuhr.h"
#include "panel/controls/ui/SchalterDlg.h"
#include "panel/controls/ui/StiftplotterView.h"
#include "panel/controls/ui/WochenUhrDlg.h"
#include "panel/displays/ui/DisplayViews.h"
#include "platform/Cp1252.h"
#include "platform/Paths.h"
#include "services/Desktop.h"

namespace {
// A timer of interval 0 does not tick.
void SyncTimer(QTimer& t, int ms) {
  if (ms <= 0) {
    t.stop();
  } else if (!t.isActive() || t.interval() != ms) {
    // Started only when idle or when the interval differs, because start() begins the countdown
    // anew. Change notices arriving faster than the interval would otherwise keep the timer from
    // ever firing.
    t.start(ms);
  }
}
}  // namespace

TStopUhrView::TStopUhrView(TStopUhr& model, QWidget* parent)
    : TFP_ElementView(model, parent), watch_(&model) {}

void TStopUhrView::contextMenuEvent(QContextMenuEvent* e) {
  // watch_ is a plain pointer to the same model, so it may be used only while Element() is not
  // null.
  if (!Element()) return;
  QMenu menu(this);
  for (const TStopUhr::TMenuItem& item : watch_->PopupMenuItems()) {
    if (item.Caption == "-") {
      menu.addSeparator();
      continue;
    }
    // The tag travels with the action, so the choice is found without relying on caption or
    // position; separators carry none.
    menu.addAction(QString::fromStdString(cp1252::ToUtf8(item.Caption)))->setData(item.Tag);
  }
  QAction* chosen = menu.exec(e->globalPos());
  // The element may be gone after the menu's own event loop.
  if (chosen && Element()) watch_->MenuClick(chosen->data().toInt());
}

TPLEDView::TPLEDView(TPLED& model, QWidget* parent) : TFP_ElementView(model, parent) {
  // Qt reports moves without a pressed button only when tracking is on, and hovering needs them.
  setMouseTracking(true);
}

void TPLEDView::leaveEvent(QEvent* e) {
  QWidget::leaveEvent(e);
  // The pointer left: a move outside the LED.
  if (TFP_Element* m = Element()) m->MouseMove(0, -1, -1);
}

TLeuchtbalkenView::TLeuchtbalkenView(TLeuchtbalken& model, QWidget* parent)
    : TFP_ElementView(model, parent) {
  attack_.setTimerType(Qt::PreciseTimer);
  decay_.setTimerType(Qt::PreciseTimer);
  // The model is fetched again at each tick instead of being captured, so a tick after its end
  // does nothing.
  connect(&attack_, &QTimer::timeout, this, [this] {
    if (auto* bar = static_cast<TLeuchtbalken*>(Element())) bar->AttackTick();
  });
  connect(&decay_, &QTimer::timeout, this, [this] {
    if (auto* bar = static_cast<TLeuchtbalken*>(Element())) bar->DecayTick();
  });
  // Starts the timers from the model's current settings, since no change notice has arrived yet.
  SyncTimers();
}

void TLeuchtbalkenView::SyncTimers() {
  auto* bar = static_cast<TLeuchtbalken*>(Element());
  // Without a model there is no interval to read, and the timers must not keep running.
  if (!bar) {
    attack_.stop();
    decay_.stop();
    return;
  }
  SyncTimer(attack_, bar->GetLEDAttack());
  SyncTimer(decay_, bar->GetLEDDecay());
}

void TLeuchtbalkenView::ControlChanged(TPanelControl& control, TControlChange change) {
  TFP_ElementView::ControlChanged(control, change);
  SyncTimers();
}

TLEDBARView::TLEDBARView(TLEDBAR& model, QWidget* parent) : TPaced<TFP_ElementView>(model, parent) {
  attack_.setTimerType(Qt::PreciseTimer);
  decay_.setTimerType(Qt::PreciseTimer);
  connect(&attack_, &QTimer::timeout, this, [this] {
    if (auto* bar = static_cast<TLEDBAR*>(Element())) bar->AttackStep();
  });
  connect(&decay_, &QTimer::timeout, this, [this] {
    if (auto* bar = static_cast<TLEDBAR*>(Element())) bar->DecayStep();
  });
  SyncTimers();
}

void TLEDBARView::SyncTimers() {
  auto* bar = static_cast<TLEDBAR*>(Element());
  if (!bar) {
    attack_.stop();
    decay_.stop();
    return;
  }
  SyncTimer(attack_, bar->GetLEDAttack());
  SyncTimer(decay_, bar->GetLEDDecay());
}

void TLEDBARView::ControlChanged(TPanelControl& control, TControlChange change) {
  TPaced<TFP_ElementView>::ControlChanged(control, change);
  // Partial repaints skip the timers. A new interval therefore takes effect only with a notice of
  // another kind.
  if (change != TControlChange::InvalidateRect) SyncTimers();
}

// The selection list drops its items down under the element, as a combo box does.
int RunSelectionDropDown(TAuswahlliste& list) {
  // An element without a view has nowhere to drop the list, and the caller gets the same -1 as for
  // a dismissed menu.
  TControlView* view = TControlView::ViewOf(&list);
  if (!view || list.Items.empty()) return -1;
  QMenu menu(view);
  for (size_t i = 0; i < list.Items.size(); ++i) {
    QAction* a = menu.addAction(QString::fromStdString(cp1252::ToUtf8(list.Items[i])));
    // The index is stored because two items may have the same text.
    a->setData((int)i);
    a->setCheckable(true);
    a->setChecked((int)i == list.ItemIndex());
  }
  menu.setMinimumWidth(view->width());
  // (0, height) is the view's lower left corner; exec() waits until the menu closes and returns
  // null when nothing was chosen.
  QAction* chosen = menu.exec(view->mapToGlobal(QPoint(0, view->height())));
  return chosen ? chosen->data().toInt() : -1;
}

int SaveElementSnapshot(TElementSnapshot& shot) {
  TControlView* view = TControlView::ViewOf(&shot.Element);
  if (!view) return 0;
  // grab() renders the widget together with its child widgets, so video or browser children are
  // asked to paint too.
  SaveImageJpeg(view->grab().toImage(), shot.NativePath);
  return 1;
}

// Each entry is keyed by its request type, so a model reaches a widget without including Qt.
// TMediaPlayerControl::Open, for example, gets its back end through the maker set here.
void AddControlDialogs(TDesktop& desktop) {
  // The dialog forms of the switch and the time switch, the drop-down list of the selection
  // list, the slide tray of the projector.
  desktop.SetDialog<TSchalterDlgRequest>(&RunSchalterDlg);
  desktop.SetDialog<TWochenUhr_Dlg>(&RunWochenUhrDlg);
  desktop.SetDialog<TAuswahlliste>(&RunSelectionDropDown);
  desktop.SetDialog<TProjektor_Dlg>(&RunProjektorDlg);
  // Snapshots for the web pages: the element as its view paints it.
  desktop.SetDialog<TElementSnapshot>(&SaveElementSnapshot);
  // The pen plotter's captions and the media player's back end.
  desktop.SetDialog<TBitmapText>(&WriteBitmapText);
  desktop.SetMaker<TMediaBackend>(&MakeQtMediaBackend);
}

void RegisterControlViews() {
  RegisterDisplayViews();
  RegisterControlElementClasses();
  RegisterStiftplotterView();
  // The three LED classes share one view, which handles them all as TPLED.
  for (const char* name : {"TPLED", "TDuoLED", "TRGBLED"})
    SetElementView(name, &MakeElementView<TPLEDView, TPLED>);
  SetElementView("TLeuchtbalken", &MakeElementView<TLeuchtbalkenView, TLeuchtbalken>);
  SetElementView("TLEDBAR", &MakeElementView<TLEDBARView, TLEDBAR>);
  SetElementView("TStopUhr", &MakeElementView<TStopUhrView, TStopUhr>);
  RegisterMediaViews();
}
