#pragma once
// The pin editor and the pin dialog, without widgets: the list of a device's ports, the grid of
// the selected port's channels (short name, editable description) and the box of the selected
// channel with its range and a configure button. The editor works on the ports' own channels;
// the device's RebuildPinList carries names and ranges onto its block.
//
// The widget editor (hardware/ui/PinEditView.h) shows this model and forwards the user's
// actions to it; tests drive the model directly. The one pin dialog `PinPortDlg()` hosts an
// editor; device dialogs open it with their pin button (`ShowPinPortDialog`).
#include <functional>
#include <string>
#include <vector>

class TIOPort;
class TPin;

class TPinEdit {
public:
  // Layout of the panel (pixels).
  static constexpr int kWidth = 210, kHeight = 274;

  // ---- state shown ----
  std::vector<TIOPort*> Portliste;  // not owned
  int SelectedRow = -1;             // 0-based channel row whose description was last shown
  int PortIndex = 0;
  std::vector<std::string> PortListItems;
  int PortListIndex = -1;
  // Grid: row 0 is the header; row k + 1 holds channel k's short name and description.
  std::vector<std::vector<std::string>> Cells;
  bool GridEnabled = false;
  int GridRow = 0;  // the grid's current row
  TPin* CurrentPin = nullptr;
  bool PinBoxVisible = false;
  std::string PinBoxCaption;
  bool ConfigureEnabled = false;
  std::string ConfigureCaption;
  std::string RangeLabel;

  // Drivers with channel dialogs of their own set this: the configure button calls it instead of
  // the range editor.
  std::function<void(TPinEdit&)> OnConfigurePin;
  // After every change of the channel shown.
  std::function<void(TPinEdit&)> OnPinSelect;
  // For the widget: the model changed.
  std::function<void()> OnChanged;

  TPinEdit();

  // ---- operations ----
  // Lists the ports (at least one), selects port 0 and shows it.
  void SetPortliste(std::vector<TIOPort*> ports);
  void ShowPort(TIOPort& port);
  void ShowPin(TPin* pin);
  // Channel names := the grid's descriptions.
  void StorePinNames(TIOPort& port);

  // ---- the user's actions ----
  // Types a description into grid row `row` (1-based: row 1 is channel 0).
  void EditDescription(int row, const std::string& text);
  // Moves the grid's current row and clicks it.
  void SelectRow(int row);
  void GridClick();
  // Selects a port in the list and clicks it.
  void SelectPort(int index);
  void PortListClick();
  void ConfigureBtnClick();

  // Header texts and captions of the current language.
  void TranslateCaptions();

private:
  void Changed();
};

// The modal pin dialog: caption "Pins & Ports", the editor, OK and Cancel.
class TPinPortDlg {
public:
  static constexpr int kClientWidth = 225, kClientHeight = 394;

  std::string Caption = "Pins & Ports";
  std::string OKCaption = "&OK";
  std::string CancelCaption;
  TPinEdit PinEdit;

  TPinPortDlg();
  // Captions of the current language.
  void FormCreate();
  // Port 0 selected and clicked (the descriptions of the port shown before are stored).
  void FormShow();
  // A grid click: the descriptions of the current port are stored, also on Cancel.
  void FormClose();
  // Shows the dialog modally: FormShow, the user (the installed runner), FormClose.
  int ShowModal();
  // The device dialog was freed: the driver's handlers must not outlive it.
  void ClearHandlers();
};

// The one pin dialog.
TPinPortDlg& PinPortDlg();
// The user part of ShowModal is the desktop's dialog for TPinPortDlg (services/Desktop.h): the
// widget dialog in the application, a script in tests. Without one the dialog closes with Cancel
// at once.
// The pin button of a device dialog: the pin dialog takes its caption and is shown (its result
// is not used).
void ShowPinPortDialog(const std::string& caption);
