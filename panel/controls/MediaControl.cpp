/*
 * Passes playback calls on to a replaceable back end, and only while open_ is set. open_ implies a
 * non-null back end, which is why those methods test just the flag. middleWanted_ keeps a middle
 * seek pending until the length is known; Open, Play and an explicit Seek cancel it.
 */
#include "panel/controls/MediaControl.h"

#include "platform/Paths.h"
#include "services/Desktop.h"

void TMediaPlayerControl::SetBackend(std::unique_ptr<TMediaBackend> backend) {
  backend_ = std::move(backend);
  open_ = false;
  middleWanted_ = false;
  if (!backend_) return;
  backend_->SetDisplayRect(display_);
  backend_->LengthKnown = [this] {
    if (!middleWanted_ || !open_) return;
    middleWanted_ = false;
    backend_->Seek(backend_->Length() / 2);
  };
}

bool TMediaPlayerControl::Open() {
  Close();
  middleWanted_ = false;
  if (!backend_)
    if (std::unique_ptr<TMediaBackend> made = Desktop().Make<TMediaBackend>())
      SetBackend(std::move(made));
  if (backend_ && !FileName.empty() && paths::FileExists(FileName)) {
    open_ = backend_->Open(paths::ToNative(FileName));
    if (!open_) backend_->Close();
  }
  if (OnChange) OnChange();
  return open_;
}

void TMediaPlayerControl::Close() {
  bool was = open_;
  // Cleared before OnChange runs, so a listener that asks IsOpen() sees the closed state.
  open_ = false;
  if (backend_ && was) backend_->Close();
  if (was && OnChange) OnChange();
}

void TMediaPlayerControl::Play() {
  middleWanted_ = false;
  if (open_) backend_->Play();
}

void TMediaPlayerControl::Stop() {
  if (open_) backend_->Stop();
}

void TMediaPlayerControl::Seek(int64_t ms) {
  middleWanted_ = false;
  if (open_) backend_->Seek(ms < 0 ? 0 : ms);
}

void TMediaPlayerControl::SeekToMiddle() {
  if (!open_) return;
  int64_t length = backend_->Length();
  if (length > 0) {
    Seek(length / 2);
    return;
  }
  // Goes to the back end directly, since Seek() would drop a pending request. If 90000 ms is
  // reported later, LengthKnown seeks to 45000.
  backend_->Seek(0);
  middleWanted_ = true;
}

int64_t TMediaPlayerControl::Position() const { return open_ ? backend_->Position() : 0; }

int64_t TMediaPlayerControl::Length() const { return open_ ? backend_->Length() : 0; }

void TMediaPlayerControl::SetDisplayRect(const TRect& r) {
  display_ = r;
  if (backend_) backend_->SetDisplayRect(r);
}
