/*
 * Shows texts of other programs on client outputs and offers server inputs to them. Clients with
 * equal service and topic hold one conversation from a shared map; DdeLink must run before
 * SimStart, which advises the item only on a client already connected. After that, Calculate
 * copies the conversation's cached text to the output when it changes, and the poke client also
 * sends its input text. Server blocks register item names in one shared topic and pass a turn
 * between them through g_active and g_mark, so their Calculate calls depend on each other.
 */
#include "comm/dde/BT_DDE.h"

#include <algorithm>
#include <map>

#include "comm/dde/DdeBus.h"
#include "core/BlockDialog.h"
#include "core/Schaltung.h"
#include "platform/TimeSource.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
constexpr const char* kText[] = {"$"};
constexpr const char* kPoke[] = {"$", "|CLK"};

// The program's client conversations by service and topic, and the clients linked to them.
std::map<std::pair<std::string, std::string>, std::shared_ptr<dde::ClientConversation>>&
Conversations() {
  static std::map<std::pair<std::string, std::string>, std::shared_ptr<dde::ClientConversation>>
      list;
  return list;
}
// Holds raw pointers, so a client must leave the list before it is freed; the destructor sees to
// that through DdeUnlink.
std::vector<TBT_DDE_Client*>& LinkedClients() {
  static std::vector<TBT_DDE_Client*> list;
  return list;
}
bool g_connecting = false;  // shields the close handler while a link is set up

std::unique_ptr<dde::ServerTopic>& ServerConv() {
  static std::unique_ptr<dde::ServerTopic> conv;
  return conv;
}
TBT_DDE_Server* g_active = nullptr;
// Counter value of the last turn taken, shared by the server blocks so that the millisecond
// spacing holds across them.
int64_t g_mark = 0;

// Only Connected is cleared; the clients keep their Conversation, which sends their Calculate into
// the retry branch.
void CloseConversation(dde::ClientConversation* conv) {
  if (g_connecting) return;
  for (TBT_DDE_Client* c : LinkedClients())
    if (c->Conversation.get() == conv) c->Connected = 0;
}
}  // namespace

dde::ServerTopic* DdeServerConv() { return ServerConv().get(); }
TBT_DDE_Server* ActiveDdeServer() { return g_active; }
size_t DdeClientConversationCount() { return Conversations().size(); }

// ---- client ----

const TBlockClass TBT_DDE_Client::Row{
    .Name = "TBT_DDE_Client",
    .TypeName = {"DDE Client", "DDE client", "Client DDE"},
    .LibraryPage = "DDE.bib",
    .Prefix = {"DDEC"},
    .Outputs = 1,
    .OutputNames = PinList(kText),
    .HelpContext = 18862,
    .HasProperties = true,
    .Create = &Construct<TBT_DDE_Client>,
    .LibraryOrder = 2,
};

const TBlockClass TBT_DDE_Client_Poke::Row{
    .Name = "TBT_DDE_Client_Poke",
    .TypeName = {"DDE Client", "DDE client", "Client DDE"},
    .LibraryPage = "DDE.bib",
    .Prefix = {"DDECP"},
    .Inputs = 2,
    .Outputs = 1,
    .InputNames = PinList(kPoke),
    .OutputNames = PinList(kText),
    .HelpContext = 18862,
    .HasProperties = true,
    .Create = &Construct<TBT_DDE_Client_Poke>,
    .LibraryOrder = 3,
};

TBT_DDE_Client::TBT_DDE_Client() : TBT_DDE_Client(Row) {}
TBT_DDE_Client::TBT_DDE_Client(const TBlockClass& row) : TGrundBT(row) {}

TBT_DDE_Client::~TBT_DDE_Client() { DdeUnlink(); }

const TFieldTable<TBT_DDE_Client>& TBT_DDE_Client::Fields() {
  using F = TFieldOf<TBT_DDE_Client>;
  static const TFieldTable<TBT_DDE_Client> table{
      F::String("Server", &TBT_DDE_Client::Server).TextRow("Server", 0, 200),
      F::String("Topic", &TBT_DDE_Client::Topic).TextRow("Thema", 0, 200),
      F::String("ItemName", &TBT_DDE_Client::ItemName).TextRow("Objekt", 0, 200),
  };
  return table;
}

const TBlockFields* TBT_DDE_Client::ClassFields() const { return BlockFields<TBT_DDE_Client>(); }

// Unlinking first keeps this client in LinkedClients once and releases a conversation held under
// an earlier service or topic.
void TBT_DDE_Client::DdeLink() {
  DdeUnlink();
  auto key = std::make_pair(Server, Topic);
  std::shared_ptr<dde::ClientConversation>& conv = Conversations()[key];
  if (!conv) {
    conv = std::make_shared<dde::ClientConversation>(Server, Topic);
    dde::ClientConversation* raw = conv.get();
    // Captures the raw pointer because a shared one would make the conversation own itself, and
    // its use count could never fall to the map's single reference.
    conv->OnClose = [raw] { CloseConversation(raw); };
  }
  g_connecting = true;
  Connected = conv->SetLink() ? 1 : 0;
  g_connecting = false;
  // Kept even when SetLink failed, since Calculate needs the conversation to try again.
  Conversation = conv;
  LinkedClients().push_back(this);
}

void TBT_DDE_Client::DdeUnlink() {
  std::erase(LinkedClients(), this);
  if (!Conversation) return;
  // The key comes from the conversation, not from Server and Topic, which may have been edited
  // since the link. It is built before the reset below, which can drop this client's hold.
  auto key = std::make_pair(Conversation->Service(), Conversation->Topic());
  Conversation.reset();
  ItemAttached.clear();
  Connected = 0;
  // The last client gone frees the conversation.
  auto it = Conversations().find(key);
  // A count of 1 means that only the map still holds the conversation.
  if (it != Conversations().end() && it->second.use_count() == 1) Conversations().erase(it);
}

void TBT_DDE_Client::SimStart() {
  TGrundBT::SimStart();
  if (Connected && Conversation) {
    // Remembers the name that was advised, so a later edit of ItemName does not change which item
    // Calculate reads.
    ItemAttached = ItemName;
    Conversation->Advise(ItemName);
  }
  LastText += "x";  // the first reading always differs, so it reaches the output
}

// The conversation stays held after a stop; DdeUnlink is what releases it.
void TBT_DDE_Client::SimStop() {
  TGrundBT::SimStop();
  Connected = 0;
  ItemAttached.clear();
}

void TBT_DDE_Client::Calculate() {
  if (!Conversation) return;
  if (!Connected) {
    if (timing::Time().TickCount() % 3000 == 0) {
      g_connecting = true;
      Connected = Conversation->SetLink() ? 1 : 0;
      if (Connected) {
        ItemAttached = ItemName;
        Conversation->Advise(ItemName);
      }
      g_connecting = false;
    }
    return;
  }
  // Reads the conversation's cache without a bus call; the text is empty until an answer or a
  // change signal has come.
  std::string t = Conversation->ItemText(ItemAttached);
  // With "12" left from the last run, SimStart made LastText "12x", so a reading of "12" still
  // counts as new and is written out.
  if (t != LastText) {
    LastText = t;
    SetOutputText(0, t);
  }
}

void TBT_DDE_Client::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  DrawVerticalTitle(canvas, "DDE", Selected ? clRed : clBlack);
}

int TBT_DDE_Client::EditProperties() {
  TBlockDialog dlg(*this);
  dlg.Dialog().SetHelpContext(0);
  dlg.AddAll(*this, Fields());
  dlg.AddOptions();
  return dlg.Show();
}

// Row names this class's own row, which hides the base's, so the block gets the two inputs of the
// poke client.
TBT_DDE_Client_Poke::TBT_DDE_Client_Poke() : TBT_DDE_Client(Row) {}

// The base runs first, as it updates the output and may restore the link that the poke needs. Text
// goes out when the clock falls: levels 0, 1, 1, 0 give one poke, at the last step. LastClock
// stands still while unconnected, so a fall during that time is sent at the first connected step.
void TBT_DDE_Client_Poke::Calculate() {
  TBT_DDE_Client::Calculate();
  if (!Connected || !Conversation) return;
  bool clk = GetDigitalInput(1);
  if (clk == LastClock) return;
  LastClock = clk;
  if (!clk) Conversation->Poke(ItemName, GetInputText(0));
}

// ---- server ----

namespace {
constexpr TPinNames kServerInputs{TPinNames::List, {}, "S"};
}

const TBlockClass TBT_DDE_Server::Row{
    .Name = "TBT_DDE_Server",
    .TypeName = {"DDE Server", "DDE server", "Serveur DDE"},
    .LibraryPage = "DDE.bib",
    .Prefix = {"DDES"},
    .Inputs = 4,
    .InputNames = kServerInputs,
    .HelpContext = 18859,
    .HasProperties = true,
    .Create = &Construct<TBT_DDE_Server>,
    .LibraryOrder = 1,
};

TBT_DDE_Server::TBT_DDE_Server() : TGrundBT(Row) {
  if (!ServerConv()) ServerConv() = std::make_unique<dde::ServerTopic>();
  ServerConv()->SetName("DDE");
}

TBT_DDE_Server::~TBT_DDE_Server() {
  ClearItems();
  if (g_active == this) g_active = nullptr;  // no turn is handed to a freed block
}

// Works from the stored names, so it removes the right items even after the board name, number or
// input count has changed.
void TBT_DDE_Server::ClearItems() {
  if (ServerConv())
    for (const std::string& item : Items) ServerConv()->RemoveItem(item);
  Items.clear();
}

// Appends to Items, so callers run ClearItems first. Board MAIN, prefix DDES and number 3 give
// MAIN_DDES3_S0, MAIN_DDES3_S1 and so on; a block without a positive number registers nothing.
void TBT_DDE_Server::CreateItems() {
  if (Number <= 0 || !ServerConv()) return;
  for (int n = 0; n < InputCount; ++n) {
    std::string name = BoardName + "_" + std::string(DesignatorPrefix) + std::to_string(Number) +
                       "_S" + std::to_string(n);
    ServerConv()->AddItem(name, "0");
    Items.push_back(name);
  }
}

// Leaves the block without items; DdeRefreshItems registers them under the new name.
void TBT_DDE_Server::DdeSetBoardName(const std::string& boardName) {
  BoardName = boardName;
  ClearItems();
}

void TBT_DDE_Server::DdeRefreshItems() {
  ClearItems();
  CreateItems();
}

void TBT_DDE_Server::SimStart() {
  TGrundBT::SimStart();
  g_mark = timing::Time().Counter();
  Current = 0;
}

void TBT_DDE_Server::Calculate() {
  timing::TimeSource& clock = timing::Time();
  int64_t now = clock.Counter();
  // True while less than one millisecond has passed: at 10,000,000 counts a second, 9,999 counts
  // are too few and 10,000 are enough.
  if ((now - g_mark) * 1000 < clock.Frequency()) return;
  // A set Toggle keeps the turn with its block. After A publishes, its next due call only clears
  // Toggle, and then B, if calculated next, finds it clear and takes over. A block on its own
  // therefore publishes at every second due call.
  if (!g_active || !g_active->Toggle) g_active = this;
  if (g_active != this) return;
  if (Toggle) {
    Toggle = false;
    return;
  }
  g_mark = now;
  if (InputCount <= 0) return;
  // Steps before publishing, so four inputs go out in the order 1, 2, 3, 0 after a start.
  Current = Current + 1 >= InputCount ? 0 : Current + 1;
  if ((size_t)Current < Items.size() && ServerConv()) {
    std::string t = GetInputText(Current);
    // Compares with the topic's text because a peer may have set the item; the input's own text is
    // then put back.
    if (t != ServerConv()->Text(Items[(size_t)Current]))
      ServerConv()->SetText(Items[(size_t)Current], t);
  }
  Toggle = true;
}

void TBT_DDE_Server::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  DrawVerticalTitle(canvas, "DDE", Selected ? clRed : clBlack);
}

const TFieldTable<TBT_DDE_Server>& TBT_DDE_Server::Fields() {
  using F = TFieldOf<TBT_DDE_Server>;
  using T = TBT_DDE_Server;
  // The number of inputs, 1..16, shown by position: a new count registers the items anew.
  static const TFieldTable<T> table =
      TFieldTable<T>{
          F::DialogOnly(
              "Inputs", [](const T& b) { return std::clamp(b.InputCount - 1, 0, 15); },
              [](T& b, int index) {
                b.ClearItems();
                // Position 3 means 4 inputs. The count must be set before CreateItems, which loops
                // over it.
                b.SetInputCount(std::clamp(index, 0, 15) + 1);
                b.CreateItems();
              })
              .ComboRow(
                  "Eing\xE4nge",
                  [] {
                    std::vector<std::string> counts;
                    for (int i = 1; i <= 16; ++i) counts.push_back(std::to_string(i));
                    return counts;
                  },
                  64),
      }
          .Shown({.Rows = {"Inputs"}, .Options = false, .TypeNameTitle = true});
  return table;
}

const TBlockFields* TBT_DDE_Server::ClassFields() const { return BlockFields<TBT_DDE_Server>(); }

std::span<const TBlockClass* const> DdeBlockTable() {
  static const TBlockClass* const rows[] = {&TBT_DDE_Server::Row, &TBT_DDE_Client::Row,
                                            &TBT_DDE_Client_Poke::Row};
  return rows;
}

void RegisterDdeClasses(TCircuitClassRegistry& registry) { registry.Register(DdeBlockTable()); }
