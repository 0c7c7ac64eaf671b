#pragma once
// Views of the y(t) recorder's parts that need platform widgets: the timebase combo box, the
// element's pop-up menu, and the file dialogs of the load and save commands.
#include <QComboBox>

#include "panel/framework/ui/FP_ElementView.h"
#include "panel/recorders/FP_Yt_Schreiber.h"

class TChartComboView : public TControlView {
  Q_OBJECT
public:
  TChartComboView(TChartCombo& model, QWidget* parent);
  void ControlChanged(TPanelControl& control, TControlChange change) override;
  QComboBox* Box() const { return box_; }

protected:
  void PaintModel(QPainter&) override {}
  void resizeEvent(QResizeEvent* e) override;

private:
  void Sync();
  TChartCombo* combo_;
  QComboBox* box_;
  bool syncing_ = false;
};

class TFPGrafView : public TFP_ElementView {
  Q_OBJECT
public:
  TFPGrafView(TFPGraf& model, QWidget* parent);
  // The pop-up menu as the model offers it (for tests); the chosen tag or 0.
  static QMenu* BuildMenu(TFPGraf& model, QWidget* parent);

protected:
  void contextMenuEvent(QContextMenuEvent* e) override;
};

// The file dialog of the load and save commands.
int RunGrfFileRequest(TGrfFileRequest& request);
void RegisterYtViews();
