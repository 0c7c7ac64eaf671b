#pragma once
// The OPC client's dialog as a model: host, server list, update rate, the items the server
// offers and the items chosen, and the buttons' states. The widget dialog (comm/opc/ui) shows it
// and calls its handlers; tests call them directly. Captions follow the current language.
#include <string>
#include <vector>

class TOPCclientDlg {
public:
  TOPCclientDlg();

  std::string Caption = "OPC Data Access 2.0 Client";
  int HelpContext = 36006;
  // Control captions by control name ("GroupBox1", "AddBtn", ...).
  std::string GroupBox1, GroupBox2, GroupBox3, GroupBox4, GroupBox5;
  std::string BrowseBtn, AddBtn, DelBtn, ClearBtn, UpBtn, DownBtn, OKBtn, CancelBtn;

  std::string HostEdit;
  std::vector<std::string> Servers;  // cbServers' entries (sorted)
  std::string ServerText;            // cbServers' text
  int ServerIndex = -1;
  int UpdateRate = 500;            // seUpdateRate: 10..100000, step 50
  std::vector<std::string> Items;  // lbItems
  int ItemIndex = -1;
  std::vector<std::string> UsedItems;  // lbUsedItems
  int UsedIndex = -1;
  bool AddEnabled = false, DelEnabled = false, ClearEnabled = false, UpEnabled = false,
       DownEnabled = false;

  void TranslateCaptions();
  // Before the dialog shows: the host's servers, the current one selected, its items listed
  // (the chosen items stay).
  void FormShow();
  void FillServers();
  // A server chosen in the combo (fromCombo) clears the chosen items; then lists its items.
  void ServerChange(int index, bool fromCombo);
  void ListItems();
  // The computer browser returned `host`.
  void BrowseBtnClick(const std::string& host);
  void SelectItem(int index);
  void SelectUsed(int index);
  void AddBtnClick();
  void DelBtnClick();
  void ClearBtnClick();
  void UpBtnClick();
  void DownBtnClick();
  void UpdateButtons();
  // The update rate as the spin edit takes it.
  void SetUpdateRate(int rate);
};
