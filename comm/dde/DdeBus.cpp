/*
 * Carries the service, topic and item exchange over the D-Bus session bus: a service becomes a bus
 * name, a topic an object path and an item a property. A ClientConversation must be linked before
 * it can advise or poke; it keeps a cache of item texts, filled by the answers to its Get calls
 * and by change signals, and reading an item only looks there. A ServerTopic holds the published
 * texts, answers property calls through a TopicObject and signals changes. Answers and signals
 * arrive through the Qt event loop, so nothing comes in while it does not run.
 */
#include "comm/dde/DdeBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <fstream>
#include <memory>

#include "platform/Cp1252.h"
#include "platform/Memory.h"

namespace dde {

namespace {
// Q and S convert at the border: the program's strings are in code page 1252, those of Qt in
// Unicode.
QString Q(const std::string& cp) { return QString::fromStdString(cp1252::ToUtf8(cp)); }
std::string S(const QString& q) { return cp1252::FromUtf8(q.toStdString()); }

// Tests plain ASCII ranges, so accented code page letters are refused. The dash is optional
// because D-Bus allows it in bus names but not in object paths.
bool Keep(char c, bool dash) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         (dash && c == '-');
}

// Makes one valid bus name element, which may be neither empty nor start with a digit: "My App"
// becomes "My_App" and "4you" becomes "_4you". Different texts can end up equal, as "a b" and
// "a_b" do.
std::string Element(const std::string& text, bool dash) {
  std::string out;
  for (char c : text) out += Keep(c, dash) ? c : '_';
  if (out.empty() || (out[0] >= '0' && out[0] <= '9')) out.insert(out.begin(), '_');
  return out;
}

std::string& OwnName() {
  static std::string name;
  return name;
}

const char* const kProperties = "org.freedesktop.DBus.Properties";

// Client conversations share one connection of their own, so that a server of this program
// answers them through the bus like any other client.
QDBusConnection ClientBus() {
  return QDBusConnection::connectToBus(QDBusConnection::SessionBus, "quandrel-dde-client");
}
// Qt returns the connection already open under this name, so repeated calls share one.
QDBusConnection ServerBus() {
  return QDBusConnection::connectToBus(QDBusConnection::SessionBus, "quandrel-dde-server");
}
// Qt's bus classes need the application object. It can already be gone when static objects are
// destroyed at program end, so destructors ask here too.
bool BusUsable() { return QCoreApplication::instance() != nullptr; }

int g_pending = 0;  // GUI thread only

// Counts the call until its answer (or error, or time-out) has come.
QDBusPendingCallWatcher* Watch(const QDBusPendingCall& call, QObject* parent) {
  auto* watch = new QDBusPendingCallWatcher(call, parent);
  ++g_pending;
  // Once, at the answer or when the watcher goes first (its conversation was freed).
  auto counted = std::make_shared<bool>(true);
  // Both connections below copy this lambda, so the flag is held by a shared pointer; with a bool
  // per copy, one call would be counted down twice.
  auto done = [counted] {
    if (*counted) --g_pending;
    *counted = false;
  };
  QObject::connect(watch, &QDBusPendingCallWatcher::finished, done);
  QObject::connect(watch, &QObject::destroyed, done);
  return watch;
}

// A text from a peer, when it is not too long to take. The pages a dropped one took go back
// to the system at once.
bool Acceptable(const QString& text) {
  if (text.size() <= kMaxItemText) return true;
  memory::ReleaseFreed();
  return false;
}
}  // namespace

int PendingCalls() { return g_pending; }

// Runs the event loop until no call is pending, and returns false if some still are at the limit.
// The first pass runs even with nothing pending, which delivers signals that have already arrived.
// Other event handlers can run inside this call.
bool Settle(std::chrono::milliseconds limit) {
  if (!BusUsable()) return true;
  QDeadlineTimer bound(limit.count());
  QCoreApplication::processEvents();
  while (g_pending > 0) {
    if (bound.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  }
  return true;
}

// A service with a dot is taken as a complete bus name and used unchanged; others become one
// element under the program's prefix.
std::string BusName(const std::string& service) {
  if (service.find('.') != std::string::npos) return service;
  return "org.quandrel.dde." + Element(service, true);
}

std::string ObjectPath(const std::string& topic) {
  if (topic.empty()) return "/";
  std::string out;
  // A slash is replaced too, so a topic is a single path element: "a/b" gives "/a_b". A leading
  // digit may stay, as object paths allow it.
  for (char c : topic) out += Keep(c, false) ? c : '_';
  return "/" + out;
}

// Prefers the name that was set, then the process name, which Linux cuts to 15 characters, then a
// fixed one.
std::string OwnServiceName() {
  if (!OwnName().empty()) return OwnName();
  std::ifstream comm("/proc/self/comm");
  std::string name;
  std::getline(comm, name);
  return name.empty() ? "quandrel40" : name;
}

// Takes effect only before a topic has registered its bus name, because Offer does not ask again
// after that.
void SetOwnServiceName(const std::string& name) { OwnName() = name; }

// ---- client ----

ClientConversation::ClientConversation(std::string service, std::string topic)
    : service_(std::move(service)),
      topic_(std::move(topic)),
      bus_(BusName(service_)),
      path_(ObjectPath(topic_)) {}

ClientConversation::~ClientConversation() {
  if (watching_ && BusUsable()) {
    QDBusConnection bus = ClientBus();
    bus.disconnect(QString::fromStdString(bus_), QString::fromStdString(path_), kProperties,
                   "PropertiesChanged", this, SLOT(Changed(QString, QVariantMap, QStringList)));
    bus.disconnect("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                   "NameOwnerChanged", this, SLOT(OwnerChanged(QString, QString, QString)));
  }
}

bool ClientConversation::SetLink() {
  // Cleared first, so each early return below leaves the conversation unlinked.
  linked_ = false;
  if (!BusUsable()) return false;
  QDBusConnection bus = ClientBus();
  if (!bus.isConnected() || !bus.interface()) return false;
  // Asks only whether the service is on the bus; a true result from SetLink does not show that the
  // topic or an item exists.
  QDBusReply<bool> there = bus.interface()->isServiceRegistered(QString::fromStdString(bus_));
  if (!there.isValid() || !there.value()) return false;
  // The signal connections last until the destructor, so linking again must not add them again.
  if (!watching_) {
    bus.connect(QString::fromStdString(bus_), QString::fromStdString(path_), kProperties,
                "PropertiesChanged", this, SLOT(Changed(QString, QVariantMap, QStringList)));
    bus.connect("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "NameOwnerChanged", this, SLOT(OwnerChanged(QString, QString, QString)));
    watching_ = true;
  }
  // A new link starts with an empty cache, so items have to be advised again after it.
  items_.clear();
  // The number lets Ask recognise answers to calls made under an earlier link.
  ++links_;
  linked_ = true;
  return true;
}

// Sends the Get without waiting; the answer, an error or the 3000 ms time-out reaches the handler
// below later. The item is captured by value because the caller's string may be gone by then.
void ClientConversation::Ask(const std::string& item) {
  QDBusMessage call = QDBusMessage::createMethodCall(
      QString::fromStdString(bus_), QString::fromStdString(path_), kProperties, "Get");
  call << QString(kInterface) << Q(item);
  auto* watch = Watch(ClientBus().asyncCall(call, 3000), this);
  int link = links_;
  connect(watch, &QDBusPendingCallWatcher::finished, this,
          [this, item, link](QDBusPendingCallWatcher* w) {
            // The watcher is still emitting its signal here, so it may not be deleted directly.
            w->deleteLater();
            QDBusMessage reply = w->reply();
            // An answer from before the link was set up again is stale.
            if (link != links_ || !linked_ || reply.type() != QDBusMessage::ReplyMessage ||
                reply.arguments().isEmpty())
              return;
            QVariant v = reply.arguments().first();
            // Get returns its value wrapped in a variant, which is opened before the text is read.
            if (v.canConvert<QDBusVariant>()) v = v.value<QDBusVariant>().variant();
            QString text = v.toString();
            if (!Acceptable(text)) return;
            auto it = items_.find(item);
            // A text that came with a change signal is kept, and the answer to the first Get no
            // longer replaces it.
            if (it != items_.end() && !it->second.announced) it->second.text = S(text);
          });
}

void ClientConversation::Advise(const std::string& item) {
  if (!linked_ || items_.count(item)) return;
  // The entry must exist before the call, since answers and change signals only fill items found
  // in the map. It also makes a second Advise of the same item do nothing.
  items_[item] = Entry{};
  Ask(item);
}

// Gives the same empty text for an item not advised and for one not answered yet.
std::string ClientConversation::ItemText(const std::string& item) {
  auto it = items_.find(item);
  return it == items_.end() ? std::string() : it->second.text;
}

// Leaves the cache alone and ignores the outcome; an advised item shows the new text once the
// server signals the change.
void ClientConversation::Poke(const std::string& item, const std::string& text) {
  if (!linked_) return;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QString::fromStdString(bus_), QString::fromStdString(path_), kProperties, "Set");
  call << QString(kInterface) << Q(item) << QVariant::fromValue(QDBusVariant(Q(text)));
  auto* watch = Watch(ClientBus().asyncCall(call, 3000), this);
  QObject::connect(watch, &QDBusPendingCallWatcher::finished, watch, &QObject::deleteLater);
}

void ClientConversation::Changed(const QString& interface, const QVariantMap& changed,
                                 const QStringList&) {
  // The same signal serves other interfaces on this path, so the interface it names has to be
  // checked.
  if (interface != kInterface) return;
  for (auto it = changed.begin(); it != changed.end(); ++it) {
    auto entry = items_.find(S(it.key()));
    if (entry == items_.end()) continue;
    QString text = it.value().toString();
    // A text that is too long leaves the previous one in place.
    if (Acceptable(text)) entry->second = Entry{S(text), true};
  }
}

void ClientConversation::OwnerChanged(const QString& name, const QString&,
                                      const QString& newOwner) {
  // The bus reports owner changes for other names as well; an empty new owner means that the name
  // has left the bus. Testing linked_ limits OnClose to one call for each link.
  if (name.toStdString() != bus_ || !newOwner.isEmpty() || !linked_) return;
  // Unlinked before OnClose runs, so the callback already sees the final state and late answers
  // are dropped.
  linked_ = false;
  items_.clear();
  if (OnClose) OnClose();
}

// ---- server ----

class TopicObject : public QDBusVirtualObject {
public:
  explicit TopicObject(ServerTopic& topic) : topic_(topic) {}

  // Item names may hold characters that are special in XML, so they are escaped: "A&B" is written
  // as "A&amp;B".
  QString introspect(const QString&) const override {
    QString xml = QString("<interface name=\"%1\">").arg(kInterface);
    for (const std::string& item : topic_.Items())
      xml += QString("<property name=\"%1\" type=\"s\" access=\"readwrite\"/>")
                 .arg(Q(item).toHtmlEscaped());
    return xml + "</interface>";
  }

  // Returning true means that a reply has been sent, errors included; false leaves the message to
  // Qt.
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != kProperties) return false;
    const QList<QVariant> args = message.arguments();
    auto unknown = [&](const QString& what) {
      connection.send(message.createErrorReply("org.freedesktop.DBus.Error.UnknownProperty", what));
      return true;
    };
    if (message.member() == "Get" && args.size() == 2) {
      std::string item = S(args[1].toString());
      if (!topic_.HasItem(item)) return unknown(args[1].toString());
      connection.send(message.createReply(QVariant::fromValue(QDBusVariant(Q(topic_.Text(item))))));
      return true;
    }
    if (message.member() == "Set" && args.size() == 3) {
      std::string item = S(args[1].toString());
      if (!topic_.HasItem(item)) return unknown(args[1].toString());
      QVariant v = args[2];
      if (v.canConvert<QDBusVariant>()) v = v.value<QDBusVariant>().variant();
      QString text = v.toString();
      if (!Acceptable(text)) {
        connection.send(
            message.createErrorReply("org.freedesktop.DBus.Error.LimitsExceeded", "text too long"));
        return true;
      }
      // SetText sends its change signal first, so the signal leaves before the reply to the
      // caller.
      topic_.SetText(item, S(text));
      connection.send(message.createReply());
      return true;
    }
    if (message.member() == "GetAll") {
      QVariantMap all;
      for (const std::string& item : topic_.Items()) all.insert(Q(item), Q(topic_.Text(item)));
      connection.send(message.createReply(QVariant::fromValue(all)));
      return true;
    }
    return false;
  }

private:
  ServerTopic& topic_;
};

struct ServerTopic::Impl {
  std::map<std::string, std::string> Items;
  std::unique_ptr<TopicObject> Object;
  std::string Path;     // where the object is offered; empty: not offered
  std::string Service;  // the bus name taken
};

ServerTopic::ServerTopic() : impl_(std::make_unique<Impl>()) {}

ServerTopic::~ServerTopic() {
  if (!impl_->Path.empty() && BusUsable())
    ServerBus().unregisterObject(QString::fromStdString(impl_->Path));
  if (!impl_->Service.empty() && BusUsable())
    ServerBus().unregisterService(QString::fromStdString(impl_->Service));
}

// Can be called repeatedly: it does only what is still missing, so a bus name or path that could
// not be taken is tried again at the next call. AddItem relies on this by calling it for each
// item.
void ServerTopic::Offer() {
  if (!BusUsable()) return;
  QDBusConnection bus = ServerBus();
  if (!bus.isConnected()) return;
  if (impl_->Service.empty()) {
    std::string service = BusName(OwnServiceName());
    if (bus.registerService(QString::fromStdString(service))) impl_->Service = service;
  }
  std::string path = ObjectPath(name_);
  if (impl_->Path == path) return;
  // Reached with a path set only after the topic was renamed; the object then moves to the new
  // path.
  if (!impl_->Path.empty()) bus.unregisterObject(QString::fromStdString(impl_->Path));
  // Emptied before registering, so a failure leaves the topic marked as not offered.
  impl_->Path.clear();
  if (!impl_->Object) impl_->Object = std::make_unique<TopicObject>(*this);
  if (bus.registerVirtualObject(QString::fromStdString(path), impl_->Object.get(),
                                QDBusConnection::SingleNode))
    impl_->Path = path;
}

void ServerTopic::SetName(const std::string& topic) {
  name_ = topic;
  // A topic without items stays off the bus; its first AddItem offers it.
  if (!impl_->Items.empty()) Offer();
}

void ServerTopic::AddItem(const std::string& item, const std::string& text) {
  impl_->Items[item] = text;
  Offer();
}

// The bus name and the path stay taken even when the last item goes.
void ServerTopic::RemoveItem(const std::string& item) { impl_->Items.erase(item); }

bool ServerTopic::HasItem(const std::string& item) const { return impl_->Items.count(item) > 0; }

std::string ServerTopic::Text(const std::string& item) const {
  auto it = impl_->Items.find(item);
  return it == impl_->Items.end() ? std::string() : it->second;
}

// An unknown item is ignored, and an equal text sends nothing: setting "5" twice gives one signal.
// The text is stored even when the topic is not offered, so a later Get finds it.
void ServerTopic::SetText(const std::string& item, const std::string& text) {
  auto it = impl_->Items.find(item);
  if (it == impl_->Items.end() || it->second == text) return;
  it->second = text;
  if (impl_->Path.empty() || !BusUsable()) return;
  QDBusMessage signal = QDBusMessage::createSignal(QString::fromStdString(impl_->Path), kProperties,
                                                   "PropertiesChanged");
  QVariantMap changed;
  changed.insert(Q(item), Q(text));
  // The last argument lists properties named without a value; it is empty because the new text
  // travels in the map.
  signal << QString(kInterface) << changed << QStringList();
  ServerBus().send(signal);
}

std::vector<std::string> ServerTopic::Items() const {
  std::vector<std::string> out;
  for (auto& [k, v] : impl_->Items) out.push_back(k);
  return out;
}

// Peers need both the bus name and the path to reach the topic, and either can fail on its own.
bool ServerTopic::Offered() const { return !impl_->Path.empty() && !impl_->Service.empty(); }

}  // namespace dde
