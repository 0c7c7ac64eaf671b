#pragma once
// Hands a document, folder or address to the desktop's default application (xdg-open).
#include <string>
#include <vector>

namespace shell {

class TShell {
public:
  virtual ~TShell() = default;
  // Opens `target` (a UTF-8 path or URL) with its default application; false when that could
  // not be started. Never waits for the application.
  virtual bool Open(const std::string& target) = 0;
};

// Starts "xdg-open target" without a shell, in its own session; the child is reaped in the
// background.
class TXdgOpenShell : public TShell {
public:
  bool Open(const std::string& target) override;
};

// Remembers what it was asked to open (tests).
class TRecordingShell : public TShell {
public:
  bool Open(const std::string& target) override {
    Opened.push_back(target);
    return Result;
  }
  std::vector<std::string> Opened;
  bool Result = true;
};

// The shell in use: xdg-open unless another one is installed.
TShell& Shell();
// Installs `s` (null: back to xdg-open); returns the previous one.
TShell* SetShell(TShell* s);

}  // namespace shell
