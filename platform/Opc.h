#pragma once
// Industrial data servers reached by host, server name and item IDs: the operations the OPC
// client devices need (list the servers of a host, connect, one group of items per run, read
// and write one item, browse the item IDs), with results as error codes (0 success, negative
// failure).
//
// The real back end speaks OPC UA's binary protocol over TCP (opc.tcp, no security policy,
// anonymous session): a host is "name" or "name:port" (port 4840 when left out, this computer
// when empty); a server name is the endpoint URL its host's discovery reports
// ("opc.tcp://name:port/path"); an item ID is a node ID in its text form ("ns=1;s=Pump",
// "ns=2;i=1001"). Browsing lists the variables below the Objects folder, without the standard
// ones of namespace 0. Tests install `FakeOpc`.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ScopedBackend.h"

namespace opc {

constexpr int kOk = 0;
constexpr int kFail = -1;          // E_FAIL: no server, no connection
constexpr int kUnknownItem = -2;   // the server has no such item
constexpr int kBadType = -3;       // the value does not convert to the item's type
constexpr uint16_t kVtString = 8;  // canonical types are variant type numbers
constexpr uint16_t kQualityGood = 0xC0;

class Server {
public:
  virtual ~Server() = default;
  // A group of items read from the server's cache at `updateRate` ms.
  virtual int AddGroup(const std::string& name, bool active, int updateRate, uint32_t& group) = 0;
  virtual int RemoveGroup(uint32_t group) = 0;
  // On success fills the item's canonical type and its handle; on failure leaves both.
  virtual int AddItem(uint32_t group, const std::string& itemId, uint16_t& canonicalType,
                      uint32_t& serverHandle) = 0;
  // On success the value as text and its quality; on failure leaves both.
  virtual int Read(uint32_t group, uint32_t serverHandle, std::string& text, uint16_t& quality) = 0;
  // The text is converted to the item's type (by the server or the back end).
  virtual int Write(uint32_t group, uint32_t serverHandle, const std::string& text) = 0;
  // Every item ID of the server, flat.
  virtual int Browse(std::vector<std::string>& itemIds) = 0;
  // Whether a call may wait for a peer (the client then makes its calls off the step).
  virtual bool MayBlock() const { return true; }
};

class Backend {
public:
  virtual ~Backend() = default;
  // The servers the host offers (empty when it cannot be reached).
  virtual std::vector<std::string> ListServers(const std::string& host) = 0;
  // Null, with the reason in `error`, when the server cannot be reached.
  virtual std::unique_ptr<Server> Connect(const std::string& host, const std::string& server,
                                          std::string& error) = 0;
};

Backend& Current();
// Where the back end in use is kept; a ScopedBackend puts a test's there for its scope.
Backend*& BackendSlot();
using ScopedBackend = TScopedBackend<Backend, &BackendSlot>;

// OPC UA binary over TCP.
class UaBackend : public Backend {
public:
  // How long one request may take, all of its answer included, before the connection counts
  // as lost.
  int TimeoutMs = 3000;
  // How long connecting may take in all: the channel, the session and its activation.
  int ConnectTimeoutMs = 5000;
  std::vector<std::string> ListServers(const std::string& host) override;
  std::unique_ptr<Server> Connect(const std::string& host, const std::string& server,
                                  std::string& error) override;
};

// Servers in memory, keyed by host and name; items keep a type, a text value and a quality.
class FakeOpc : public Backend {
public:
  struct Item {
    uint16_t Type = 5;  // VT_R8
    std::string Value = "0";
    uint16_t Quality = kQualityGood;
  };
  struct Fake {
    std::map<std::string, Item> Items;                        // in browse order of their IDs
    std::vector<std::pair<std::string, std::string>> Writes;  // item, text
    int Reads = 0;
    int Groups = 0;  // groups open now
    std::vector<std::string> GroupNames;
    int GroupRate = 0;
    bool Reachable = true;
    // Calls take as long as a server on the network: the client makes them off the step, and
    // each read and write first runs this (on the client's calling thread).
    bool Slow = false;
    std::function<void()> BeforeCall;
  };
  std::map<std::pair<std::string, std::string>, Fake> Servers;
  int Connects = 0;

  Fake& Add(const std::string& host, const std::string& server) { return Servers[{host, server}]; }

  std::vector<std::string> ListServers(const std::string& host) override;
  std::unique_ptr<Server> Connect(const std::string& host, const std::string& server,
                                  std::string& error) override;
};

}  // namespace opc
