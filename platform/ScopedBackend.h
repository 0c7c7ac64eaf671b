#pragma once
// A back end of the platform layer installed for a scope (a test's fake), the previous one put
// back at its end. A module names the slot its Current() reads:
//
//   Backend*& BackendSlot();
//   using ScopedBackend = TScopedBackend<Backend, &BackendSlot>;
template <class Backend, Backend*& (*Slot)()>
class TScopedBackend {
public:
  explicit TScopedBackend(Backend& b) : old_(Slot()) { Slot() = &b; }
  ~TScopedBackend() { Slot() = old_; }
  TScopedBackend(const TScopedBackend&) = delete;
  TScopedBackend& operator=(const TScopedBackend&) = delete;

private:
  Backend* old_;
};
