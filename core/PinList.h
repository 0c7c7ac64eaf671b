#pragma once
// A block's input or output pins: a fixed-size list read like a std::vector. The block owns the
// pins (both lists lie in one allocation, inputs first) and replaces a list as a whole when its
// count changes; the list itself is never copied or resized.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "core/BauteilPin.h"

class TPinList {
public:
  using value_type = TBauteilPin;
  using size_type = size_t;
  using reference = TBauteilPin&;
  using const_reference = const TBauteilPin&;
  using iterator = TBauteilPin*;
  using const_iterator = const TBauteilPin*;

  TPinList() = default;
  TPinList(const TPinList&) = delete;
  TPinList& operator=(const TPinList&) = delete;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  TBauteilPin& operator[](size_t i) { return data_[i]; }
  const TBauteilPin& operator[](size_t i) const { return data_[i]; }
  TBauteilPin& at(size_t i) { return data_[Checked(i)]; }
  const TBauteilPin& at(size_t i) const { return data_[Checked(i)]; }
  TBauteilPin& front() { return data_[0]; }
  const TBauteilPin& front() const { return data_[0]; }
  TBauteilPin& back() { return data_[size_ - 1]; }
  const TBauteilPin& back() const { return data_[size_ - 1]; }
  TBauteilPin* data() { return data_; }
  const TBauteilPin* data() const { return data_; }
  iterator begin() { return data_; }
  iterator end() { return data_ + size_; }
  const_iterator begin() const { return data_; }
  const_iterator end() const { return data_ + size_; }
  const_iterator cbegin() const { return data_; }
  const_iterator cend() const { return data_ + size_; }

private:
  friend class TIOBauteil;
  size_t Checked(size_t i) const {
    if (i >= size_) throw std::out_of_range("pin index");
    return i;
  }
  TBauteilPin* data_ = nullptr;
  uint32_t size_ = 0;  // at most the record's limit of pins per side
};
