#pragma once
// The back ends of the media elements and their views: the media player plays through Qt
// Multimedia (GStreamer) and shows its video in a video widget inside the element; the web
// browser element embeds a Qt WebEngine view. The slide projector needs no view of its own (it
// paints its picture); its slide-tray dialog is a form here.
#include <QImage>
#include <QObject>
#include <QPointer>
#include <memory>

#include "panel/controls/FP_WebBrowser.h"
#include "panel/controls/MediaControl.h"
#include "panel/framework/ui/FP_ElementView.h"

class QAudioOutput;
class QMediaPlayer;
class QVideoWidget;
class QWebEngineView;
class TMediPlayer;
class TProjektor_Dlg;

class TQtMediaBackend : public QObject, public TMediaBackend {
  Q_OBJECT
public:
  TQtMediaBackend();
  ~TQtMediaBackend() override;
  bool Open(const std::string& nativePath) override;
  void Close() override;
  void Play() override;
  // Pauses: the position stays, as the element's players expect of a stop.
  void Stop() override;
  void Seek(int64_t ms) override;
  // As the player's signals last reported them.
  int64_t Position() const override { return position_; }
  int64_t Length() const override { return length_; }
  void SetDisplayRect(const TRect& r) override;
  const TRect& DisplayRect() const { return rect_; }
  QMediaPlayer& Player() { return *player_; }

signals:
  void DisplayChanged();

private:
  std::unique_ptr<QMediaPlayer> player_;
  std::unique_ptr<QAudioOutput> audio_;
  int64_t position_ = 0, length_ = 0;
  TRect rect_{};
};

// Shows the player's video where the element puts it; the video lets the mouse through to the
// element.
class TMediPlayerView : public TFP_ElementView {
  Q_OBJECT
public:
  TMediPlayerView(TMediPlayer& model, QWidget* parent);
  ~TMediPlayerView() override;
  QVideoWidget* Video() const { return video_; }

private:
  void Sync();
  TMediPlayer* player_;
  QVideoWidget* video_;
  QPointer<TQtMediaBackend> attached_;
  QMetaObject::Connection displayChanged_;
};

// The browser control on a WebEngine view, a child of the element's view.
class TWebBrowserControl : public QObject, public TBrowserControl {
  Q_OBJECT
public:
  explicit TWebBrowserControl(QWebEngineView* view);
  ~TWebBrowserControl() override;
  // Busy while a page loads, and for one more question after it finished, so that whoever polls
  // it sees the finished page's address and title once.
  bool Busy() const override;
  std::string LocationURL() const override;
  std::string LocationName() const override;
  void Navigate(const std::string& url, int flags) override;
  void Refresh() override;
  void GoForward() override;
  void GoBack() override;
  void SetSilent(bool silent) override;
  void Post(std::function<void()> call) override;
  bool Picture(TPicture& out) override;
  // Null once the view is gone.
  QWebEngineView* View() const;

private:
  QPointer<QWidget> widget_;
  bool busy_ = false;
  mutable bool finishedUnseen_ = false;
  QImage page_;
};

// Makes the browser when the element gets its window (the view) and again when it moves to
// another parent. The browser lets the mouse through to the element in edit mode.
class TFP_BrowserView : public TFP_ElementView {
  Q_OBJECT
public:
  TFP_BrowserView(TFP_Browser& model, QWidget* parent);
  ~TFP_BrowserView() override;
  void ControlChanged(TPanelControl& control, TControlChange change) override;
  // Whether browsers are made: the program says so once it has set Qt up for WebEngine (shared
  // OpenGL contexts, before its application exists); until then (most tests) elements stay
  // without one, as headless.
  static bool Enabled;

private:
  void MakeBrowser();
  void FollowMode();
  TFP_Browser* browser_;
};

// The slide-tray dialog as a form over its model; the modal result.
int RunProjektorDlg(TProjektor_Dlg& model);

// Registers the views of the three elements.
void RegisterMediaViews();
// A media back end on Qt Multimedia, for the desktop's maker of back ends.
std::unique_ptr<TMediaBackend> MakeQtMediaBackend();
