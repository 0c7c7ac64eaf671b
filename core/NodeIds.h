#pragma once
// Numbers for the nodes of a shared table, so that a field holding a node takes four bytes
// instead of a pointer. The owner of the table gives and takes back numbers under its own lock;
// reading the node of a number that is held needs no lock (a number's slot is written before the
// number is handed out and stays until it is taken back). 0 is no node.
#include <cstddef>
#include <cstdint>
#include <new>

class TNodeIds {
public:
  TNodeIds() = default;
  TNodeIds(const TNodeIds&) = delete;
  TNodeIds& operator=(const TNodeIds&) = delete;

  void* operator[](uint32_t id) const { return chunks_[id >> kBits][id & kMask]; }

  // Caller holds the owner's lock.
  uint32_t Add(void* node) {
    uint32_t id;
    if (freeHead_) {
      id = freeHead_;
      freeHead_ = (uint32_t)(reinterpret_cast<uintptr_t>(chunks_[id >> kBits][id & kMask]) >> 1);
    } else {
      if (next_ >= kChunks << kBits) throw std::bad_alloc();
      id = next_;
      if (!chunks_[id >> kBits]) chunks_[id >> kBits] = new void*[size_t(1) << kBits]();
      ++next_;
    }
    chunks_[id >> kBits][id & kMask] = node;
    return id;
  }
  // A taken-back number's slot links to the next free one (tagged with the low bit).
  void Remove(uint32_t id) noexcept {
    chunks_[id >> kBits][id & kMask] = reinterpret_cast<void*>((uintptr_t(freeHead_) << 1) | 1u);
    freeHead_ = id;
  }

private:
  static constexpr unsigned kBits = 12;
  static constexpr uint32_t kMask = (1u << kBits) - 1;
  static constexpr size_t kChunks = size_t(1) << 12;  // 2^24 numbers
  void** chunks_[kChunks] = {};
  uint32_t freeHead_ = 0;
  uint32_t next_ = 1;
};
