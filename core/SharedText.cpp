#include "core/SharedText.h"

#include <mutex>
#include <unordered_map>

#include "core/NodeIds.h"

namespace {
struct Node {
  std::string text;
  size_t refs;
  uint32_t id;
};
// The texts held now, by their characters and by their numbers. Blocks may be made on any thread
// (a project read in the background), so the table has a lock; it is never destroyed, so that
// texts of objects destroyed at exit can still let go of their node.
struct Table {
  std::mutex lock;
  std::unordered_map<std::string_view, Node*> nodes;  // key: the node's own text
  TNodeIds ids;
};
Table& Texts() {
  static Table* table = new Table;
  return *table;
}
}  // namespace

const std::string& TSharedText::Empty() {
  static const std::string* empty = new std::string;
  return *empty;
}

const std::string& TSharedText::Text(uint32_t id) {
  return static_cast<Node*>(Texts().ids[id])->text;
}

void TSharedText::Assign(std::string_view s) {
  uint32_t id = 0;
  if (!s.empty()) {
    Table& t = Texts();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.nodes.find(s);
    if (it != t.nodes.end()) {
      ++it->second->refs;
      id = it->second->id;
    } else {
      auto* n = new Node{std::string(s), 1, 0};
      try {
        n->id = t.ids.Add(n);
        t.nodes.emplace(std::string_view(n->text), n);
      } catch (...) {
        if (n->id) t.ids.Remove(n->id);
        delete n;
        throw;
      }
      id = n->id;
    }
  }
  // Released after the new one is taken: assigning a text its own characters keeps its node.
  Release(id_);
  id_ = id;
}

void TSharedText::Retain(uint32_t id) {
  if (!id) return;
  Table& t = Texts();
  std::lock_guard<std::mutex> guard(t.lock);
  ++static_cast<Node*>(t.ids[id])->refs;
}

void TSharedText::Release(uint32_t id) {
  if (!id) return;
  Table& t = Texts();
  Node* n;
  {
    std::lock_guard<std::mutex> guard(t.lock);
    n = static_cast<Node*>(t.ids[id]);
    if (--n->refs > 0) return;
    t.nodes.erase(std::string_view(n->text));
    t.ids.Remove(id);
  }
  delete n;
}

size_t TSharedText::DistinctTexts() {
  Table& t = Texts();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.nodes.size();
}
