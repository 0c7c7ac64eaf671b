#pragma once
// Views of the oscilloscope and logic-analyser forms: the form paints its screen and tool panel
// itself; the view lays real drop-down lists over the list boxes of the tool panel, repaints only
// the strip a live sample changed (scope) or the progress bar (analyser), and shows the
// analyser's time cursor as an overlay line above the channel displays.
#include <QComboBox>
#include <functional>
#include <vector>

#include "panel/framework/ui/FP_ElementView.h"
#include "panel/instruments/InstrumentForm.h"

class TOscillograph;
class TMyAnalyser;
class TFPXY;

class TInstrumentFormView : public TControlView {
  Q_OBJECT
public:
  TInstrumentFormView(TInstrumentForm& model, QWidget* parent);
  ~TInstrumentFormView() override;
  void ControlChanged(TPanelControl& control, TControlChange change) override;
  void FlushRepaint(const QRegion& region) override;
  // The drop-down list laid over `list`, or null.
  QComboBox* ComboOf(const TFormList& list) const;
  // The analyser's time cursor line, or null.
  QWidget* CursorLine() const { return cursor_; }

protected:
  struct Bound {
    TFormList* List;
    std::function<void()> Changed;
    QComboBox* Box = nullptr;
  };
  void Bind(TFormList& list, std::function<void()> changed);
  void AddCursorLine();
  // Lists, cursor and the repaint of the changed area.
  void SyncWidgets();
  // The area to repaint after a change (empty: all), taken once.
  virtual TRect TakeDirtyArea() { return TRect{}; }
  virtual bool CursorShown(int& x) const { return false; }

private:
  std::vector<Bound> bound_;
  QWidget* cursor_ = nullptr;
  bool syncing_ = false;
  bool faceChanged_ = false;  // the model asked for its dirty area to be painted
};

class TOscillographView : public TInstrumentFormView {
  Q_OBJECT
public:
  TOscillographView(TOscillograph& model, QWidget* parent);

protected:
  TRect TakeDirtyArea() override;

private:
  TOscillograph* scope_;
};

class TMyAnalyserView : public TInstrumentFormView {
  Q_OBJECT
public:
  TMyAnalyserView(TMyAnalyser& model, QWidget* parent);

protected:
  bool CursorShown(int& x) const override;

private:
  TMyAnalyser* analyser_;
};

// The XY plotter's element view: its pop-up menu on the right button.
class TFPXYView : public TFP_ElementView {
  Q_OBJECT
public:
  TFPXYView(TFPXY& model, QWidget* parent);

protected:
  void contextMenuEvent(QContextMenuEvent* e) override;

private:
  TFPXY* xy_;
};

// Registers the views of the instrument forms and the XY plotter by class name.
void RegisterInstrumentViews();
