#pragma once
// A list of object pointers in half the room: while every pointer lies within 16 GiB of the
// first one (nearly always: the objects come from one heap), each is kept as a 32-bit distance
// from it; a pointer that does not fit turns the list into plain pointers. Reads like a vector of
// pointers (size, [], range for).
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

template <class T>
class TCompactPtrList {
public:
  class const_iterator {
  public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T*;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = T*;
    const_iterator() = default;
    const_iterator(const TCompactPtrList* list, size_t i) : list_(list), i_(i) {}
    T* operator*() const { return (*list_)[i_]; }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator t = *this;
      ++i_;
      return t;
    }
    const_iterator& operator--() {
      --i_;
      return *this;
    }
    const_iterator& operator+=(difference_type n) {
      i_ += (size_t)n;
      return *this;
    }
    const_iterator operator+(difference_type n) const { return {list_, i_ + (size_t)n}; }
    difference_type operator-(const const_iterator& o) const {
      return (difference_type)(i_ - o.i_);
    }
    T* operator[](difference_type n) const { return (*list_)[i_ + (size_t)n]; }
    bool operator==(const const_iterator& o) const { return i_ == o.i_; }
    bool operator!=(const const_iterator& o) const { return i_ != o.i_; }
    bool operator<(const const_iterator& o) const { return i_ < o.i_; }

  private:
    const TCompactPtrList* list_ = nullptr;
    size_t i_ = 0;
  };
  using value_type = T*;
  using iterator = const_iterator;

  size_t size() const { return wide_ ? wideList_.size() : narrow_.size(); }
  bool empty() const { return size() == 0; }
  T* operator[](size_t i) const {
    if (wide_) return wideList_[i];
    return reinterpret_cast<T*>(base_ + (uintptr_t)(intptr_t)narrow_[i] * kUnit);
  }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  // Empty, with its memory given back.
  void clear() {
    narrow_ = std::vector<int32_t>();
    wideList_ = std::vector<T*>();
    wide_ = false;
  }
  // Room for n pointers without a further allocation (unless one does not fit).
  void reserve(size_t n) {
    if (wide_) wideList_.reserve(n);
    else narrow_.reserve(n);
  }
  void push_back(T* p) {
    if (!wide_) {
      const uintptr_t a = reinterpret_cast<uintptr_t>(p);
      if (narrow_.empty()) base_ = a;
      const intptr_t d = (intptr_t)(a - base_);
      if (d % (intptr_t)kUnit == 0 && d / (intptr_t)kUnit >= INT32_MIN &&
          d / (intptr_t)kUnit <= INT32_MAX) {
        narrow_.push_back((int32_t)(d / (intptr_t)kUnit));
        return;
      }
      Widen();
    }
    wideList_.push_back(p);
  }
  // The pointers are kept as 32-bit distances.
  bool IsCompact() const { return !wide_; }

private:
  // Distances in units of 8 bytes (objects from the heap are aligned so; any other pointer
  // makes the list wide).
  static constexpr uintptr_t kUnit = 8;
  void Widen() {
    std::vector<T*> all;
    all.reserve(narrow_.capacity() > narrow_.size() ? narrow_.capacity() : narrow_.size() + 1);
    for (size_t i = 0; i < narrow_.size(); ++i) all.push_back((*this)[i]);
    narrow_ = std::vector<int32_t>();
    wideList_.swap(all);
    wide_ = true;
  }
  std::vector<int32_t> narrow_;
  std::vector<T*> wideList_;
  uintptr_t base_ = 0;
  bool wide_ = false;
};
