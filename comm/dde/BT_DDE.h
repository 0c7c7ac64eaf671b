#pragma once
// The DDE client, poke client and server blocks, exchanging texts with other programs through
// the service / topic / item exchange of comm/dde/DdeBus.h (on the D-Bus session bus).
//
// Clients with the same service and topic share one conversation, linked by the board at
// simulation start; a client that could not link retries whenever the tick count is a multiple
// of 3000 ms. Server blocks publish their inputs as items of the program's one topic "DDE",
// named board + "_" + designator + "_S" + input, at most one item a millisecond over all
// server blocks.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/BlockClass.h"
#include "core/ClassRegistry.h"
#include "core/GrundBT.h"
#include "services/FieldBinding.h"

namespace dde {
class ClientConversation;
class ServerTopic;
}  // namespace dde

class TBT_DDE_Client : public TGrundBT {
public:
  static const TBlockClass Row;
  TBT_DDE_Client();
  ~TBT_DDE_Client() override;

  std::string LastText;
  std::shared_ptr<dde::ClientConversation> Conversation;
  std::string ItemAttached;  // the item's name on the conversation; empty: not attached
  std::string Server, Topic, ItemName;
  uint8_t Connected = 0;

  void SimStart() override;
  void SimStop() override;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;
  int EditProperties() override;
  const TBlockFields* ClassFields() const override;
  void DdeLink() override;
  void DdeUnlink() override;
  static const TFieldTable<TBT_DDE_Client>& Fields();

protected:
  explicit TBT_DDE_Client(const TBlockClass& row);
};

class TBT_DDE_Client_Poke : public TBT_DDE_Client {
public:
  static const TBlockClass Row;
  TBT_DDE_Client_Poke();
  bool LastClock = false;  // not reset between runs
  void Calculate() override;
};

class TBT_DDE_Server : public TGrundBT {
public:
  static const TBlockClass Row;
  TBT_DDE_Server();
  ~TBT_DDE_Server() override;

  std::vector<std::string> Items;  // the item names it registered
  int Current = 0;
  bool Toggle = false;
  std::string BoardName = "MAIN";

  void SimStart() override;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;
  const TBlockFields* ClassFields() const override;
  static const TFieldTable<TBT_DDE_Server>& Fields();
  void DdeSetBoardName(const std::string& boardName) override;
  void DdeRefreshItems() override;
  void ClearItems();
  void CreateItems();
};

// The program's one server topic (made by the first server block) and the server block whose
// turn it is.
dde::ServerTopic* DdeServerConv();
TBT_DDE_Server* ActiveDdeServer();
// Clients with this service and topic share one conversation while it exists.
size_t DdeClientConversationCount();

std::span<const TBlockClass* const> DdeBlockTable();
void RegisterDdeClasses(TCircuitClassRegistry& registry);
