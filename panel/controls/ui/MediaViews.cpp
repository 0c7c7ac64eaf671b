/*
 * Supplies the Qt side of the media player, the browser element and the projector's slide tray.
 * The media back end caches what QMediaPlayer signals, and its view follows the player control
 * through OnChange and DisplayChanged to attach and place the video. The browser view builds a web
 * widget, wraps it in a control and hands that to the model, which may ask for a new one through
 * RemakeBrowser. The slide-tray form shows a dialog model and refreshes itself from it after each
 * action.
 */
#include "panel/controls/ui/MediaViews.h"

#include <QApplication>
#include <QAudioOutput>
#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoWidget>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "panel/controls/DLG_Projektor.h"
#include "panel/controls/FP_MediaPlayer.h"
#include "panel/controls/FP_Projektor.h"
#include "platform/Paths.h"
#include "services/Globals.h"
#include "services/Helpers.h"
#include "services/Props.h"

namespace {
// QRect takes width and height, so right and bottom count as exclusive: (10, 20, 110, 80) becomes
// 100 x 60 at (10, 20).
QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }

// A page that keeps scripts' dialogs and messages to itself while silent.
class TSilentPage : public QWebEnginePage {
public:
  using QWebEnginePage::QWebEnginePage;
  bool Silent = false;

protected:
  void javaScriptAlert(const QUrl& origin, const QString& msg) override {
    if (!Silent) QWebEnginePage::javaScriptAlert(origin, msg);
  }
  bool javaScriptConfirm(const QUrl& origin, const QString& msg) override {
    // While silent, the script gets the same answer as if the user had cancelled; the prompt below
    // does likewise.
    return Silent ? false : QWebEnginePage::javaScriptConfirm(origin, msg);
  }
  bool javaScriptPrompt(const QUrl& origin, const QString& msg, const QString& def,
                        QString* result) override {
    return Silent ? false : QWebEnginePage::javaScriptPrompt(origin, msg, def, result);
  }
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                int line, const QString& source) override {
    if (!Silent) QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
  }
};
}  // namespace

// ---- media back end ----

TQtMediaBackend::TQtMediaBackend()
    : player_(std::make_unique<QMediaPlayer>()), audio_(std::make_unique<QAudioOutput>()) {
  // The player only refers to the audio output and does not own it, so audio_ has to be kept
  // beside it.
  player_->setAudioOutput(audio_.get());
  connect(player_.get(), &QMediaPlayer::positionChanged, this,
          [this](qint64 ms) { position_ = ms; });
  connect(player_.get(), &QMediaPlayer::durationChanged, this, [this](qint64 ms) {
    // Stored before the callback, because the control reads Length() inside LengthKnown to work
    // out the middle. A duration of 0 means nothing is known yet and is not announced.
    length_ = ms;
    if (ms > 0 && LengthKnown) LengthKnown();
  });
}

TQtMediaBackend::~TQtMediaBackend() {
  // The video widget may outlive the player.
  player_->setVideoOutput(nullptr);
}

bool TQtMediaBackend::Open(const std::string& nativePath) {
  // Clears the previous file's values first. SeekToMiddle called right after opening then finds
  // length 0 and waits for LengthKnown instead of using the old length.
  position_ = length_ = 0;
  // Opening goes on in the background; a file that cannot be played leaves the length 0.
  player_->setSource(QUrl::fromLocalFile(QString::fromStdString(nativePath)));
  return true;
}

void TQtMediaBackend::Close() {
  player_->stop();
  player_->setSource(QUrl());
  position_ = length_ = 0;
}

void TQtMediaBackend::Play() { player_->play(); }

// Pausing keeps the position, whereas QMediaPlayer::stop() would go back to the start.
void TQtMediaBackend::Stop() { player_->pause(); }

void TQtMediaBackend::Seek(int64_t ms) {
  player_->setPosition(ms);
  // Set at once, so Position() returns the target even before the player's own signal arrives.
  position_ = ms;
}

void TQtMediaBackend::SetDisplayRect(const TRect& r) {
  rect_ = r;
  // The view answers by reading the rectangle from the player control, which stores it before it
  // calls the back end.
  emit DisplayChanged();
}

// ---- media player view ----

TMediPlayerView::TMediPlayerView(TMediPlayer& model, QWidget* parent)
    : TFP_ElementView(model, parent), player_(&model), video_(new QVideoWidget(this)) {
  // Clicks on the picture go through to the element view, which handles the mouse for the element.
  video_->setAttribute(Qt::WA_TransparentForMouseEvents);
  video_->hide();
  model.Player.OnChange = [this] { Sync(); };
  // The player may already have a back end or an open file when the view is made.
  Sync();
}

TMediPlayerView::~TMediPlayerView() {
  // player_ may be touched only while the model exists. The hook captures this view, so it must
  // not stay behind in a living model.
  if (Element()) player_->Player.OnChange = nullptr;
  // video_ is a child widget and is destroyed after this body, so the player has to let go of it
  // now.
  if (attached_) attached_->Player().setVideoOutput(nullptr);
}

void TMediPlayerView::Sync() {
  if (!Element()) return;
  // Null without a back end and also for one of another type; in both cases the video stays
  // hidden.
  auto* backend = dynamic_cast<TQtMediaBackend*>(player_->Player.Backend());
  // The control may have made or swapped its back end since the last call. The output and the
  // signal connection move only then, while position and visibility are renewed each time.
  if (backend != attached_) {
    if (attached_) attached_->Player().setVideoOutput(nullptr);
    disconnect(displayChanged_);
    attached_ = backend;
    if (backend) {
      backend->Player().setVideoOutput(video_);
      displayChanged_ =
          connect(backend, &TQtMediaBackend::DisplayChanged, this, [this] { Sync(); });
    }
  }
  const TRect& r = player_->Player.DisplayRect();
  video_->setGeometry(ToQRect(r));
  video_->setVisible(backend && player_->Player.IsOpen() && r.Right > r.Left && r.Bottom > r.Top);
}

// ---- browser control ----

TWebBrowserControl::TWebBrowserControl(QWebEngineView* view) : widget_(view) {
  // The view becomes the page's parent, so the page goes when the view does.
  view->setPage(new TSilentPage(view));
  connect(view, &QWebEngineView::loadStarted, this, [this] { busy_ = true; });
  // The success flag is ignored: a failed load ends the busy state as well.
  connect(view, &QWebEngineView::loadFinished, this, [this](bool) {
    busy_ = false;
    finishedUnseen_ = true;
    // The page's picture for pictures of the element, once it is drawn.
    QTimer::singleShot(0, this, [this] {
      if (QWebEngineView* v = View()) page_ = v->grab().toImage();
    });
  });
}

TWebBrowserControl::~TWebBrowserControl() {
  if (widget_) {
    // Hidden at once but deleted from the event loop, so that code of the widget still on the call
    // stack can finish.
    widget_->hide();
    widget_->deleteLater();
  }
}

// Reports a finished load as busy one more time, so a caller that polls slowly does not miss a
// short load. If a page starts and finishes between two polls, the next call returns true and
// clears the flag, and the one after returns false.
bool TWebBrowserControl::Busy() const {
  if (busy_) return true;
  if (!finishedUnseen_) return false;
  finishedUnseen_ = false;
  return true;
}

QWebEngineView* TWebBrowserControl::View() const {
  return static_cast<QWebEngineView*>(widget_.data());
}

std::string TWebBrowserControl::LocationURL() const {
  return View() ? FromQString(View()->url().toString()) : std::string();
}

std::string TWebBrowserControl::LocationName() const {
  if (!View()) return {};
  // A page without a title shows its address as its title; that is no name.
  QString title = View()->title();
  return title == View()->url().toString() ? std::string() : FromQString(title);
}

void TWebBrowserControl::Navigate(const std::string& url, int flags) {
  if (!View()) return;
  // fromUserInput completes what a user would type, such as a host name without a scheme.
  QWebEngineHttpRequest request(QUrl::fromUserInput(ToQString(url)));
  if (flags & kNoReadFromCache) {
    request.setHeader("Cache-Control", "no-cache");
    request.setHeader("Pragma", "no-cache");
  }
  View()->load(request);
}

void TWebBrowserControl::Refresh() {
  if (View()) View()->reload();
}

void TWebBrowserControl::GoForward() {
  if (View()) View()->forward();
}

void TWebBrowserControl::GoBack() {
  if (View()) View()->back();
}

void TWebBrowserControl::SetSilent(bool silent) {
  if (View())
    if (auto* page = dynamic_cast<TSilentPage*>(View()->page())) page->Silent = silent;
}

void TWebBrowserControl::Post(std::function<void()> call) {
  // Dropped with the control when it goes first.
  QTimer::singleShot(0, this, std::move(call));
}

bool TWebBrowserControl::Picture(TPicture& out) {
  // Nothing to give until a first load has finished and been grabbed.
  if (page_.isNull()) return false;
  // Copies of a QImage share a cache key until one is changed, so an equal key means the caller
  // already has this picture and can keep it. The cast relies on Pixels holding a QImage, as set
  // below.
  if (out.Pixels.get() != nullptr && out.Width == page_.width() && out.Height == page_.height() &&
      static_cast<QImage*>(out.Pixels.get())->cacheKey() == page_.cacheKey())
    return true;
  out.Clear();
  out.Kind = TPicture::Captured;
  out.Width = page_.width();
  out.Height = page_.height();
  out.Pixels = std::make_shared<QImage>(page_);
  return true;
}

// ---- browser view ----

bool TFP_BrowserView::Enabled = false;

TFP_BrowserView::TFP_BrowserView(TFP_Browser& model, QWidget* parent)
    : TFP_ElementView(model, parent), browser_(&model) {
  model.RemakeBrowser = [this] { MakeBrowser(); };
  MakeBrowser();
}

TFP_BrowserView::~TFP_BrowserView() {
  // The hook captures this view and must not outlive it, while a model that is already gone must
  // not be touched.
  if (Element()) browser_->RemakeBrowser = nullptr;
}

void TFP_BrowserView::MakeBrowser() {
  // Frees the old browser before the checks, so an element that has lost its parent ends up with
  // none.
  browser_->FreeBrowser();
  if (!browser_->Parent() || !Enabled) return;
  auto* web = new QWebEngineView(this);
  web->setGeometry(ToQRect(browser_->InnerRect()));
  web->show();
  // The widget is a child of this view, but the control handed to the model is what hides and
  // deletes it.
  browser_->CreateBrowser(std::make_unique<TWebBrowserControl>(web));
  // A new widget takes the mouse by default, so the current mode has to be applied again.
  FollowMode();
}

void TFP_BrowserView::FollowMode() {
  auto* control = dynamic_cast<TWebBrowserControl*>(browser_->Browser.get());
  if (control && control->View())
    control->View()->setAttribute(Qt::WA_TransparentForMouseEvents, browser_->userEdit);
}

void TFP_BrowserView::ControlChanged(TPanelControl& control, TControlChange change) {
  TFP_ElementView::ControlChanged(control, change);
  // Notices about other controls are ignored, and the base class call above may come when the
  // model is already gone.
  if (&control != browser_ || !Element()) return;
  // A new parent needs a new browser; a plain repaint only brings the mouse mode up to date.
  if (change == TControlChange::Parent) MakeBrowser();
  else if (change == TControlChange::Invalidate) FollowMode();
}

// ---- slide-tray form ----

namespace {
// Slide changes go straight to the model, while hint and editable flag are written only on OK.
// Cancelling therefore does not take slide changes back here; the caller learns of it from the
// result.
class TProjektorForm : public QDialog {
public:
  TProjektorForm(TProjektor_Dlg& m, QWidget* parent) : QDialog(parent), m_(m) {
    setWindowTitle(ToQString(m.Caption));
    Qt::WindowFlags flags = windowFlags();
    // The title bar's help button appears only when there is a topic to show and the program is
    // not in standalone mode.
    if (m.HelpContext != 0 && !ProgramSettings().StandaloneMode)
      flags |= Qt::WindowContextHelpButtonHint;
    else flags &= ~Qt::WindowContextHelpButtonHint;
    setWindowFlags(flags);

    auto* tray = new QGroupBox(ToQString(m.TrayCaption), this);
    auto* tl = new QVBoxLayout(tray);
    grid_ = new QTableWidget(tray);
    grid_->setColumnCount(2);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(16);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tl->addWidget(grid_);
    auto* buttons = new QHBoxLayout;
    add_ = new QPushButton(ToQString(m.AddCaption), tray);
    del_ = new QPushButton(ToQString(m.DeleteCaption), tray);
    up_ = new QPushButton(ToQString(m.UpCaption), tray);
    down_ = new QPushButton(ToQString(m.DownCaption), tray);
    for (QPushButton* b : {add_, del_, up_, down_}) buttons->addWidget(b);
    tl->addLayout(buttons);

    auto* previewBox = new QGroupBox(ToQString(m.PreviewCaption), this);
    auto* pl = new QVBoxLayout(previewBox);
    preview_ = new QLabel(previewBox);
    preview_->setFixedSize(160, 120);
    preview_->setAlignment(Qt::AlignCenter);
    pl->addWidget(preview_);

    auto* hintBox = new QGroupBox(ToQString(m.HintCaption), this);
    auto* hl = new QVBoxLayout(hintBox);
    hint_ = new QLineEdit(ToQString(m.Hint), hintBox);
    hl->addWidget(hint_);
    editable_ = new QCheckBox(ToQString(m.EditableCaption), this);
    editable_->setChecked(m.Editable);
    editable_->setVisible(m.ShowEditable);

    auto* ok = new QPushButton(ToQString(m.OkCaption), this);
    auto* cancel = new QPushButton(ToQString(m.CancelCaption), this);
    ok->setDefault(true);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(editable_);
    bottom->addStretch();
    bottom->addWidget(ok);
    bottom->addWidget(cancel);

    auto* top = new QGridLayout(this);
    top->addWidget(tray, 0, 0, 2, 1);
    top->addWidget(previewBox, 0, 1);
    top->addWidget(hintBox, 1, 1);
    top->addLayout(bottom, 2, 0, 1, 2);

    connect(ok, &QPushButton::clicked, this, [this] {
      m_.Hint = FromQString(hint_->text());
      m_.Editable = editable_->isChecked();
      accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(add_, &QPushButton::clicked, this, [this] {
      QString file = QFileDialog::getOpenFileName(
          this, QString(), ToQString(paths::ToNative(ProgramSettings().ProjectDir)),
          "Bitmap (*.bmp *.jpg *.jpeg *.gif)");
      // A dismissed file dialog still calls AddSlide, with an empty name.
      m_.AddSlide(file.isEmpty() ? std::string() : paths::FromNative(FromQString(file)));
      Show();
    });
    connect(del_, &QPushButton::clicked, this, [this] {
      m_.DeleteSlide();
      Show();
    });
    connect(up_, &QPushButton::clicked, this, [this] {
      m_.MoveUp();
      Show();
    });
    connect(down_, &QPushButton::clicked, this, [this] {
      m_.MoveDown();
      Show();
    });
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
      // Skips changes made while Show() fills the grid, row 0 with the headings, and -1 for no
      // current row.
      if (updating_ || row < 1) return;
      m_.SelectRow(row);
      // Does not call Show(), which would replace the grid's items from inside the grid's own
      // signal.
      ShowButtonsAndPreview();
    });
    Show();
  }

protected:
  bool event(QEvent* e) override {
    // Qt sends this event when the title bar's help button is clicked; it opens the help topic
    // instead of the pointer mode.
    if (e->type() == QEvent::EnterWhatsThisMode) {
      ShowHelpTopic(m_.HelpContext);
      return true;
    }
    return QDialog::event(e);
  }

private:
  void Show() {
    // Filling the grid and setting the current cell emit currentCellChanged, which would otherwise
    // call SelectRow with rows the user did not choose.
    updating_ = true;
    grid_->setRowCount((int)m_.Cells.size());
    for (int r = 0; r < (int)m_.Cells.size(); ++r)
      for (int c = 0; c < 2; ++c) {
        auto* item = new QTableWidgetItem(ToQString(m_.Cells[(size_t)r][(size_t)c]));
        // The heading row stays readable but cannot be selected.
        if (r == 0) item->setFlags(Qt::ItemIsEnabled);
        // The grid takes ownership of the item and deletes the one it replaces.
        grid_->setItem(r, c, item);
      }
    // The columns are 32 and 119 pixels wide, wider where a text needs it.
    for (int c = 0; c < 2; ++c) {
      grid_->resizeColumnToContents(c);
      grid_->setColumnWidth(c, std::max(grid_->columnWidth(c), c == 0 ? 32 : 119));
    }
    // A row past the end of the list leaves the grid's current cell as it is.
    if (m_.Row < grid_->rowCount()) grid_->setCurrentCell(m_.Row, 1);
    updating_ = false;
    ShowButtonsAndPreview();
  }
  void ShowButtonsAndPreview() {
    del_->setEnabled(m_.DeleteEnabled);
    up_->setEnabled(m_.UpEnabled);
    down_->setEnabled(m_.DownEnabled);
    // Stays null when the preview is off, has no file or cannot be loaded; the label is then
    // emptied, so no earlier slide remains visible.
    QPixmap pixmap;
    if (m_.PreviewVisible && !m_.PreviewFile.empty())
      pixmap.load(ToQString(paths::ToNative(FindDataFile(m_.PreviewFile))));
    preview_->setPixmap(pixmap.isNull() ? QPixmap()
                                        : pixmap.scaled(preview_->size(), Qt::IgnoreAspectRatio));
    preview_->setVisible(m_.PreviewVisible);
  }

  // A reference, so the model has to live as long as the form; RunProjektorDlg sees to that with a
  // form on the stack.
  TProjektor_Dlg& m_;
  QTableWidget* grid_;
  QPushButton *add_, *del_, *up_, *down_;
  QLabel* preview_;
  QLineEdit* hint_;
  QCheckBox* editable_;
  bool updating_ = false;
};
}  // namespace

int RunProjektorDlg(TProjektor_Dlg& model) {
  // Without an active window the parent is null and the form stands on its own.
  TProjektorForm form(model, QApplication::activeWindow());
  // exec() returns when the form closes; closing it by the title bar counts as cancelling.
  return form.exec() == QDialog::Accepted ? mrOk : mrCancel;
}

void RegisterMediaViews() {
  SetElementView("TMediPlayer", &MakeElementView<TMediPlayerView, TMediPlayer>);
  SetElementView("TFP_Browser", &MakeElementView<TFP_BrowserView, TFP_Browser>);
}

std::unique_ptr<TMediaBackend> MakeQtMediaBackend() { return std::make_unique<TQtMediaBackend>(); }
