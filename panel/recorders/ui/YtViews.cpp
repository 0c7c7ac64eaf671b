/*
 * Connects the recorder's combo box and pop-up menu models to Qt widgets. Model changes reach the
 * combo box through ControlChanged and Sync, and a user's choice goes back through UserSelect. The
 * menu is built afresh from the model for each showing, and the chosen entry's tag returns through
 * PopupClick. The file request runs a modal dialog and reports the result through its return code
 * and the request's FileName.
 */
#include "panel/recorders/ui/YtViews.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QMenu>
#include <QPointer>

// ------------------------------------------------------------------------------- combo box

TChartComboView::TChartComboView(TChartCombo& model, QWidget* parent)
    : TControlView(model, parent), combo_(&model) {
  box_ = new QComboBox(this);
  box_->setGeometry(rect());
  QPalette pal = box_->palette();
  pal.setColor(QPalette::Base, ToQColor(model.Color()));
  pal.setColor(QPalette::Button, ToQColor(model.Color()));
  pal.setColor(QPalette::Text, ToQColor(model.TextColor));
  pal.setColor(QPalette::ButtonText, ToQColor(model.TextColor));
  box_->setPalette(pal);
  // QComboBox emits activated for a user's choice, not for setCurrentIndex; syncing_ also blocks
  // any report while Sync is changing the box.
  connect(box_, &QComboBox::activated, this, [this](int index) {
    if (combo_ && !syncing_) combo_->UserSelect(index);
  });
  Sync();
}

void TChartComboView::ControlChanged(TPanelControl& control, TControlChange change) {
  // The pointer is cleared before the base class handles the destruction, so neither Sync nor the
  // lambda can reach the model afterwards.
  if (&control == combo_ && change == TControlChange::Destroying) combo_ = nullptr;
  TControlView::ControlChanged(control, change);
  if (combo_ && (change == TControlChange::Invalidate || change == TControlChange::Enabled)) Sync();
}

void TChartComboView::resizeEvent(QResizeEvent* e) {
  TControlView::resizeEvent(e);
  box_->setGeometry(rect());
}

void TChartComboView::Sync() {
  if (!combo_) return;
  syncing_ = true;
  // Sync runs on every invalidation of the model, so the entries are rebuilt only when their
  // number differs.
  if (box_->count() != (int)combo_->Items.size()) {
    box_->clear();
    for (const auto& s : combo_->Items) box_->addItem(ToQString(s));
  }
  box_->setCurrentIndex(combo_->ItemIndex);
  box_->setEnabled(combo_->Enabled());
  box_->setToolTip(ToQString(combo_->Hint()));
  syncing_ = false;
}

// ------------------------------------------------------------------------------- element

TFPGrafView::TFPGrafView(TFPGraf& model, QWidget* parent) : TFP_ElementView(model, parent) {}

// PopupOpening comes first because the items are read right after it. Hidden items are left out,
// and tag 0 stands for a separator.
QMenu* TFPGrafView::BuildMenu(TFPGraf& model, QWidget* parent) {
  model.PopupOpening();
  auto* menu = new QMenu(parent);
  for (const TRecorderMenuItem& item : model.PopupMenu) {
    if (!item.Visible) continue;
    if (item.Tag == 0) {
      menu->addSeparator()->setEnabled(item.Enabled);
      continue;
    }
    QAction* a = menu->addAction(ToQString(item.Caption));
    a->setEnabled(item.Enabled);
    a->setData(item.Tag);
  }
  return menu;
}

void TFPGrafView::contextMenuEvent(QContextMenuEvent* e) {
  auto* g = static_cast<TFPGraf*>(Element());
  if (!g || g->userEdit) {
    e->ignore();  // in edit mode the design has its own menu
    return;
  }
  QPointer<TFPGrafView> self(this);
  std::unique_ptr<QMenu> menu(BuildMenu(*g, this));
  QAction* chosen = menu->exec(e->globalPos());
  if (!self || !chosen || !Element()) return;
  static_cast<TFPGraf*>(Element())->PopupClick(chosen->data().toInt());
}

int RunGrfFileRequest(TGrfFileRequest& request) {
  QString f = QStringLiteral("Graph (*.GRF *.grf)");
  QString name = request.Save ? QFileDialog::getSaveFileName(nullptr, QString(), QString(), f)
                              : QFileDialog::getOpenFileName(nullptr, QString(), QString(), f);
  // An empty name means the dialog was cancelled; FileName then keeps its old value.
  if (name.isEmpty()) return mrCancel;
  if (request.Save && !name.contains('.')) name += ".GRF";
  request.FileName = name.toStdString();
  return mrOk;
}

void RegisterYtViews() {
  RegisterControlView("TChartCombo", [](TPanelControl& m, QWidget* parent) -> TControlView* {
    return new TChartComboView(static_cast<TChartCombo&>(m), parent);
  });
  RegisterControlView("TFPGraf", [](TPanelControl& m, QWidget* parent) -> TControlView* {
    return new TFPGrafView(static_cast<TFPGraf&>(m), parent);
  });
}
