#pragma once
// A text field of four bytes (the number of a shared node). Equal texts share one string: a hundred thousand gates that all
// carry the prefix "AND" and the label "AND" hold one "AND" between them. The empty text holds
// nothing. Reads give a const std::string (or a string_view); the text is replaced only as a
// whole, by assignment.
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

class TSharedText {
public:
  TSharedText() = default;
  explicit TSharedText(std::string_view s) { Assign(s); }
  TSharedText(const TSharedText& other) : id_(other.id_) { Retain(id_); }
  TSharedText(TSharedText&& other) noexcept : id_(other.id_) { other.id_ = 0; }
  TSharedText& operator=(const TSharedText& other) {
    if (id_ != other.id_) {
      Retain(other.id_);
      Release(id_);
      id_ = other.id_;
    }
    return *this;
  }
  TSharedText& operator=(TSharedText&& other) noexcept {
    if (this != &other) {
      Release(id_);
      id_ = other.id_;
      other.id_ = 0;
    }
    return *this;
  }
  TSharedText& operator=(std::string_view s) {
    Assign(s);
    return *this;
  }
  TSharedText& operator=(const std::string& s) { return *this = std::string_view(s); }
  TSharedText& operator=(const char* s) { return *this = std::string_view(s ? s : ""); }
  ~TSharedText() { Release(id_); }

  const std::string& str() const { return id_ ? Text(id_) : Empty(); }
  operator const std::string&() const { return str(); }
  operator std::string_view() const { return str(); }
  std::string_view view() const { return str(); }

  bool empty() const { return id_ == 0; }
  size_t size() const { return str().size(); }
  size_t length() const { return size(); }
  const char* c_str() const { return str().c_str(); }
  const char* data() const { return str().data(); }
  char operator[](size_t i) const { return str()[i]; }
  std::string::const_iterator begin() const { return str().begin(); }
  std::string::const_iterator end() const { return str().end(); }
  std::string substr(size_t pos, size_t n = std::string::npos) const {
    return str().substr(pos, n);
  }
  void clear() {
    Release(id_);
    id_ = 0;
  }

  friend bool operator==(const TSharedText& a, const TSharedText& b) {
    return a.id_ == b.id_;  // equal texts are one node
  }
  friend bool operator==(const TSharedText& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const TSharedText& a, const std::string& b) { return a.str() == b; }
  friend bool operator==(const TSharedText& a, const char* b) { return a.view() == b; }
  friend std::string operator+(const TSharedText& a, std::string_view b) {
    std::string s;
    s.reserve(a.size() + b.size());
    s += a.view();
    s += b;
    return s;
  }
  friend std::string operator+(std::string_view a, const TSharedText& b) {
    std::string s;
    s.reserve(a.size() + b.size());
    s += a;
    s += b.view();
    return s;
  }
  friend std::string operator+(const TSharedText& a, const TSharedText& b) { return a + b.view(); }
  friend std::ostream& operator<<(std::ostream& os, const TSharedText& t) { return os << t.str(); }

  // How many distinct texts are held now (for tests).
  static size_t DistinctTexts();

private:
  static const std::string& Empty();
  static const std::string& Text(uint32_t id);
  void Assign(std::string_view s);
  static void Retain(uint32_t id);
  static void Release(uint32_t id);

  uint32_t id_ = 0;
};
