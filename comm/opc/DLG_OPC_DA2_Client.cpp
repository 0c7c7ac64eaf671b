/*
 * Holds the choice of a server and its items as plain data: a server index leads to a connection,
 * the connection to the offered items, and a pick from those to the chosen list. The handlers
 * share the two item lists and their indices, where -1 means no selection, and those that select
 * or edit end in UpdateButtons so the enabled flags match. HostEdit and ServerText have to be
 * filled before FormShow, which lists that host's servers and looks the text up among them.
 */
#include "comm/opc/DLG_OPC_DA2_Client.h"

#include <algorithm>

#include "platform/Opc.h"
#include "services/Desktop.h"
#include "services/Translate.h"

TOPCclientDlg::TOPCclientDlg() { TranslateCaptions(); }

// A full set of captions is written first, so a language case names only what differs: case 0
// keeps "Update rate" and "&OK".
void TOPCclientDlg::TranslateCaptions() {
  GroupBox1 = "Connect to host (Name or IP, empty for local host)";
  GroupBox2 = "Connect to OPC DA2 server (installed on host)";
  GroupBox3 = "Update rate";
  GroupBox4 = "Items available at OPC server";
  GroupBox5 = "Items selected for Quandrel";
  BrowseBtn = "&Browse";
  AddBtn = "&Add";
  DelBtn = "&Delete";
  ClearBtn = "&Clear";
  UpBtn = "&Up";
  DownBtn = "D&own";
  OKBtn = "&OK";
  CancelBtn = "Abb&rechen";
  switch (ProgramSettings().CurrentLanguage) {
    case 0:
      GroupBox1 = "Verbinden mit Host (Name oder IP, leer f\xFCr lokalen PC)";
      GroupBox2 = "Verbinden OPC DA2 Server-Anwendung";
      GroupBox4 =
          "Verf\xFC"
          "gbare Werte vom Server";
      GroupBox5 = "Ausgew\xE4hlte Werte f\xFCr Quandrel";
      AddBtn =
          "&Hinzuf\xFC"
          "gen";
      DelBtn = "&Entfernen";
      ClearBtn = "Liste &l\xF6schen";
      BrowseBtn = "&Computer suchen...";
      UpBtn = "A&uf";
      DownBtn = "&Ab";
      break;
    case 1: CancelBtn = "&Cancel"; break;
    case 2:
      GroupBox1 = "Connexion h\xF4te (Nom ou IP, vide pour h\xF4te local)";
      GroupBox2 = "Connexion serveur OPC DA2 (install\xE9 sur h\xF4te)";
      GroupBox3 = "Freq. MAJ";
      GroupBox4 = "Dispositifs disponibles sur serveur OPC";
      GroupBox5 = "Dispositifs s\xE9lectionn\xE9s pour Quandrel";
      AddBtn = "&" + Translate(
                         "Hinzuf\xFC"
                         "gen");
      DelBtn = "&" + Translate("L\xF6schen");
      ClearBtn = "&" + Translate("L\xF6schen") + " liste";
      BrowseBtn = "&Chercher ordinateur...";
      UpBtn = "&Haut";
      DownBtn = "&Bas";
      CancelBtn = "&Annuler";
      break;
    default: break;
  }
}

void TOPCclientDlg::FormShow() {
  FillServers();
  auto it = std::find(Servers.begin(), Servers.end(), ServerText);
  ServerIndex = it == Servers.end() ? -1 : (int)(it - Servers.begin());
  // With index -1 this only refreshes the buttons; ServerText stays as it was, although the list
  // lacks it.
  ServerChange(ServerIndex, false);
}

void TOPCclientDlg::FillServers() {
  Servers = opc::Current().ListServers(HostEdit);
  // unique drops only neighbouring duplicates, so the sort must come first: B, A, B becomes A, B,
  // B and then A, B.
  std::sort(Servers.begin(), Servers.end());
  Servers.erase(std::unique(Servers.begin(), Servers.end()), Servers.end());
}

void TOPCclientDlg::ServerChange(int index, bool fromCombo) {
  if (index >= 0 && index < (int)Servers.size()) {
    ServerIndex = index;
    ServerText = Servers[(size_t)index];
  } else {
    ServerIndex = -1;
  }
  UpdateButtons();
  if (ServerIndex < 0) return;
  // Item names belong to one server, so a choice in the combo empties the list even when the same
  // server is picked again.
  if (fromCombo) {
    UsedItems.clear();
    UsedIndex = -1;
  }
  ListItems();
}

void TOPCclientDlg::ListItems() {
  Items.clear();
  ItemIndex = -1;
  std::string error;
  // The connection serves this listing only and ends with the function.
  std::unique_ptr<opc::Server> server = opc::Current().Connect(HostEdit, ServerText, error);
  if (!server) {
    Desktop().Warning("OPC", error);
  } else {
    std::vector<std::string> ids;
    if (server->Browse(ids) == opc::kOk) Items = std::move(ids);
  }
  UpdateButtons();
}

void TOPCclientDlg::BrowseBtnClick(const std::string& host) {
  // An empty name changes nothing, so the current host and server remain.
  if (host.empty()) return;
  HostEdit = host;
  Servers.clear();
  ServerText.clear();
  ServerIndex = -1;
  FillServers();
}

void TOPCclientDlg::SelectItem(int index) {
  ItemIndex = index >= 0 && index < (int)Items.size() ? index : -1;
  UpdateButtons();
}

void TOPCclientDlg::SelectUsed(int index) {
  UsedIndex = index >= 0 && index < (int)UsedItems.size() ? index : -1;
  UpdateButtons();
}

void TOPCclientDlg::AddBtnClick() {
  if (ItemIndex >= 0 && ItemIndex < (int)Items.size())
    UsedItems.push_back(Items[(size_t)ItemIndex]);
  UpdateButtons();
}

void TOPCclientDlg::DelBtnClick() {
  if (UsedIndex >= 0 && UsedIndex < (int)UsedItems.size()) {
    UsedItems.erase(UsedItems.begin() + UsedIndex);
    // The selection moves to the item that follows, or to the new last one: deleting index 2 of 3
    // gives 1, deleting the only item gives -1.
    if (UsedIndex >= (int)UsedItems.size()) UsedIndex = (int)UsedItems.size() - 1;
  }
  UpdateButtons();
}

void TOPCclientDlg::ClearBtnClick() {
  UsedItems.clear();
  UsedIndex = -1;
  UpdateButtons();
}

void TOPCclientDlg::UpBtnClick() {
  if (UsedIndex > 0 && UsedIndex < (int)UsedItems.size()) {
    std::swap(UsedItems[(size_t)UsedIndex], UsedItems[(size_t)UsedIndex - 1]);
    // The index follows the moved item, so repeated clicks carry it on upwards.
    --UsedIndex;
  }
  UpdateButtons();
}

void TOPCclientDlg::DownBtnClick() {
  if (UsedIndex >= 0 && UsedIndex + 1 < (int)UsedItems.size()) {
    std::swap(UsedItems[(size_t)UsedIndex], UsedItems[(size_t)UsedIndex + 1]);
    ++UsedIndex;
  }
  UpdateButtons();
}

void TOPCclientDlg::UpdateButtons() {
  AddEnabled = ItemIndex >= 0;
  DelEnabled = UsedIndex >= 0;
  ClearEnabled = !UsedItems.empty();
  UpEnabled = UsedIndex > 0;
  DownEnabled = UsedIndex >= 0 && UsedIndex + 1 < (int)UsedItems.size();
}

// Values outside the range are pulled to its ends: 5 becomes 10, 200000 becomes 100000.
void TOPCclientDlg::SetUpdateRate(int rate) { UpdateRate = std::clamp(rate, 10, 100000); }
