#pragma once
// One pin of a block: its tip, name, inversion, values and, once the simulation is prepared,
// where its net is driven from.
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "services/ValueStream.h"  // Extended

class TSegment;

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
class TPinValue {
public:
  TPinValue() = default;
  TPinValue(Extended v) : own_(v) {}
  TPinValue(const TPinValue& other) { std::memcpy(&own_, other.home_, sizeof(Extended)); }
  TPinValue& operator=(const TPinValue& other) {
    std::memmove(home_, other.home_, sizeof(Extended));
    return *this;
  }
  TPinValue& operator=(Extended v) {
    *home_ = v;
    return *this;
  }
  operator Extended() const { return *home_; }
  Extended Get() const { return *home_; }
  TPinValue& operator+=(Extended v) { *home_ += v; return *this; }
  TPinValue& operator-=(Extended v) { *home_ -= v; return *this; }

  // Where the value is stored now.
  Extended& Ref() { return *home_; }
  const Extended& Ref() const { return *home_; }
  // Moves the value, bytes unchanged, to `slot`; nil brings it back into the pin.
  void Rehome(Extended* slot) {
    Extended* to = slot ? slot : &own_;
    if (to != home_) std::memcpy(to, home_, sizeof(Extended));
    home_ = to;
  }
  bool IsHomed() const { return home_ != &own_; }

private:
  Extended own_ = 0;
  Extended* home_ = &own_;
};

// The fields every step reads and writes come first and share one cache line: an input reads
// its SourcePin and Inverted flag, then the source's Value and name; an output checks Inverted
// and WiredOutputs and writes Value.
class alignas(64) TBauteilPin {
public:
  TPinValue Value = 0;      // outputs: the net value
  TBauteilPin* SourcePin = nullptr;  // inputs only: the output driving the net; nil = open
  // Outputs only: every output on the same net, this one included; filled at simulation start.
  std::vector<TBauteilPin*> WiredOutputs;
  TPinName Name;            // at most 10 characters
  uint8_t Inverted = 0;
  uint8_t Connected = 0;    // a wire ends at the stub (kept by the editor)
  int Length = 40;

  Extended OwnValue = 0;    // outputs only: what this output drives when it shares its net
  std::string StrValue;     // text value of a string pin ("$" name)
  TSegment* Stub = nullptr; // pin stub at the tip, owned by the board
  int X = 0, Y = 0;         // tip, board units

  static constexpr size_t MaxNameLength = TPinName::Capacity;

  // A string pin carries text beside its number.
  bool IsTextual() const { return Name.front() == '$'; }
  // Stores the text and its number ("True" exactly gives 5.0).
  void SetStrValue(const std::string& text);
  const std::string& GetStrValue() const { return StrValue; }
  // The name, cut to its 10 characters.
  void SetName(const std::string& name) { Name = name; }
};
