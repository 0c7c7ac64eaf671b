#pragma once
// The media-player control of the media player element (`TMediPlayer::Player`): a windowless
// wrapper of a media back end that opens a file, shows its video in a rectangle of the
// element, plays, stops and seeks, with positions and lengths in milliseconds.
//
// The back end is the widget library's (Qt Multimedia, panel/controls/ui), made by the
// desktop's maker (`SetMaker<TMediaBackend>`). Without one (headless runs) the control opens
// nothing, and position and length stay 0. Tests install a back end of their own.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/Canvas.h"

class TMediaBackend {
public:
  virtual ~TMediaBackend() = default;
  // Opens the file (native path); false when it cannot be played. Opening closes what was open.
  virtual bool Open(const std::string& nativePath) = 0;
  virtual void Close() = 0;
  virtual void Play() = 0;
  virtual void Stop() = 0;
  virtual void Seek(int64_t ms) = 0;
  // What the back end has reported last, in milliseconds (0 while nothing is open).
  virtual int64_t Position() const = 0;
  virtual int64_t Length() const = 0;
  // Where the video is shown, in the element's client coordinates.
  virtual void SetDisplayRect(const TRect& r) = 0;
  // A back end that learns the length only after opening calls this then.
  std::function<void()> LengthKnown;
};

class TMediaPlayerControl {
public:
  // The control's fixed settings: hidden, 20 px high, no buttons of its own, no automatic
  // rewind, not shared, positions in milliseconds.
  static constexpr bool Visible = false;
  static constexpr int Height = 20;
  static constexpr bool AutoRewind = false;
  static constexpr bool Shareable = false;

  std::string FileName;  // the media file (stored path)

  // Opens FileName (a missing file, an empty name or no back end: false, nothing open).
  bool Open();
  void Close();
  bool IsOpen() const { return open_; }
  // Each does nothing while nothing is open.
  void Play();
  void Stop();
  void Seek(int64_t ms);
  // Seeks to the middle of the medium, or, while its length is not known yet, as soon as it is
  // (unless the player was played or positioned in between).
  void SeekToMiddle();
  int64_t Position() const;
  int64_t Length() const;
  void SetDisplayRect(const TRect& r);
  const TRect& DisplayRect() const { return display_; }

  // The back end (made at the first Open by `Desktop().Make<TMediaBackend>()`); null without
  // one.
  TMediaBackend* Backend() const { return backend_.get(); }
  void SetBackend(std::unique_ptr<TMediaBackend> backend);
  // Told after every Open and Close (the element's view attaches its video output).
  std::function<void()> OnChange;

private:
  std::unique_ptr<TMediaBackend> backend_;
  bool open_ = false;
  bool middleWanted_ = false;
  TRect display_{};
};
