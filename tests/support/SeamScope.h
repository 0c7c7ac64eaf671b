#pragma once
// Scope guards for the process-wide hooks tests replace: the desktop's shell (what opens files
// and links) and any other variable a test sets for a while (a class's static setting, a hook).
#include <utility>

#include "platform/Shell.h"

// `shell` opens what the program opens for the life of the scope; the one before comes back.
class ShellScope {
public:
  explicit ShellScope(shell::TShell& use) : before_(shell::SetShell(&use)) {}
  ~ShellScope() { shell::SetShell(before_); }
  ShellScope(const ShellScope&) = delete;
  ShellScope& operator=(const ShellScope&) = delete;

private:
  shell::TShell* before_;
};

// `variable` holds `value` for the life of the scope; the value before comes back.
template <class T>
class ValueScope {
public:
  ValueScope(T& variable, T value) : variable_(variable), saved_(std::move(variable)) {
    variable_ = std::move(value);
  }
  ~ValueScope() { variable_ = std::move(saved_); }
  ValueScope(const ValueScope&) = delete;
  ValueScope& operator=(const ValueScope&) = delete;

private:
  T& variable_;
  T saved_;
};
