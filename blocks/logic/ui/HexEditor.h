#pragma once
// The memory contents editor "Speicher RAM/ROM": a table view over the editor model (hex, binary
// and decimal views of up to 64 KiB), size, fill, load, save, automatic loading and the run-time
// option. The table view asks the model only for the rows it shows.
#include <QAbstractTableModel>
#include <QDialog>
#include <functional>
#include <string>

#include "blocks/logic/HexEditorModel.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableView;

// The grid's rows and cells, straight from the editor model.
class THexGridModel : public QAbstractTableModel {
  Q_OBJECT
public:
  explicit THexGridModel(THexEditorModel& model, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Refused text shows the warning (through OnInvalid) and returns false.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  // The model's contents changed as a whole.
  void Reload();

  // Caption and text of a refused cell; the dialog shows the warning box.
  std::function<void(const QModelIndex&, const std::string& caption, const std::string& text)>
      OnInvalid;

private:
  THexEditorModel& model_;
};

class THexEditor : public QDialog {
  Q_OBJECT
public:
  explicit THexEditor(THexEditorModel& model, QWidget* parent = nullptr);

  // ---- seams for the file dialogs and message boxes (tests replace them) ----
  std::function<std::string(bool save)> AskFileName;  // "" when cancelled
  std::function<bool(const std::string& caption, const std::string& text)> AskOkCancel;
  std::function<void(const std::string& caption, const std::string& text, bool warning)> Tell;

  // ---- the controls, named as on the form ----
  QTableView* HexGrid = nullptr;
  QRadioButton *RB_Hex = nullptr, *RB_Bin = nullptr, *RB_Dez = nullptr;
  QLabel* L_Bin = nullptr;
  QComboBox* cb_Groesse = nullptr;
  QSpinBox* SE_Fill = nullptr;
  QPushButton *Button5 = nullptr, *Button3 = nullptr, *Button4 = nullptr;
  QCheckBox* CB_AutoLoad = nullptr;
  QLineEdit* E_Datei = nullptr;
  QCheckBox* cb_RuntimeEdit = nullptr;
  QPushButton *Button1 = nullptr, *Button2 = nullptr;
  THexGridModel* Grid() const { return grid_; }

  // The commands as the buttons run them.
  void Fill();
  void Load();
  void Save();
  // The view buttons: notes the first visible row, then switches.
  void ChooseView(THexEditorModel::View v);
  // A double click on a cell (binary view: toggles the bit).
  void CellDoubleClicked(const QModelIndex& index);

  void done(int result) override;

protected:
  bool event(QEvent* e) override;

private:
  void ScrollToTop();
  int FirstVisibleRow() const;
  THexEditorModel& model_;
  THexGridModel* grid_;
  QGroupBox *viewGroup_ = nullptr, *fileGroup_ = nullptr;
  QLabel *label1_ = nullptr, *label2_ = nullptr;
  bool invalidPending_ = false;  // a refused cell waits for its warning
};

// Runs the dialog modally over the model, parented to the active window (the desktop's dialog
// for THexEditorModel in the application).
int RunHexEditorDialog(THexEditorModel& model);
