#pragma once
// The progress window shown while a circuit is prepared or read.
#include <string>

class ProgressSink {
public:
  virtual ~ProgressSink() = default;
  virtual void Show() {}
  virtual void SetCaption(const std::string& caption) {}
  virtual void SetPosition(int percent) {}
  virtual void Close() {}
};
