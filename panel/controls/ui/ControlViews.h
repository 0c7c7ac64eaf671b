#pragma once
// Views of the operating and panel elements that need more than painting: the panel LED follows
// the pointer (hover and held buttons), the light bar runs its attack and decay timers.
#include <QTimer>

#include "panel/displays/ui/DisplayViews.h"
#include "panel/framework/ui/FP_ElementView.h"

class TDesktop;
class TPLED;
class TLeuchtbalken;
class TLEDBAR;

class TPLEDView : public TFP_ElementView {
  Q_OBJECT
public:
  TPLEDView(TPLED& model, QWidget* parent);

protected:
  void leaveEvent(QEvent* e) override;
};

class TStopUhr;

// The stopwatch opens its pop-up menu (start, stop, reset) on a right click.
class TStopUhrView : public TFP_ElementView {
  Q_OBJECT
public:
  TStopUhrView(TStopUhr& model, QWidget* parent);

protected:
  void contextMenuEvent(QContextMenuEvent* e) override;

private:
  TStopUhr* watch_;
};

class TLeuchtbalkenView : public TFP_ElementView {
  Q_OBJECT
public:
  TLeuchtbalkenView(TLeuchtbalken& model, QWidget* parent);
  void ControlChanged(TPanelControl& control, TControlChange change) override;
  QTimer& AttackTimer() { return attack_; }
  QTimer& DecayTimer() { return decay_; }

private:
  void SyncTimers();
  QTimer attack_, decay_;
};

class TLEDBARView : public TPaced<TFP_ElementView> {
public:
  TLEDBARView(TLEDBAR& model, QWidget* parent);
  void ControlChanged(TPanelControl& control, TControlChange change) override;
  QTimer& AttackTimer() { return attack_; }
  QTimer& DecayTimer() { return decay_; }

private:
  void SyncTimers();
  QTimer attack_, decay_;
};

// Registers the views of this library's classes by class name (the lamp control's view too).
void RegisterControlViews();
// Puts what only this library's widgets can do for the models on a desktop (the main window's, or
// a test's): the elements' dialog forms, the element snapshots of the web pages, the text writer
// of the pen plotter's paper and the media player's back end.
void AddControlDialogs(TDesktop& desktop);
struct TElementSnapshot;
// Paints the element as its view shows it into the snapshot's JPEG file; 0 when it has no view.
int SaveElementSnapshot(TElementSnapshot& shot);
// The drop-down list of a selection list under its view: the chosen entry, -1 for none.
class TAuswahlliste;
int RunSelectionDropDown(TAuswahlliste& list);
