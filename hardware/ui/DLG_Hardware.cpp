/*
 * Shows the devices of a THardwareConnections model in a table and passes the marked rows to it
 * for a change. The model owns the data; RefreshList rebuilds the grid from it after a load, a
 * successful change or new faults, and grid row i is list entry i, so row numbers pass between the
 * two unchanged. A selection change runs UpdateChangeButton, which asks the model whether these
 * rows can be changed together, and GridDblClick relies on that answer. OK and Cancel only close
 * the dialog; writing the result is left to the caller through SaveToIni.
 */
#include "hardware/ui/DLG_Hardware.h"

#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "services/Props.h"
#include "services/Translate.h"
#include "services/ui/DlgText.h"

namespace {
constexpr int kHelpContext = 5600;
}

THardware_Dlg::THardware_Dlg(QWidget* parent) : QDialog(parent) {
  setObjectName("Hardware_Dlg");
  setWindowTitle(Q(ByLanguage("Hardware", "Hardware", "Mat\xE9riel")));
  SetupContextHelp(this, kHelpContext);

  NewGrid = new QTreeWidget(this);
  NewGrid->setObjectName("NewGrid");
  NewGrid->setColumnCount(5);
  NewGrid->setRootIsDecorated(false);
  NewGrid->setUniformRowHeights(true);
  // Several rows can be marked, as the change command works on the whole selection.
  NewGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
  NewGrid->setAlternatingRowColors(true);
  NewGrid->setStyleSheet("QTreeWidget::item { height: 16px; border-right: 1px solid #d0d0d0; }");
  static const int kWidths[4] = {90, 230, 70, 200};
  for (int c = 0; c < 4; ++c) NewGrid->setColumnWidth(c, kWidths[c]);
  NewGrid->setColumnWidth(4, 240);
  connect(NewGrid, &QTreeWidget::itemSelectionChanged, this, &THardware_Dlg::UpdateChangeButton);
  connect(NewGrid, &QTreeWidget::itemDoubleClicked, this, [this] { GridDblClick(); });

  OK_Btn = new QPushButton("&OK", this);
  OK_Btn->setObjectName("OK_Btn");
  OK_Btn->setDefault(true);
  CancelBtn = new QPushButton(Q(ByLanguage("&Abbrechen", "&Cancel", "&Annuler")), this);
  CancelBtn->setObjectName("CancelBtn");
  ChangeBtn = new QPushButton(Q(ByLanguage("&\xC4ndern...", "&Modify...", "&Modifier...")), this);
  ChangeBtn->setObjectName("ChangeBtn");
  ChangeBtn->setEnabled(false);
  connect(OK_Btn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(ChangeBtn, &QPushButton::clicked, this, &THardware_Dlg::GridDblClick);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ChangeBtn);
  buttons->addStretch(1);
  buttons->addWidget(OK_Btn);
  buttons->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(NewGrid, 1);
  layout->addLayout(buttons);
  resize(581, 291);
  // Has to come after the buttons are created, because RefreshList ends in UpdateChangeButton,
  // which uses ChangeBtn.
  RefreshList();
}

bool THardware_Dlg::LoadFromIni(const std::string& nativePath) {
  std::string error;
  bool ok = model_.LoadFromIni(nativePath, error);
  // RefreshList reads the selection from the grid before rebuilding it. Emptying the grid first
  // leaves nothing to restore; otherwise a marked row 2 would be marked again among the new
  // devices.
  NewGrid->clear();  // another project's selection means nothing here
  RefreshList();
  if (!ok)
    QMessageBox::warning(this, windowTitle(),
                         Q(ByLanguage("Die Hardware-Einstellungen k\xF6nnen nicht gelesen werden: ",
                                      "Cannot read the hardware settings: ",
                                      "Impossible de lire les param\xE8tres du mat\xE9riel : ") +
                           error));
  return ok;
}

void THardware_Dlg::LoadFromIni(const TIniFile& ini) {
  model_.LoadFromIni(ini);
  NewGrid->clear();
  RefreshList();
}

bool THardware_Dlg::SaveToIni(const std::string& nativePath) {
  std::string error;
  if (model_.SaveToIni(nativePath, error)) return true;
  QMessageBox::warning(
      this, windowTitle(),
      Q(ByLanguage("Die Hardware-Einstellungen k\xF6nnen nicht gespeichert werden: ",
                   "Cannot save the hardware settings: ",
                   "Impossible d'enregistrer les param\xE8tres du mat\xE9riel : ") +
        error));
  return false;
}

void THardware_Dlg::SaveToIni(TIniFile& ini) const { model_.SaveToIni(ini); }

void THardware_Dlg::SetFaults(std::map<std::string, std::string> faults) {
  // The whole map is replaced, so a device missing from the new one loses its fault text and red
  // colour.
  model_.Faults = std::move(faults);
  RefreshList();
}

void THardware_Dlg::RefreshList() {
  // Keep the selection over a refresh: the user may change the same devices again.
  std::vector<int> selected = SelectedRows();
  // This deletes the items, which is why the selection was saved as row numbers and not as item
  // pointers.
  NewGrid->clear();
  std::array<std::string, 4> titles = THardwareConnections::Titles();
  QStringList header;
  for (const std::string& t : titles) header << Q(t);
  header << Q(THardwareConnections::StateTitle());
  NewGrid->setHeaderLabels(header);
  // The designed widths, wider where a title of the current language needs more.
  static const int kWidths[4] = {90, 230, 70, 200};
  // A designed width of 70 with a title needing 95 gives 95. Each refresh sets these four widths
  // again, so a width the user dragged does not last.
  for (int c = 0; c < 4; ++c)
    NewGrid->setColumnWidth(c, std::max(kWidths[c], NewGrid->header()->sectionSizeHint(c)));
  int row = 0;
  for (const auto& entry : model_.ListEntries()) {
    auto* item = new QTreeWidgetItem(NewGrid);
    for (int c = 0; c < 4; ++c) item->setText(c, Q(entry[(size_t)c]));
    // The counter runs along with ListEntries, so StateText gets the index of the entry being
    // added. A state that is not empty colours all five cells and is repeated as a tooltip,
    // readable even where the column cuts it off.
    std::string state = model_.ListEnabled() ? model_.StateText(row) : std::string();
    if (!state.empty()) {
      item->setText(4, Q(state));
      item->setToolTip(4, Q(state));
      for (int c = 0; c < 5; ++c) item->setForeground(c, QColor(176, 0, 0));
    }
    ++row;
  }
  NewGrid->setEnabled(model_.ListEnabled());
  // Rows come back by number, and topLevelItem gives null past the end: with rows 1 and 4 marked
  // and only three rows left, row 1 alone is marked again.
  if (model_.ListEnabled())
    for (int i : selected)
      if (QTreeWidgetItem* item = NewGrid->topLevelItem(i)) item->setSelected(true);
  // Called directly, since a rebuild that restores no selection need not signal a selection
  // change.
  UpdateChangeButton();
}

std::vector<int> THardware_Dlg::SelectedRows() const {
  std::vector<int> rows;
  // A disabled list counts as having no selection, whatever the grid holds.
  if (!model_.ListEnabled()) return rows;
  for (int i = 0; i < NewGrid->topLevelItemCount(); ++i)
    if (NewGrid->topLevelItem(i)->isSelected()) rows.push_back(i);
  return rows;
}

void THardware_Dlg::UpdateChangeButton() {
  THardwareConnections::TChangeState state = model_.ChangeState(SelectedRows());
  EditRow = state.EditRow;
  ChangeBtn->setEnabled(state.Enabled);
}

void THardware_Dlg::GridDblClick() {
  // Double clicks arrive whatever the button's state, so the button's state also guards this path.
  if (!ChangeBtn->isEnabled()) return;
  // The grid is rebuilt only when the model reports a change; otherwise just the button and
  // EditRow are brought up to date.
  if (model_.Change(SelectedRows(), Default_Dlg())) RefreshList();
  else UpdateChangeButton();
}

void THardware_Dlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  UpdateChangeButton();
}

bool THardware_Dlg::event(QEvent* e) {
  if (HandleContextHelp(e, kHelpContext)) return true;
  return QDialog::event(e);
}
