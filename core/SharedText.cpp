#include "core/SharedText.h"

#include <mutex>
#include <unordered_map>

namespace {
// The texts held now, by their characters. Blocks may be made on any thread (a project read in
// the background), so the table has a lock; it is never destroyed, so that texts of objects
// destroyed at exit can still let go of their node.
struct Table {
  std::mutex lock;
  std::unordered_map<std::string_view, void*> nodes;  // key: the node's own text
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

void TSharedText::Assign(std::string_view s) {
  Node* n = nullptr;
  if (!s.empty()) {
    Table& t = Texts();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.nodes.find(s);
    if (it != t.nodes.end()) {
      n = static_cast<Node*>(it->second);
      ++n->refs;
    } else {
      n = new Node{std::string(s), 1};
      t.nodes.emplace(std::string_view(n->text), n);
    }
  }
  // Released after the new one is taken: assigning a text its own characters keeps its node.
  Release(node_);
  node_ = n;
}

void TSharedText::Retain(Node* n) {
  if (!n) return;
  std::lock_guard<std::mutex> guard(Texts().lock);
  ++n->refs;
}

void TSharedText::Release(Node* n) {
  if (!n) return;
  Table& t = Texts();
  {
    std::lock_guard<std::mutex> guard(t.lock);
    if (--n->refs > 0) return;
    t.nodes.erase(std::string_view(n->text));
  }
  delete n;
}

size_t TSharedText::DistinctTexts() {
  Table& t = Texts();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.nodes.size();
}
