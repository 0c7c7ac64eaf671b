#pragma once
// Data exchange between programs by service, topic and item, carried on the D-Bus session bus.
//
// How the three names map:
//   service -> bus name: the service itself when it contains a dot (any D-Bus service), else
//              "org.quandrel.dde." + the service (characters other than letters, digits, "_"
//              and "-" become "_"; a leading digit gets a "_" in front);
//   topic   -> object path: "/" + the topic (characters other than letters, digits and "_"
//              become "_");
//   item    -> a string property of the interface "org.quandrel.dde.Items" at that path, read
//              and written through org.freedesktop.DBus.Properties; a changed item is announced
//              with PropertiesChanged.
// The program's own server topic is offered under the service `OwnServiceName()`.
//
// Client conversations are shared by every client with the same service and topic; their item
// texts are cached from the announcements, so reading an item in a step costs no bus call.
// Everything runs on the GUI thread: Qt delivers the bus's messages there.
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace dde {

inline constexpr const char* kInterface = "org.quandrel.dde.Items";
// The longest item text a peer may announce, answer or set (characters); a longer one is
// dropped and the item keeps the text it had.
inline constexpr int kMaxItemText = 64 * 1024;

std::string BusName(const std::string& service);
std::string ObjectPath(const std::string& topic);
// The program's service name (its executable's name unless set).
std::string OwnServiceName();
void SetOwnServiceName(const std::string& name);

// Calls of the client conversations still waiting for the server's answer.
int PendingCalls();
// For runs that must not depend on the bus's speed (the command-line tool): lets the bus's
// messages in until no call waits for its answer, at most `limit` of real time; true when none
// waits. Needs the application object.
bool Settle(std::chrono::milliseconds limit);

// One conversation with a server's topic.
class ClientConversation : public QObject {
  Q_OBJECT
public:
  ClientConversation(std::string service, std::string topic);
  ~ClientConversation() override;

  const std::string& Service() const { return service_; }
  const std::string& Topic() const { return topic_; }
  // Establishes the link: true when the service is on the bus. Watches it from then on.
  bool SetLink();
  bool Linked() const { return linked_; }
  // The item's text as last announced or read (empty until the server's first answer).
  std::string ItemText(const std::string& item);
  // Starts a hot link on the item: its text is asked for and followed from then on. No call
  // waits for the server (which may be this program).
  void Advise(const std::string& item);
  // Sends text to the item without waiting (the answer is counted in `PendingCalls`).
  void Poke(const std::string& item, const std::string& text);
  // Called when the server leaves the bus.
  std::function<void()> OnClose;

private slots:
  void Changed(const QString& interface, const QVariantMap& changed,
               const QStringList& invalidated);
  void OwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

private:
  // Asks the server for the item's text; the answer fills the cache when it comes.
  void Ask(const std::string& item);
  std::string service_, topic_, bus_, path_;
  bool linked_ = false;
  bool watching_ = false;
  struct Entry {
    std::string text;
    bool announced = false;  // an announcement came: an older answer does not overwrite it
  };
  std::map<std::string, Entry> items_;
  int links_ = 0;
};

// The program's one server topic: named items whose text can be set (and read and written by
// other programs).
class ServerTopic {
public:
  ServerTopic();
  ~ServerTopic();
  // Names the topic; the object is offered again under the new path.
  void SetName(const std::string& topic);
  const std::string& Name() const { return name_; }
  void AddItem(const std::string& item, const std::string& text);
  void RemoveItem(const std::string& item);
  bool HasItem(const std::string& item) const;
  std::string Text(const std::string& item) const;
  // A changed text is announced to linked clients.
  void SetText(const std::string& item, const std::string& text);
  std::vector<std::string> Items() const;
  // Whether the topic is on the bus (the service name could be taken and the object offered).
  bool Offered() const;

  struct Impl;

private:
  void Offer();
  std::unique_ptr<Impl> impl_;
  std::string name_;
};

}  // namespace dde
