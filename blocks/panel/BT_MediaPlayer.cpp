/*
 * Drives a media player, a picture projector and a web browser from circuit inputs and reports
 * position, title and address back. Commands act on falling edges, so the blocks keep the previous
 * levels; positions, picture numbers and addresses act on a change against a remembered value.
 * Player and projector are called directly from Calculate. The browser loads pages through a
 * request object that posts the work to the control, and its block waits for that request to end
 * before it looks at further inputs.
 */
#include "blocks/panel/BT_MediaPlayer.h"

#include <cmath>
#include <utility>

#include "blocks/BlockDrawing.h"
#include "panel/controls/FP_MediaPlayer.h"
#include "panel/controls/FP_Projektor.h"
#include "panel/controls/FP_WebBrowser.h"

namespace {
constexpr const char* kMediaInputs[] = {"|RUN", "|STP", "|RST", "POS"};
constexpr const char* kMediaOutputs[] = {"POS"};
constexpr const char* kBrowserInputs[] = {"$URL", "|RFR", "|NAV", "|FWD", "|BCK", "|HME"};
constexpr const char* kBrowserOutputs[] = {"/BSY", "$NME", "$URL"};

// Length / 100 x p, rounded; a value that is no number seeks to the start.
int64_t PercentOf(int64_t length, Extended p) {
  // A length of 200000 and 25 percent give 50000.
  Extended ms = (Extended)length / 100 * p;
  if (!(ms >= 0)) return 0;
  // The limit lies a little below the largest int64_t, so rounding cannot leave the range of the
  // result.
  if (ms > 9.0e18L) return INT64_MAX;
  return RoundHalfEven(ms);
}

// Three frames overlapping one another, the symbol of the projector and the browser.
void PaintFrames(TCanvas& canvas, const TIOBauteil& b) {
  const TRect& body = b.BodyRect;
  int cx = blockdraw::CentreX(body), cy = blockdraw::CentreY(body);
  canvas.Pen = TPen{b.Selected ? clRed : clBlack, 1};
  canvas.Brush = TBrush{clWhite, TBrushStyle::bsSolid};
  for (int i = 0; i < 3; ++i) {
    // Each frame is 52 by 40 and moved by 14, so the group covers 80 by 68 around the centre. The
    // white fill lets a later frame hide part of the one before.
    int x = cx - 40 + i * 14, y = cy - 34 + i * 14;
    canvas.Rectangle(TRect{x, y, x + 52, y + 40});
  }
}
}  // namespace

// ---- media player ----

const TBlockClass TBTMediaPlayer::Row{
    .Name = "TBTMediaPlayer",
    .TypeName = {"Medienwiedergabe", "Media player", "Lecteur Media"},
    .LibraryPage = "diverses.bib",
    .Prefix = {"MPL"},
    .Inputs = 4,
    .Outputs = 1,
    .InputNames = PinList(kMediaInputs),
    .OutputNames = PinList(kMediaOutputs),
    .HelpContext = 18087,
    .ElementClass = "TMediPlayer",
    .Create = &Construct<TBTMediaPlayer>,
};

TBTMediaPlayer::TBTMediaPlayer() : TBTFront(Row) {}

TMediPlayer* TBTMediaPlayer::Player() const { return ElementAs<TMediPlayer>(); }

// An empty name stands for a block with no element.
void TBTMediaPlayer::GetMediaFile(std::string& fileName) const {
  TMediPlayer* m = Player();
  fileName = m ? m->Player.FileName : std::string();
}

// Runs when the element raises OnReset, outside the normal step. Storing the position in LastPos
// keeps the next Calculate from seeking a second time while the input stays the same and within 0
// to 100.
void TBTMediaPlayer::ResetPlayer() {
  TMediPlayer* m = Player();
  if (!m) return;
  Extended p = GetAnalogInput(3);
  m->Player.Stop();
  m->Player.Seek(PercentOf(m->Player.Length(), p));
  LastPos = p;
}

void TBTMediaPlayer::SimStart() {
  if (TMediPlayer* m = Player()) m->OnReset = [this] { ResetPlayer(); };
  // The first step applies the position again; a clock input that stays low acts as a falling
  // edge when it was low at the end of the run before.
  LastPos = LastPos - 50;
  LastRun = !LastRun;
  LastStop = !LastStop;
  LastReset = !LastReset;
}

void TBTMediaPlayer::Calculate() {
  bool run = GetDigitalInput(0), stop = GetDigitalInput(1), reset = GetDigitalInput(2);
  Extended p = GetAnalogInput(3);
  // Catches NaN as well as negative values, because a comparison with NaN is false.
  if (!(p >= 0)) p = 0;
  if (p > 100) p = 100;
  TMediPlayer* m = Player();
  if (m) {
    TMediaPlayerControl& player = m->Player;
    // If several inputs fall in one step, all are carried out in this order, so a stop overrides a
    // play and a reset leaves the player stopped at the input position.
    if (LastRun && !run) player.Play();
    if (LastStop && !stop) player.Stop();
    if (LastReset && !reset) {
      player.Stop();
      player.Seek(PercentOf(player.Length(), p));
      LastPos = p;
    }
  }
  // Levels are remembered without an element too, so linking one later does not replay an old
  // edge.
  LastRun = run;
  LastStop = stop;
  LastReset = reset;
  // Nothing open has no length: the position reads 0 then.
  int64_t length = m ? m->Player.Length() : 0;
  // A length above 0 implies that m is set, which makes the access safe for null. The conversion
  // comes before the division, so 30000 of 120000 gives 25 and not 0.
  SetAnalogOutput(0, length > 0 ? (Extended)m->Player.Position() / length * 100 : 0);
  // After a reset in this step LastPos already equals p, and no second seek follows.
  if (p != LastPos) {
    if (m) m->Player.Seek(PercentOf(length, p));
    LastPos = p;
  }
}

void TBTMediaPlayer::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  canvas.Font.Name = "ARIAL";
  canvas.Font.Height = 38;
  canvas.Font.Style = 0;
  canvas.Font.Color = SymbolPen();
  // The title runs upwards.
  canvas.Font.Escapement = 900;
  int w = canvas.TextWidth("Media");
  canvas.Brush.Style = TBrushStyle::bsClear;
  // The text grows upwards from its starting point, so it starts half its width below the centre;
  // 19 is half the font height.
  canvas.TextOut(blockdraw::CentreX(BodyRect) - 19, blockdraw::CentreY(BodyRect) + w / 2, "Media");
  canvas.Brush.Style = TBrushStyle::bsSolid;
  // Put back so that later text on this canvas is not turned.
  canvas.Font.Escapement = 0;
}

// ---- slide projector ----

const TBlockClass TBTProjektor::Row{
    .Name = "TBTProjektor",
    .TypeName = {"Diaprojektor", "Slide projector", "Projecteur\rSlide-Show"},
    .LibraryPage = "diverses.bib",
    .Prefix = {"PJ"},
    .Inputs = 1,
    .Outputs = 0,
    .InputNames = kBlankPins,
    .HelpContext = 18085,
    .ElementClass = "TProjektor",
    .Create = &Construct<TBTProjektor>,
};

TBTProjektor::TBTProjektor() : TBTFront(Row) {}

TProjektor* TBTProjektor::Projector() const { return ElementAs<TProjektor>(); }

void TBTProjektor::SimStart() {
  // Calculate limits its value to 0 and above, so -1 never matches and the first step sets the
  // picture.
  LastIndex = -1.0L;
  if (TProjektor* p = Projector()) p->SetPictureIndex(0);
}

void TBTProjektor::Calculate() {
  Extended v = GetInputLevel(0);
  if (!(v >= 0)) v = 0;
  if (v > 1000) v = 1000;
  // The comparison uses the unrounded level, while the index drops the fraction: going from 2.7 to
  // 2.9 sets picture 2 again.
  if (v == LastIndex) return;
  if (TProjektor* p = Projector()) p->SetPictureIndex((int)v);
  LastIndex = v;
}

void TBTProjektor::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintFrames(canvas, *this);
}

// ---- web browser ----

TNavigateThread::TNavigateThread(TBrowserControl* browser, std::string url, int mode)
    : URL(std::move(url)),
      Mode(mode),
      browser_(browser),
      ended_(std::make_shared<bool>(false)),
      cancelled_(std::make_shared<bool>(false)) {}

// The posted request shares this flag, so it can still see the cancellation after this object is
// gone. Destroying the object is therefore how a request is called off.
TNavigateThread::~TNavigateThread() { *cancelled_ = true; }

void TNavigateThread::Execute(TBrowserControl& browser, const std::string& url, int mode) {
  switch (mode) {
    case mNavigate:
    case mNavigateHome: browser.Navigate(url, TBrowserControl::kNoReadFromCache); break;
    case mRefresh: browser.Refresh(); break;
    case mForward: browser.GoForward(); break;
    case mBack: browser.GoBack(); break;
    default: break;
  }
}

// Posts the work to the control and returns; no thread is started here. Without a control the
// request counts as ended at once, so that Step does not wait for it.
void TNavigateThread::Resume() {
  if (!browser_) {
    *ended_ = true;
    return;
  }
  // The request holds no pointer that a freed block or control would leave dangling: a
  // cancelled request does nothing, and the control drops what it has not run when it goes.
  TBrowserControl* browser = browser_;
  // Everything is captured by value and this is not, because the block may drop the request before
  // the control runs it. A cancelled request leaves ended untouched, as its owner no longer asks.
  browser->Post([browser, url = URL, mode = Mode, ended = ended_, cancelled = cancelled_] {
    if (*cancelled) return;
    try {
      Execute(*browser, url, mode);
    } catch (...) {
      // A failing control ends the request like a finished one.
    }
    *ended = true;
  });
}

const TBlockClass TBTBrowser::Row{
    .Name = "TBTBrowser",
    .TypeName = {"Browser", "Browser", "Browser"},
    .LibraryPage = "diverses.bib",
    .Prefix = {"www"},
    .Inputs = 6,
    .Outputs = 3,
    .InputNames = PinList(kBrowserInputs),
    .OutputNames = PinList(kBrowserOutputs),
    .HelpContext = 18088,
    .ElementClass = "TFP_Browser",
    .Create = &Construct<TBTBrowser>,
};

TBTBrowser::TBTBrowser() : TBTFront(Row) {}

TBTBrowser::~TBTBrowser() = default;

TFP_Browser* TBTBrowser::BrowserElement() const { return ElementAs<TFP_Browser>(); }

// With LastURL empty, an address already at the input is loaded again in the new run. Dropping the
// request cancels one that has not run yet.
void TBTBrowser::SimStart() {
  LastURL.clear();
  NavigateThread.reset();
}

void TBTBrowser::StartNavigation(TFP_Browser& element, const std::string& url, int mode) {
  // Assigning the new request destroys the previous one and so cancels it if it is still waiting.
  NavigateThread = std::make_unique<TNavigateThread>(element.Browser.get(), url, mode);
  NavigateThread->Resume();
}

void TBTBrowser::Calculate() {
  TFP_Browser* element = BrowserElement();
  if (!element || !element->Browser) return;
  // Every error of the control is ignored.
  try {
    Step(*element, *element->Browser);
  } catch (...) {}
}

void TBTBrowser::Step(TFP_Browser& element, TBrowserControl& browser) {
  // While the control is busy no input is read and no level is remembered. An input that falls and
  // stays low is therefore noticed afterwards, but a short low pulse is missed.
  if (browser.Busy()) {
    std::string u = browser.LocationURL();
    if (!u.empty()) {
      SetOutputText(2, u);
      std::string name = browser.LocationName();
      SetOutputText(1, name.empty() ? u : name);
      element.CurrentURL = u;
    }
    SetDigitalOutput(0, true);
    return;
  }
  std::string t = GetInputText(0);
  SetDigitalOutput(0, false);
  // A request to a control that was made anew since is gone with the old control.
  if (NavigateThread && NavigateThread->Browser() != &browser) NavigateThread.reset();
  if (NavigateThread) {
    // Posted but not run yet: starting something else now would replace the waiting request.
    if (!NavigateThread->Ended()) return;
    NavigateThread.reset();
  }
  if (t != LastURL) {
    // An emptied input loads nothing and LastURL keeps the old address, so entering that same
    // address again does not reload it.
    if (t.empty()) return;
    StartNavigation(element, t, TNavigateThread::mNavigate);
    LastURL = t;
    return;
  }
  // A falling edge: the level changed and is low now. Every changed level is remembered.
  auto fell = [](bool& last, bool level) {
    if (level == last) return false;
    last = level;
    return !level;
  };
  if (fell(LastHome, GetDigitalInput(5))) {
    SetDigitalOutput(0, true);
    StartNavigation(element, element.HomeURL, TNavigateThread::mNavigateHome);
  }
  // Refresh, forward and back go straight to the control, and an error they throw is caught in
  // Calculate. Each returns after acting, so an edge on an input further down is left for a later
  // step, provided its level lasts.
  if (fell(LastRefresh, GetDigitalInput(1))) {
    SetDigitalOutput(0, true);
    browser.Refresh();
    return;
  }
  if (fell(LastNavigate, GetDigitalInput(2))) {
    // The edge is already used up here, so an address arriving later does not make up for it. With
    // an address present this input reloads it even when it equals LastURL.
    if (t.empty()) return;
    SetDigitalOutput(0, true);
    StartNavigation(element, t, TNavigateThread::mNavigateHome);
    return;
  }
  if (fell(LastForward, GetDigitalInput(3))) {
    SetDigitalOutput(0, true);
    browser.GoForward();
    return;
  }
  if (fell(LastBack, GetDigitalInput(4))) {
    SetDigitalOutput(0, true);
    browser.GoBack();
  }
}

void TBTBrowser::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintFrames(canvas, *this);
}
