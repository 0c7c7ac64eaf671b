/*
 * Hands out the back end in use and supplies one that lives in memory. Current gives the back end
 * placed in the slot, or else a shared UaBackend. FakeOpc looks a server up by host and name and
 * returns a FakeServer that works directly on that server's Fake record, so what a client writes,
 * reads and opens shows up there at once. The FakeOpc therefore has to outlive the connections it
 * gave out.
 */
#include "platform/Opc.h"

namespace opc {

namespace {
Backend* g_current = nullptr;

class FakeServer : public Server {
public:
  explicit FakeServer(FakeOpc::Fake& f) : f_(f) {}
  // Groups still open on this connection leave the shared count, while those of other connections
  // to the same Fake stay.
  ~FakeServer() override { f_.Groups -= groups_; }

  int AddGroup(const std::string& name, bool, int updateRate, uint32_t& group) override {
    ++f_.Groups;
    ++groups_;
    f_.GroupNames.push_back(name);
    f_.GroupRate = updateRate;
    // Numbers come from the names ever added, so a removed group's number is not reused.
    group = (uint32_t)f_.GroupNames.size();
    return kOk;
  }
  int RemoveGroup(uint32_t) override {
    if (groups_ == 0) return kFail;
    --f_.Groups;
    --groups_;
    return kOk;
  }
  int AddItem(uint32_t, const std::string& id, uint16_t& type, uint32_t& handle) override {
    auto it = f_.Items.find(id);
    if (it == f_.Items.end()) return kUnknownItem;
    type = it->second.Type;
    // Keeps the ID, not a pointer, so Find notices an item that has since gone from the map.
    handles_.push_back(id);
    handle = (uint32_t)handles_.size();
    return kOk;
  }
  bool MayBlock() const override { return f_.Slow; }
  int Read(uint32_t, uint32_t handle, std::string& text, uint16_t& quality) override {
    if (f_.BeforeCall) f_.BeforeCall();
    const FakeOpc::Item* item = Find(handle);
    if (!item) return kFail;
    ++f_.Reads;
    text = item->Value;
    quality = item->Quality;
    return kOk;
  }
  int Write(uint32_t, uint32_t handle, const std::string& text) override {
    if (f_.BeforeCall) f_.BeforeCall();
    if (handle == 0 || handle > handles_.size()) return kFail;
    f_.Writes.emplace_back(handles_[handle - 1], text);
    f_.Items[handles_[handle - 1]].Value = text;
    return kOk;
  }
  int Browse(std::vector<std::string>& ids) override {
    ids.clear();
    for (auto& [id, item] : f_.Items) ids.push_back(id);
    return kOk;
  }

private:
  const FakeOpc::Item* Find(uint32_t handle) const {
    if (handle == 0 || handle > handles_.size()) return nullptr;
    auto it = f_.Items.find(handles_[handle - 1]);
    return it == f_.Items.end() ? nullptr : &it->second;
  }
  FakeOpc::Fake& f_;
  int groups_ = 0;
  std::vector<std::string> handles_;  // handle n = entry n - 1
};
}  // namespace

Backend& Current() {
  if (g_current) return *g_current;
  // Built on first use and then shared, so changed timeouts apply to later connections too.
  static UaBackend ua;
  return ua;
}

Backend*& BackendSlot() { return g_current; }

std::vector<std::string> FakeOpc::ListServers(const std::string& host) {
  std::vector<std::string> out;
  for (auto& [key, f] : Servers)
    if (key.first == host && f.Reachable) out.push_back(key.second);
  return out;
}

std::unique_ptr<Server> FakeOpc::Connect(const std::string& host, const std::string& server,
                                         std::string& error) {
  auto it = Servers.find({host, server});
  if (it == Servers.end() || !it->second.Reachable) {
    error = "server " + server + " not found on " + (host.empty() ? "this computer" : host);
    return nullptr;
  }
  ++Connects;
  return std::make_unique<FakeServer>(it->second);
}

}  // namespace opc
