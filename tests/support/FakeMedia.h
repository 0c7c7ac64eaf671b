#pragma once
// Stand-ins for the media back end and the browser control of the media elements: they log
// what the elements and blocks ask of them, and the test sets what they report (lengths,
// positions, the page shown, busy). Nothing plays or loads in real time.
#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "panel/controls/FP_WebBrowser.h"
#include "panel/controls/MediaControl.h"

class FakeMediaBackend : public TMediaBackend {
public:
  // What the test lets the back end report; `Openable` false refuses every file.
  int64_t LengthMs = 10000;
  int64_t PositionMs = 0;
  bool Openable = true;
  bool Playing = false;
  std::string OpenedFile;
  std::vector<std::string> Log;  // "open", "close", "play", "stop", "seek N", "rect L,T,R,B"
  TRect Rect{};

  bool Open(const std::string& nativePath) override {
    Log.push_back("open");
    if (!Openable) return false;
    OpenedFile = nativePath;
    return true;
  }
  void Close() override { Log.push_back("close"); }
  void Play() override {
    Playing = true;
    Log.push_back("play");
  }
  void Stop() override {
    Playing = false;
    Log.push_back("stop");
  }
  void Seek(int64_t ms) override {
    PositionMs = std::min(ms, LengthMs);
    Log.push_back("seek " + std::to_string(ms));
  }
  int64_t Position() const override { return PositionMs; }
  int64_t Length() const override { return LengthMs; }
  void SetDisplayRect(const TRect& r) override {
    Rect = r;
    Log.push_back("rect " + std::to_string(r.Left) + "," + std::to_string(r.Top) + "," +
                  std::to_string(r.Right) + "," + std::to_string(r.Bottom));
  }
};

class FakeBrowserControl : public TBrowserControl {
public:
  bool IsBusy = false;
  std::string Url, Title;
  bool Silent = false;
  // "navigate URL FLAGS", "refresh", "forward", "back"
  std::vector<std::string> Log;
  std::deque<std::function<void()>> Posted;

  bool Busy() const override { return IsBusy; }
  std::string LocationURL() const override { return Url; }
  std::string LocationName() const override { return Title; }
  void Navigate(const std::string& url, int flags) override {
    Log.push_back("navigate " + url + " " + std::to_string(flags));
  }
  void Refresh() override { Log.push_back("refresh"); }
  void GoForward() override { Log.push_back("forward"); }
  void GoBack() override { Log.push_back("back"); }
  void SetSilent(bool silent) override { Silent = silent; }
  void Post(std::function<void()> call) override { Posted.push_back(std::move(call)); }
  // The event loop's turn: runs what was posted.
  void RunPosted() {
    while (!Posted.empty()) {
      auto call = std::move(Posted.front());
      Posted.pop_front();
      call();
    }
  }
};

// A 24-bit BMP of w x h pixels in `color` ($BBGGRR), as the picture elements read it.
inline void WriteBmp(const std::string& path, int w, int h, uint32_t color = 0x3070C0) {
  const int row = (w * 3 + 3) / 4 * 4;
  const uint32_t size = 54u + (uint32_t)(row * h);
  std::vector<uint8_t> b(size, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + (size_t)i] = (uint8_t)(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, (uint32_t)w);
  put32(22, (uint32_t)h);
  b[26] = 1;
  b[28] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      size_t at = 54 + (size_t)(y * row + x * 3);
      b[at] = (uint8_t)(color >> 16);  // blue
      b[at + 1] = (uint8_t)(color >> 8);
      b[at + 2] = (uint8_t)color;
    }
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), (std::streamsize)b.size());
}
