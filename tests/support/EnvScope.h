#pragma once
// Sets an environment variable (or takes it away: null) for the life of the scope and puts the
// one before back, or takes it away again when there was none.
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

class EnvScope {
public:
  EnvScope(const char* name, const char* value) : name_(name) {
    if (const char* v = std::getenv(name)) saved_ = v;
    Set(value);
  }
  EnvScope(const char* name, const std::string& value) : EnvScope(name, value.c_str()) {}
  ~EnvScope() { Set(saved_ ? saved_->c_str() : nullptr); }
  // Changes the variable again inside the scope; the end still restores the value before.
  void Set(const char* value) const { value ? ::setenv(name_, value, 1) : ::unsetenv(name_); }
  EnvScope(const EnvScope&) = delete;
  EnvScope& operator=(const EnvScope&) = delete;

private:
  const char* name_;
  std::optional<std::string> saved_;
};

// The time zone (TZ) set for the life of the scope; the C library reads it again at both ends.
class TimeZoneScope {
public:
  explicit TimeZoneScope(const char* zone) : tz_(std::in_place, "TZ", zone) { tzset(); }
  ~TimeZoneScope() {
    tz_.reset();
    tzset();
  }

private:
  std::optional<EnvScope> tz_;
};
