#pragma once
// The media player, slide projector and web browser blocks: they drive their elements from the
// circuit (play, stop, rewind and seek a media file in percent; show picture n; navigate, go
// back and forth and report the page shown).
#include <memory>
#include <string>

#include "blocks/panel/BT_Front.h"

class TMediPlayer;
class TProjektor;
class TFP_Browser;
class TBrowserControl;

class TBTMediaPlayer : public TBTFront {
public:
  static const TBlockClass Row;
  TBTMediaPlayer();

  // Last levels of "|RUN", "|STP", "|RST" and the position last applied, in percent.
  bool LastRun = false, LastStop = false, LastReset = false;
  Extended LastPos = 0;

  TMediPlayer* Player() const;
  // The element's media file (stored path; empty without an element).
  void GetMediaFile(std::string& fileName) const;
  // The element's "= RST": stop and seek to the "POS" input as it reads now.
  void ResetPlayer();

  void SimStart() override;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;
};

class TBTProjektor : public TBTFront {
public:
  static const TBlockClass Row;
  TBTProjektor();

  Extended LastIndex = -1;  // the picture value last applied

  TProjektor* Projector() const;
  void SimStart() override;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;
};

// A navigation the browser block asked for. It runs once, at a later turn of the GUI thread's
// event loop (`TBrowserControl::Post`), and then counts as ended, also when the control failed.
// Freeing a request that has not run yet cancels it.
class TNavigateThread {
public:
  enum TMode : int { mNavigate = 0, mRefresh = 1, mNavigateHome = 2, mForward = 3, mBack = 4 };
  TNavigateThread(TBrowserControl* browser, std::string url, int mode);
  ~TNavigateThread();
  TNavigateThread(const TNavigateThread&) = delete;
  TNavigateThread& operator=(const TNavigateThread&) = delete;

  // Hands the call to the control.
  void Resume();
  bool Ended() const { return *ended_; }
  TBrowserControl* Browser() const { return browser_; }
  // The call itself, by mode (other modes: nothing).
  static void Execute(TBrowserControl& browser, const std::string& url, int mode);

  const std::string URL;
  const int Mode;

private:
  TBrowserControl* browser_;
  std::shared_ptr<bool> ended_, cancelled_;
};

class TBTBrowser : public TBTFront {
public:
  static const TBlockClass Row;
  TBTBrowser();
  ~TBTBrowser() override;

  std::string LastURL;
  bool LastRefresh = false, LastNavigate = false, LastForward = false, LastBack = false,
       LastHome = false;
  std::unique_ptr<TNavigateThread> NavigateThread;

  TFP_Browser* BrowserElement() const;
  void SimStart() override;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;

private:
  void StartNavigation(TFP_Browser& element, const std::string& url, int mode);
  void Step(TFP_Browser& element, TBrowserControl& browser);
};
