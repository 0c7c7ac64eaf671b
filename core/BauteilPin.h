#pragma once
// One pin of a block: its tip, name, inversion, values and, once the simulation is prepared,
// where its net is driven from.
#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/EvalEntry.h"        // pinlevel
#include "services/ValueStream.h"  // Extended

class TSegment;
class TBauteilPin;

// A pin name: at most 10 characters, kept inside the pin so that telling a string pin ("$")
// from a number pin reads the same cache line as the pin's value. Longer texts are cut; a name
// ends at its first NUL character.
class TPinName {
public:
  static constexpr size_t Capacity = 10;

  TPinName() = default;
  explicit TPinName(std::string_view s) { assign(s); }
  TPinName& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
  TPinName& operator=(const std::string& s) { return *this = std::string_view(s); }
  TPinName& operator=(const char* s) { return *this = std::string_view(s); }

  size_t size() const {
    const void* end = std::memchr(chars_, 0, Capacity);
    return end ? size_t(static_cast<const char*>(end) - chars_) : Capacity;
  }
  size_t length() const { return size(); }
  bool empty() const { return chars_[0] == '\0'; }
  char operator[](size_t i) const { return chars_[i]; }
  char front() const { return chars_[0]; }
  void clear() { std::memset(chars_, 0, Capacity); }

  std::string_view view() const { return std::string_view(chars_, size()); }
  std::string str() const { return std::string(view()); }
  operator std::string_view() const { return view(); }
  operator std::string() const { return str(); }

  friend bool operator==(const TPinName& a, const TPinName& b) { return a.view() == b.view(); }
  friend bool operator==(const TPinName& a, std::string_view b) { return a.view() == b; }
  friend std::string operator+(const TPinName& a, std::string_view b) {
    std::string s(a.view());
    s += b;
    return s;
  }
  friend std::string operator+(std::string_view a, const TPinName& b) {
    std::string s(a);
    s += b.view();
    return s;
  }
  friend std::ostream& operator<<(std::ostream& os, const TPinName& n) { return os << n.view(); }

private:
  void assign(std::string_view s) {
    size_t n = s.size() < Capacity ? s.size() : Capacity;
    clear();
    std::memcpy(chars_, s.data(), n);
  }
  char chars_[Capacity] = {};  // unused characters are 0
};

// A pin's number value. It lives in the pin until the simulation is prepared; then the board
// keeps the values of all outputs side by side in evaluation order (what a step reads lies close
// together) and the pin refers to its place there. Reads and writes look like those of an
// Extended; a copy is a value of its own.
//
// The 10 bytes an Extended stores hold either the value itself or, while it lives on the board,
// the address of its place there, so a prepared pin carries no unused copy. Only the 11 bytes up
// to the flag belong to the value: the pin's next fields follow in the rest of its 16. The
// compiler takes an Extended store for one of 16 bytes, so a value in the pin is written with
// exactly its 10 bytes; a value on the board is a whole Extended of its own.
//
// An output that only ever carries logic levels (a gate's, a flip-flop's) keeps a byte on the
// board instead (0 or 1): what the step reads and writes is then one byte, and its 80-bit value
// (exactly the FPU's 5.0 or 0.0) is made only when something asks for it.
class alignas(16) TPinValue {
public:
  TPinValue() { StoreOwn(0); }
  TPinValue(Extended v) { StoreOwn(v); }
  TPinValue(const TPinValue& other) {
    if (other.homed_ == kLevel) pinlevel::Store(*Own(), other.IsHigh());
    else std::memcpy(bytes_, other.Where(), kValueBytes);
  }
  TPinValue& operator=(const TPinValue& other) {
    if (homed_ == kLevel || other.homed_ == kLevel) Store(other.Get());
    else std::memmove(Where(), other.Where(), kValueBytes);
    return *this;
  }
  TPinValue& operator=(Extended v) {
    Store(v);
    return *this;
  }
  operator Extended() const { return Get(); }
  Extended Get() const { return homed_ == kLevel ? (*LevelHome() ? 5.0L : 0.0L) : *Where(); }
  TPinValue& operator+=(Extended v) {
    Store(Get() + v);
    return *this;
  }
  TPinValue& operator-=(Extended v) {
    Store(Get() - v);
    return *this;
  }

  // The value read as a logic level (>= 2.5), and a level stored (5.0 or 0.0).
  bool IsHigh() const { return homed_ == kLevel ? *LevelHome() != 0 : pinlevel::IsHigh(*Where()); }
  void StoreLevel(unsigned high) {
    if (homed_ == kLevel) *LevelHome() = high != 0;
    else pinlevel::Store(*Where(), high);
  }

  // Where the value is stored now; never for a value kept as a level byte (LevelByte). While the
  // value is in the pin (not homed), write through it only its 10 bytes (std::memcpy,
  // pinlevel::Store), never an Extended assignment.
  Extended& Ref() {
    assert(homed_ != kLevel);
    return *Where();
  }
  const Extended& Ref() const {
    assert(homed_ != kLevel);
    return *Where();
  }
  // The level byte on the board (0 or 1), nil unless the value is kept as one.
  uint8_t* LevelByte() const { return homed_ == kLevel ? LevelHome() : nullptr; }
  // Moves the value, bytes unchanged, to `slot`; nil brings it back into the pin.
  void Rehome(Extended* slot) {
    if (homed_ == kLevel) {
      const unsigned high = *LevelHome() != 0;
      homed_ = 0;
      pinlevel::Store(*Own(), high);
    }
    Extended* from = Where();
    if (slot) {
      if (slot != from) std::memcpy(slot, from, kValueBytes);
      std::memcpy(bytes_, &slot, sizeof slot);
      homed_ = kSlot;
    } else if (homed_) {
      std::memcpy(bytes_, from, kValueBytes);
      homed_ = 0;
    }
  }
  // True when the value is exactly a level as the FPU stores it (5.0 or 0.0).
  bool HoldsLevel() const {
    if (homed_ == kLevel) return true;
    Extended level;
    pinlevel::Store(level, pinlevel::IsHigh(*Where()));
    return std::memcmp(&level, Where(), kValueBytes) == 0;
  }
  // Moves a value that holds a level into the byte `slot`; false (nothing moves) for any other.
  bool RehomeLevel(uint8_t* slot) {
    if (!HoldsLevel()) return false;
    const uint8_t high = IsHigh() ? 1 : 0;
    Rehome(nullptr);
    *slot = high;
    std::memcpy(bytes_, &slot, sizeof slot);
    homed_ = kLevel;
    return true;
  }
  bool IsHomed() const { return homed_ != 0; }

private:
  static constexpr size_t kValueBytes = 10;  // what an Extended stores (the x87 format)
  enum : uint8_t { kSlot = 1, kLevel = 2 };
  Extended* Own() { return reinterpret_cast<Extended*>(bytes_); }
  Extended* Home() const {
    Extended* home;
    std::memcpy(&home, bytes_, sizeof home);
    return home;
  }
  uint8_t* LevelHome() const {
    uint8_t* home;
    std::memcpy(&home, bytes_, sizeof home);
    return home;
  }
  Extended* Where() const {
    return homed_ ? Home() : reinterpret_cast<Extended*>(const_cast<unsigned char*>(bytes_));
  }
  void StoreOwn(Extended v) { std::memcpy(bytes_, &v, kValueBytes); }
  void Store(Extended v) {
    if (homed_ == kLevel) {
      // Only blocks that write levels keep a byte (TIOBauteil::LevelOutputs).
      assert(v == 5.0L || v == 0.0L);
      *LevelHome() = pinlevel::IsHigh(v);
    } else if (homed_) {
      *Home() = v;
    } else {
      StoreOwn(v);
    }
  }
  unsigned char bytes_[kValueBytes];  // the value, or its address on the board while homed
  uint8_t homed_ = 0;
};

// The text of a string pin ("$" name). Most pins never carry one, so it is kept out of line:
// reads of a pin without text give the empty string.
class TPinText {
public:
  TPinText() = default;
  TPinText(const TPinText& other) { *this = other; }
  TPinText(TPinText&&) noexcept = default;
  TPinText& operator=(const TPinText& other) {
    if (this != &other) {
      if (other.text_) *this = *other.text_;
      else if (text_) text_->clear();
    }
    return *this;
  }
  TPinText& operator=(TPinText&&) noexcept = default;
  TPinText& operator=(const std::string& text) {
    // Once made, the string is kept (and its capacity reused) for the pin's later texts.
    if (text_) *text_ = text;
    else if (!text.empty()) text_ = std::make_unique<std::string>(text);
    return *this;
  }
  TPinText& operator=(const char* text) { return *this = std::string(text); }

  // Makes the string now, so that storing a short text later allocates nothing (simulation
  // start does this for every text pin: steps allocate nothing).
  void Make() {
    if (!text_) text_ = std::make_unique<std::string>();
  }

  const std::string& str() const { return text_ ? *text_ : Empty(); }
  operator const std::string&() const { return str(); }
  operator std::string_view() const { return str(); }
  bool empty() const { return str().empty(); }
  size_t size() const { return str().size(); }
  const char* c_str() const { return str().c_str(); }

  friend bool operator==(const TPinText& a, const std::string& b) { return a.str() == b; }
  friend bool operator==(const TPinText& a, const char* b) { return a.str() == b; }
  friend bool operator==(const TPinText& a, const TPinText& b) { return a.str() == b.str(); }
  friend std::ostream& operator<<(std::ostream& os, const TPinText& t) { return os << t.str(); }

private:
  static const std::string& Empty() {
    static const std::string empty;
    return empty;
  }
  std::unique_ptr<std::string> text_;
};

// The outputs sharing one net (wired OR / wired sum), this one included, with what this output
// drives onto it; filled at simulation start. An output alone on its net (nearly all) keeps its
// one entry inline, so listing it allocates nothing.
class TWiredOutputs {
public:
  using value_type = TBauteilPin*;
  using iterator = TBauteilPin**;
  using const_iterator = TBauteilPin* const*;

  TWiredOutputs() = default;
  TWiredOutputs(std::initializer_list<TBauteilPin*> pins) { assign(pins.begin(), pins.end()); }
  TWiredOutputs(const TWiredOutputs& other) { assign(other.begin(), other.end()); }
  TWiredOutputs(TWiredOutputs&& other) noexcept : v_(other.v_) { other.v_ = nullptr; }
  TWiredOutputs& operator=(const TWiredOutputs& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  TWiredOutputs& operator=(TWiredOutputs&& other) noexcept {
    if (this != &other) {
      clear();
      v_ = other.v_;
      other.v_ = nullptr;
    }
    return *this;
  }
  TWiredOutputs& operator=(std::initializer_list<TBauteilPin*> pins) {
    assign(pins.begin(), pins.end());
    return *this;
  }
  ~TWiredOutputs() { clear(); }

  size_t size() const { return !v_ ? 0 : IsList() ? List()->size : 1; }
  bool empty() const { return size() == 0; }
  iterator begin() { return IsList() ? List()->pins : &v_; }
  iterator end() { return begin() + size(); }
  const_iterator begin() const { return const_cast<TWiredOutputs*>(this)->begin(); }
  const_iterator end() const { return begin() + size(); }
  TBauteilPin* operator[](size_t i) const { return begin()[i]; }

  void clear() {
    if (IsList()) ::operator delete(List());
    v_ = nullptr;
  }
  // Room for n outputs without further allocation.
  void reserve(size_t n) {
    if (n > 1 && (!IsList() || List()->capacity < n)) Grow(n);
  }
  // `pin` is never nil.
  void push_back(TBauteilPin* pin) {
    const size_t n = size();
    if (n == 0 && !IsList()) {  // a reserved list keeps its room
      v_ = pin;
      return;
    }
    if (!IsList() || List()->capacity == n) Grow(n < 4 ? 4 : n * 2);
    List()->pins[List()->size++] = pin;
  }
  template <class It>
  void assign(It first, It last) {
    clear();
    reserve((size_t)(last - first));
    for (; first != last; ++first) push_back(*first);
  }
  operator std::vector<TBauteilPin*>() const { return {begin(), end()}; }

  // What this output drives onto a shared net (0 until it drove anything in this run).
  Extended OwnValue() const { return IsList() ? List()->own : 0.0L; }
  void SetOwnValue(Extended v) {
    if (!IsList()) Grow(size() < 2 ? 2 : size());
    List()->own = v;
  }

  friend bool operator==(const TWiredOutputs& a, const std::vector<TBauteilPin*>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend bool operator==(const TWiredOutputs& a, const TWiredOutputs& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

private:
  struct Heap {
    Extended own;
    uint32_t size, capacity;
    TBauteilPin* pins[1];  // `capacity` of them
  };
  // The one pin (pins are aligned, so its low bit is clear) or a Heap tagged with the low bit.
  bool IsList() const { return (reinterpret_cast<uintptr_t>(v_) & 1u) != 0; }
  Heap* List() const {
    return reinterpret_cast<Heap*>(reinterpret_cast<uintptr_t>(v_) & ~uintptr_t(1));
  }
  void Grow(size_t capacity) {
    void* raw = ::operator new(offsetof(Heap, pins) + capacity * sizeof(TBauteilPin*));
    Heap* h = static_cast<Heap*>(raw);
    h->own = OwnValue();
    h->size = (uint32_t)size();
    h->capacity = (uint32_t)capacity;
    std::copy(begin(), end(), h->pins);
    if (IsList()) ::operator delete(List());
    v_ = reinterpret_cast<TBauteilPin*>(reinterpret_cast<uintptr_t>(h) | 1u);
  }
  TBauteilPin* v_ = nullptr;
};

// A pin: what every step reads (value, inversion, name, source, wiring) comes first, the
// editor's fields after it; rarely used parts (text, what a wired output drives) are out of line.
// 64 bytes: the value's flag, the inversion, the stub flag and the name fill the value's 16.
class TBauteilPin {
public:
  [[no_unique_address]] TPinValue Value = 0;  // outputs: the net value
  uint8_t Inverted = 0;
  uint8_t Connected = 0;             // a wire ends at the stub (kept by the editor)
  TPinName Name;                     // at most 10 characters
  TBauteilPin* SourcePin = nullptr;  // inputs only: the output driving the net; nil = open
  // Outputs only: every output on the same net, this one included; filled at simulation start.
  TWiredOutputs WiredOutputs;
  TSegment* Stub = nullptr;  // pin stub at the tip, owned by the board
  int X = 0, Y = 0;          // tip, board units
  TPinText StrValue;         // text value of a string pin ("$" name)
  // The pin line from the tip to the body; every pin has the same.
  static constexpr int Length = 40;

  static constexpr size_t MaxNameLength = TPinName::Capacity;

  // A string pin carries text beside its number.
  bool IsTextual() const { return Name.front() == '$'; }
  // Stores the text and its number ("True" exactly gives 5.0).
  void SetStrValue(const std::string& text);
  const std::string& GetStrValue() const { return StrValue; }
  // The name, cut to its 10 characters.
  void SetName(const std::string& name) { Name = name; }
  // Outputs on a shared net: what this output drives (the net carries the OR or sum of them).
  Extended GetOwnValue() const { return WiredOutputs.OwnValue(); }
};

// The layout above: one pin in 64 bytes, the value's flag and the small fields in its 16.
static_assert(sizeof(TBauteilPin) == 64);
