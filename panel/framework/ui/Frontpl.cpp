/*
 * Builds the front-panel window around a `TFrontplatteModel` and keeps the two in step. The
 * constructor makes the bars and the scroll area, then the model and its view, then hooks the
 * model's callbacks. From there the model calls for caption, tools, geometry, options and tabs,
 * while the window reports clicks, keys, moves and resizes. `applying_` and `syncingTabs_` mark
 * changes that come from the model, so that Qt's echo of them is not reported back. A filter on
 * the application lets the model see a key before the focused control does.
 */
#include "panel/framework/ui/Frontpl.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QFileDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "panel/framework/WebLink.h"
#include "panel/framework/ui/DesignView.h"
#include "panel/framework/ui/JpegImage.h"
#include "services/Translate.h"
#include "services/ui/ColorPick.h"

namespace {

// Texts exist for 0 German, 1 English and 2 French; a higher setting falls back to German, so 5
// gives 0.
int Lang() {
  return ProgramSettings().CurrentLanguage <= 2 ? ProgramSettings().CurrentLanguage : 0;
}

// The texts are Windows-1252, as `ToQString` expects, hence the byte escapes for accented letters
// in the calls.
QString ByLang(const char* de, const char* en, const char* fr) {
  switch (Lang()) {
    case 1: return ToQString(en);
    case 2: return ToQString(fr);
    default: return ToQString(de);
  }
}

QString SettingsFilter() {
  return ByLang("Einstellungen (*.EST)", "Settings (*.EST)", "R\xE9glages (*.EST)");
}

// The tag is a number the click handlers read back: a grid size, a direction or an alignment.
// Without a focus policy a click leaves the keyboard focus on the element that has it.
QToolButton* Tool(QWidget* parent, const QString& text, int tag = 0, bool checkable = false) {
  auto* b = new QToolButton(parent);
  b->setText(text);
  b->setProperty("tag", tag);
  b->setCheckable(checkable);
  b->setAutoRaise(true);
  b->setFocusPolicy(Qt::NoFocus);
  b->setFixedSize(22, 22);
  return b;
}

}  // namespace

namespace {

// The icon of an alignment button: the line the selection is aligned to and two boxes against it
// (0 left, 1 right, 2 top, 3 bottom, 4 horizontal centre, 5 vertical centre).
QIcon AlignIcon(int kind) {
  QPixmap pm(16, 16);
  // A new pixmap has undefined content, so it is cleared before drawing.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(90, 110, 160));
  QRect a, b;
  QLine line;
  // The boxes are given as x, y, width, height, the line as its two end points. In case 1 the
  // boxes start at 2 and 6 with widths 10 and 6, so both end at 12, just before the line at 14. In
  // case 4 both are centred on 8, where the line runs.
  switch (kind) {
    case 0: a = {3, 3, 10, 4}, b = {3, 9, 6, 4}, line = {1, 1, 1, 14}; break;
    case 1: a = {2, 3, 10, 4}, b = {6, 9, 6, 4}, line = {14, 1, 14, 14}; break;
    case 2: a = {3, 3, 4, 10}, b = {9, 3, 4, 6}, line = {1, 1, 14, 1}; break;
    case 3: a = {3, 2, 4, 10}, b = {9, 6, 4, 6}, line = {1, 14, 14, 14}; break;
    case 4: a = {3, 3, 10, 4}, b = {5, 9, 6, 4}, line = {8, 0, 8, 15}; break;
    default: a = {3, 3, 4, 10}, b = {9, 5, 4, 6}, line = {0, 8, 15, 8}; break;
  }
  p.drawRect(a);
  p.drawRect(b);
  // The centre lines run through the boxes and are dashed to stand apart from the edge lines.
  p.setPen(QPen(Qt::black, 1, kind >= 4 ? Qt::DashLine : Qt::SolidLine));
  p.drawLine(line);
  return QIcon(pm);
}

}  // namespace

// The message boxes of the front panel: without owner, modal for the application.
int ShowPanelPrompt(const std::string& caption, const std::string& text, TPromptIcon icon,
                    TPromptButtons buttons) {
  QMessageBox box;
  box.setWindowTitle(ToQString(caption));
  // A carriage return alone would not break the line in the box, so each one becomes a line feed.
  box.setText(ToQString(text).replace(QChar('\r'), QChar('\n')));
  switch (icon) {
    case TPromptIcon::Information: box.setIcon(QMessageBox::Information); break;
    case TPromptIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case TPromptIcon::Question: box.setIcon(QMessageBox::Question); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
  }
  if (buttons == TPromptButtons::YesNo) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // Whatever is not Yes counts as No, also when the box is closed without pressing a button.
    return box.exec() == QMessageBox::Yes ? mrYes : mrNo;
  }
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
  return mrOk;
}

TFrontplatte::TFrontplatte(QWidget* parent) : QWidget(parent, Qt::Window) {
  // Must come before `CreateControlView` below, which would otherwise find no factory for a design
  // and fall back to a plain view.
  RegisterDesignViews();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  BuildToolPanel();
  layout->addWidget(NewToolPanel);
  ScrollBox = new QScrollArea(this);
  ScrollBox->setFrameShape(QFrame::NoFrame);
  // The scrolled widget keeps the size its model gives it; with resizing on, the scroll area would
  // force its own size on it.
  ScrollBox->setWidgetResizable(false);
  layout->addWidget(ScrollBox, 1);
  BuildStatusbar();
  layout->addWidget(Statusbar);
  // Polls the mouse once a second, which is what lets the bars collapse after the mouse has left
  // them.
  Timer1 = new QTimer(this);
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  Timer1->start();

  model_ = std::make_unique<TFrontplatteModel>();
  TFrontplatteModel& m = *model_;
  // Without a screen the model keeps its own default size.
  if (QScreen* s = QGuiApplication::primaryScreen())
    m.ScreenSize = TSize{s->size().width(), s->size().height()};
  m.HintBox.MeasureText = [](const std::string& text) {
    QFont f("Arial");
    f.setPixelSize(12);
    QFontMetrics fm(f);
    return TSize{fm.horizontalAdvance(ToQString(text)), fm.height()};
  };
  // The view of the model's scroll box becomes the scrolled widget, and the views of designs and
  // elements grow inside it. The scroll area owns it until the destructor takes it back.
  scrollView_ = CreateControlView(m.ScrollBox, ScrollBox);
  ScrollBox->setWidget(scrollView_);
  // Resizes of the viewport are seen through this filter and lead to `ScrollBoxResized`; the
  // window's own resize comes before the layout has settled the viewport.
  ScrollBox->viewport()->installEventFilter(this);

  m.OnCaptionChanged = [this] { setWindowTitle(ToQString(model_->Caption)); };
  m.OnToolStateChanged = [this] { ApplyToolState(); };
  m.OnGeometryChanged = [this] { ApplyGeometry(); };
  m.OnOptionsChanged = [this] { ApplyOptions(); };
  m.OnLoadIcon = [this](const std::string& path) {
    // An empty path goes back to the program's icon and counts as success. On failure the present
    // icon stays.
    if (path.empty()) {
      setWindowIcon(QApplication::windowIcon());
      return true;
    }
    QIcon icon(QString::fromStdString(path));
    // An icon made from an unreadable file need not be null, so the sizes are asked for as well.
    if (icon.isNull() || icon.availableSizes().isEmpty()) return false;
    setWindowIcon(icon);
    return true;
  };
  // The model sends back the tools that need widgets. Print from here asks for the preview, while
  // `OnPrintNow` prints straight away.
  m.OnToolRequest = [this](TPanelTool t) {
    switch (t) {
      case TPanelTool::Open: OpenBtnClick(); break;
      case TPanelTool::Save: SaveBtnClick(); break;
      case TPanelTool::Copy: CopyBtnClick(); break;
      case TPanelTool::Print: PrintBtnClick(true); break;
      default: break;
    }
  };
  m.OnPrintNow = [this] { PrintBtnClick(false); };
  m.Tabs.OnTabsChanged = [this] { SyncTabs(); };

  // The two questions are kept as replaceable functions; an empty answer means cancelled.
  AskSaveFile = [this](const std::string& proposed) {
    QString f = QFileDialog::getSaveFileName(this, QString(), QString::fromStdString(proposed),
                                             SettingsFilter());
    // The dialog may return the name as typed: "Test" becomes "Test.EST", while "test.est" stays
    // as it is.
    if (!f.isEmpty() && !f.endsWith(".EST", Qt::CaseInsensitive)) f += ".EST";
    return f.toStdString();
  };
  AskOpenFile = [this] {
    return QFileDialog::getOpenFileName(
               this, QString(), QString::fromStdString(model_->LastSettingsFile), SettingsFilter())
        .toStdString();
  };

  // The callbacks report later changes only, so the starting state is brought over once by hand.
  SetCaptions();
  SyncTabs();
  ApplyOptions();
  ApplyToolState();
  ApplyGeometry();
  setWindowTitle(ToQString(m.Caption));
  // On the application the filter sees the events of the whole program; `eventFilter` has to pick
  // out those of this window.
  qApp->installEventFilter(this);
}

bool TFrontplatte::SaveWindowIconJpeg(const std::string& nativePath) {
  // Falls back to the program's icon when the window has none, so the export gets a picture either
  // way if one exists.
  QIcon icon = windowIcon();
  if (icon.isNull()) icon = QApplication::windowIcon();
  return SaveIconJpeg(icon, nativePath);
}

void TFrontplatte::ShowHintAtCursor(const std::string& text) {
  if (!model_ || !scrollView_) return;
  // Taken in the coordinates of the scrolled view, not of the viewport, so the hint lands under
  // the mouse however far the panel is scrolled.
  QPoint c = scrollView_->mapFromGlobal(QCursor::pos());
  model_->ShowHintBox(text, TPoint{c.x(), c.y()}, scrollView_->width());
}

TFrontplatte::~TFrontplatte() {
  // Goes first: events sent while the widgets come down must not reach `eventFilter` of a window
  // that is half gone.
  qApp->removeEventFilter(this);
  // The element widgets go before their models.
  delete ScrollBox->takeWidget();
  scrollView_ = nullptr;
  model_.reset();
}

// ---------------------------------------------------------------------------------------------
// Building

void TFrontplatte::BuildToolPanel() {
  NewToolPanel = new QWidget(this);
  NewToolPanel->setFixedHeight(25);
  NewToolPanel->setMinimumWidth(1);  // a narrow window clips the tools
  // Without tracking, moves arrive only with a button held, and a collapsed bar would not open
  // when the mouse passes over it.
  NewToolPanel->setMouseTracking(true);
  NewToolPanel->installEventFilter(this);
  auto* h = new QHBoxLayout(NewToolPanel);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(0);
  TabControl1 = new QTabBar(NewToolPanel);
  TabControl1->setDrawBase(false);
  TabControl1->setExpanding(false);
  TabControl1->setFocusPolicy(Qt::NoFocus);
  TabControl1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(TabControl1, &QTabBar::currentChanged, this, [this](int i) {
    // Changes made by `SyncTabs` come from the model and must not go back to it. During
    // construction a tab change may also come before there is a model.
    if (syncingTabs_ || !model_) return;
    model_->Tabs.TabIndex = i;
    model_->Tabs.Change();
  });
  connect(TabControl1, &QTabBar::customContextMenuRequested, this,
          [this](const QPoint& p) { ShowTabPopup(p); });
  h->addWidget(TabControl1);
  h->addStretch(1);
  Splitter1 = new QFrame(NewToolPanel);
  Splitter1->setFrameShape(QFrame::VLine);
  Splitter1->setEnabled(false);
  h->addWidget(Splitter1);
  ToolBar1 = new QToolBar(NewToolPanel);
  ToolBar1->setIconSize(QSize(16, 16));
  h->addWidget(ToolBar1);
  QStyle* st = style();
  // Makes one button of the tool bar; the click goes to the model, which decides what to do and
  // may come back through `OnToolRequest`.
  auto add = [&](QStyle::StandardPixmap icon, TPanelTool tool, bool checkable = false) {
    auto* b = new QToolButton(ToolBar1);
    b->setIcon(st->standardIcon(icon));
    b->setCheckable(checkable);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(true);
    // The action of the added widget is stored on the button, because `ApplyToolState` has to hide
    // the action rather than the button.
    b->setProperty("action", QVariant::fromValue(static_cast<QObject*>(ToolBar1->addWidget(b))));
    connect(b, &QToolButton::clicked, this, [this, tool, b] {
      // Qt has toggled the button by now; the new state is stored first so that the model finds it
      // during `ToolClick`.
      if (tool == TPanelTool::Hint) model_->HintBtnDown = b->isChecked();
      model_->ToolClick(tool);
    });
    return b;
  };
  OpenBtn = add(QStyle::SP_DialogOpenButton, TPanelTool::Open);
  SaveBtn = add(QStyle::SP_DialogSaveButton, TPanelTool::Save);
  PrintBtn = add(QStyle::SP_FileIcon, TPanelTool::Print);
  CopyBtn = add(QStyle::SP_FileDialogDetailedView, TPanelTool::Copy);
  InternalBtn = add(QStyle::SP_FileDialogInfoView, TPanelTool::Internal);
  HWBtn = add(QStyle::SP_DriveHDIcon, TPanelTool::HW);
  DlgBtn = add(QStyle::SP_FileDialogListView, TPanelTool::Dlg);
  HintBtn = add(QStyle::SP_MessageBoxInformation, TPanelTool::Hint, true);
  HelpBtn = add(QStyle::SP_DialogHelpButton, TPanelTool::Help);

  // The entries get their texts in `SetCaptions` by position, so a new or moved entry here needs
  // the same change there.
  FPopup = new QMenu(this);
  QAction* props = FPopup->addAction(QString());
  props->setObjectName("Umbenennen");
  connect(props, &QAction::triggered, this, [this] { model_->SetupDialog(); });
  QAction* left = FPopup->addAction(QString());
  left->setObjectName("Nachlinks1");
  connect(left, &QAction::triggered, this, [this] { model_->MovePageLeft(); });
  QAction* right = FPopup->addAction(QString());
  right->setObjectName("Nachrechts1");
  connect(right, &QAction::triggered, this, [this] { model_->MovePageRight(); });
  QAction* add1 = FPopup->addAction(QString());
  add1->setObjectName("NeueFrontplatte1");
  connect(add1, &QAction::triggered, this, [this] { model_->NewPage(); });
  QAction* del = FPopup->addAction(QString());
  del->setObjectName("Lschen1");
  connect(del, &QAction::triggered, this, [this] { model_->DeletePage(); });
  // Whether a page can move depends on its present place among the pages, so this is asked each
  // time the menu opens.
  connect(FPopup, &QMenu::aboutToShow, this, [this, left, right] {
    left->setEnabled(model_->CanMovePageLeft());
    right->setEnabled(model_->CanMovePageRight());
  });
}

void TFrontplatte::BuildStatusbar() {
  Statusbar = new QWidget(this);
  Statusbar->setFixedHeight(24);
  Statusbar->setMinimumWidth(1);
  Statusbar->setMouseTracking(true);
  Statusbar->installEventFilter(this);
  auto* h = new QHBoxLayout(Statusbar);
  h->setContentsMargins(2, 1, 2, 1);
  h->setSpacing(1);
  SB_Raster = Tool(Statusbar, "#", 1, true);
  // Checked before the signal is connected further down, so building the bar does not write the
  // grid settings.
  SB_Raster->setChecked(true);
  SB_Raster->setFixedWidth(44);
  h->addWidget(SB_Raster);
  // An exclusive group keeps exactly one size pressed, which the snapping button falls back on
  // when it is switched on again.
  sizeGroup_ = new QButtonGroup(this);
  sizeGroup_->setExclusive(true);
  // The tag is the grid size in pixels and is written to the settings as it is.
  SB_R4 = Tool(Statusbar, "4", 4, true);
  SB_R8 = Tool(Statusbar, "8", 8, true);
  SB_R16 = Tool(Statusbar, "16", 16, true);
  SB_R32 = Tool(Statusbar, "32", 32, true);
  for (QToolButton* b : {SB_R4, SB_R8, SB_R16, SB_R32}) {
    sizeGroup_->addButton(b);
    h->addWidget(b);
  }
  SB_R16->setChecked(true);
  SB_ZeichneRaster = Tool(Statusbar, QString::fromUtf8("\u25A6"), 0, true);
  h->addWidget(SB_ZeichneRaster);
  h->addSpacing(8);
  // The tags 1 to 4 stand for left, up, down and right and have to match the cases of the nudge
  // handler below.
  SB_Left = Tool(Statusbar, QString::fromUtf8("\u2190"), 1);
  SB_Up = Tool(Statusbar, QString::fromUtf8("\u2191"), 2);
  SB_Down = Tool(Statusbar, QString::fromUtf8("\u2193"), 3);
  SB_Right = Tool(Statusbar, QString::fromUtf8("\u2192"), 4);
  for (QToolButton* b : {SB_Left, SB_Up, SB_Down, SB_Right}) h->addWidget(b);
  h->addSpacing(8);
  // Drawn icons: the characters of alignment marks are in no font every machine has.
  ar_Links_Btn = Tool(Statusbar, QString(), 0);
  ar_Rechts_Btn = Tool(Statusbar, QString(), 1);
  ar_Oben_Btn = Tool(Statusbar, QString(), 2);
  ar_Unten_Btn = Tool(Statusbar, QString(), 3);
  SpeedButton3 = Tool(Statusbar, QString(), 4);
  SpeedButton4 = Tool(Statusbar, QString(), 5);
  // Counts along with the list, so the list has to stay in the order of the tags or a button shows
  // the wrong picture.
  int kind = 0;
  for (QToolButton* b :
       {ar_Links_Btn, ar_Rechts_Btn, ar_Oben_Btn, ar_Unten_Btn, SpeedButton3, SpeedButton4}) {
    b->setIcon(AlignIcon(kind++));
    h->addWidget(b);
  }
  h->addSpacing(8);
  GridColorBtn = Tool(Statusbar, QString(), 0);
  h->addWidget(GridColorBtn);
  h->addStretch(1);

  // SB_RasterClick: the sizes count only while snapping is on.
  connect(SB_Raster, &QToolButton::toggled, this, [this](bool on) {
    for (QToolButton* b : {SB_R4, SB_R8, SB_R16, SB_R32, SB_ZeichneRaster}) b->setEnabled(on);
    QAbstractButton* size = sizeGroup_->checkedButton();
    // Grid size 1 means no snapping. With 16 chosen, switching off gives 1 and the arrow buttons
    // nudge by single pixels; switching on reads 16 again from the pressed button.
    ProgramSettings().GridSize = on && size ? size->property("tag").toInt() : 1;
    GridChanged();
  });
  // SetRaster
  connect(sizeGroup_, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* b) {
    ProgramSettings().GridSize = b->property("tag").toInt();
    GridChanged();
  });
  connect(SB_ZeichneRaster, &QToolButton::toggled, this, [this](bool on) {
    ProgramSettings().GridVisible = on;
    GridChanged();
  });
  // SB_CursorClick
  for (QToolButton* b : {SB_Left, SB_Up, SB_Down, SB_Right})
    connect(b, &QToolButton::clicked, this, [this, b] {
      if (!model_ || !model_->ShownDesign) return;
      // Read at the click, so a step follows the grid size set last.
      const int g = ProgramSettings().GridSize;
      switch (b->property("tag").toInt()) {
        case 1: model_->ShownDesign->NudgeSelection(-g, 0); break;
        case 2: model_->ShownDesign->NudgeSelection(0, -g); break;
        case 3: model_->ShownDesign->NudgeSelection(0, g); break;
        case 4: model_->ShownDesign->NudgeSelection(g, 0); break;
      }
    });
  // ar_Links_BtnClick
  for (QToolButton* b :
       {ar_Links_Btn, ar_Rechts_Btn, ar_Oben_Btn, ar_Unten_Btn, SpeedButton3, SpeedButton4})
    connect(b, &QToolButton::clicked, this, [this, b] {
      // Works on the page shown at the time of the click; without one the button does nothing.
      if (model_ && model_->ShownDesign)
        model_->ShownDesign->AlignSelection(b->property("tag").toInt());
    });
  connect(GridColorBtn, &QToolButton::clicked, this, [this] {
    ProgramSettings().GridColor = PickColor(ProgramSettings().GridColor, this);
    GridChanged();
  });
}

void TFrontplatte::SetCaptions() {
  // Replaces the placeholder text the button was built with; its width of 44 leaves room for a
  // word.
  SB_Raster->setText(ByLang("Raster", "Grid", "Grille"));
  OpenBtn->setToolTip(
      ByLang("Einstellung laden... F3", "Load setting... F3", "Charger r\xE9glages... F3"));
  SaveBtn->setToolTip(
      ByLang("Einstellung speichern... F2", "Save setting... F2", "Sauvegarder r\xE9glages... F2"));
  PrintBtn->setToolTip(ByLang("Frontplatte drucken... F5", "Print front panel... F5",
                              "Imprimer panneau de contr\xF4le... F5"));
  CopyBtn->setToolTip(ByLang("Frontplatte in die Zwischenablage kopieren F4",
                             "Copy front panel to clipboard F4",
                             "Copier panneau de contr\xF4le dans presse-papiers F4"));
  HintBtn->setToolTip(
      ByLang("Hinweistexte ein/aus F8", "Hints on/off F8", "Commentaires on/off F8"));
  // The French text is split after the escape because a hex escape takes in all hex digits that
  // follow, and the "a" of "aide" is one.
  HelpBtn->setToolTip(ByLang("Hilfedokument anzeigen... F1", "Show help document... F1",
                             "Montrer document d\xB4"
                             "aide... F1"));
  // `Translate` is looked up with the German word and gives Windows-1252 text, so the parts are
  // joined before the conversion.
  const std::string cfg = Translate("Konfiguration") + ": ";
  InternalBtn->setToolTip(ToQString(cfg + Translate("Anwendung") + "..."));
  HWBtn->setToolTip(ToQString(cfg + Translate("Hardware") + "... F6"));
  DlgBtn->setToolTip(ToQString(cfg + Translate("Frontplatte") + "... F7"));

  SB_Raster->setToolTip(ByLang("Fangen ein/aus", "Capture on/off", "Capture on/off"));
  SB_R4->setToolTip(ByLang("Raster: 4 Pixel", "Grid: 4 pixels", "Grille: 4 pixels"));
  SB_R8->setToolTip(ByLang("Raster: 8 Pixel", "Grid: 8 pixels", "Grille: 8 pixels"));
  SB_R16->setToolTip(ByLang("Raster: 16 Pixel", "Grid: 16 pixels", "Grille: 16 pixels"));
  SB_R32->setToolTip(ByLang("Raster: 32 Pixel", "Grid: 32 pixels", "Grille: 32 pixels"));
  SB_ZeichneRaster->setToolTip(ByLang("Raster anzeigen", "Show grid", "Montrer grille"));
  SB_Left->setToolTip(ByLang("Nach links schieben", "Move left", "D\xE9placer \xE0 gauche"));
  SB_Right->setToolTip(ByLang("Nach rechts schieben", "Move right", "D\xE9placer \xE0 droite"));
  SB_Up->setToolTip(ByLang("Nach oben schieben", "Move up", "D\xE9placer en haut"));
  SB_Down->setToolTip(ByLang("Nach unten schieben", "Move down", "D\xE9placer en bas"));
  ar_Links_Btn->setToolTip(ByLang("Links ausrichten", "Adjust left", "Ajuster \xE0 gauche"));
  ar_Rechts_Btn->setToolTip(ByLang("Rechts ausrichten", "Adjust right", "Ajuster \xE0 droite"));
  ar_Oben_Btn->setToolTip(ByLang("Oben ausrichten", "Adjust top", "Ajuster en haut"));
  ar_Unten_Btn->setToolTip(ByLang("Unten ausrichten", "Adjust bottom", "Ajuster en bas"));
  SpeedButton3->setToolTip(ByLang("Mittig ausrichten", "Adjust center", "Ajuster au centre"));
  SpeedButton4->setToolTip(ByLang("Mittig ausrichten", "Adjust center", "Ajuster au centre"));
  GridColorBtn->setToolTip(ByLang("Rasterfarbe", "Grid colour", "Couleur grille"));

  // The order is that of the `addAction` calls in `BuildToolPanel`: properties, left, right, new,
  // remove.
  const QList<QAction*> a = FPopup->actions();
  a[0]->setText(ToQString(Translate("Eigenschaften") + "..."));
  a[1]->setText(ByLang("Nach links setzen", "Move left", "D\xE9placer \xE0 gauche"));
  a[2]->setText(ByLang("Nach rechts setzen", "Move right", "D\xE9placer \xE0 droite"));
  a[3]->setText(ByLang("Neue Frontplatte hinzuf\xFCgen", "Add new front panel",
                       "Ajouter nouveau panneau de contr\xF4le"));
  a[4]->setText(
      ByLang("Frontplatte l\xF6schen", "Remove front panel", "Enlever panneau decontr\xF4le"));
}

// ---------------------------------------------------------------------------------------------
// Following the model

void TFrontplatte::ApplyToolState() {
  // Brings the model's tool flags to the widgets, then the border style. It runs at each change of
  // the tool state, so the costly window part is skipped when the style is the same.
  if (!model_) return;
  const TToolState& s = model_->ToolState;
  // A tool bar shows and hides its buttons through their actions.
  auto showTool = [](QToolButton* b, bool v) {
    if (auto* a = qobject_cast<QAction*>(b->property("action").value<QObject*>())) a->setVisible(v);
  };
  showTool(OpenBtn, s.OpenBtn);
  showTool(SaveBtn, s.SaveBtn);
  showTool(PrintBtn, s.PrintBtn);
  showTool(CopyBtn, s.CopyBtn);
  showTool(InternalBtn, s.InternalBtn);
  showTool(HWBtn, s.HWBtn);
  showTool(DlgBtn, s.DlgBtn);
  showTool(HintBtn, s.HintBtn);
  showTool(HelpBtn, s.HelpBtn);
  Statusbar->setVisible(s.StatusbarVisible);
  Splitter1->setVisible(s.SplitterVisible);
  TabControl1->setVisible(model_->TabsVisible);
  // The bar is there on the root design, and on other pages only as long as the tabs are needed to
  // leave them.
  NewToolPanel->setVisible(model_->ShownDesign == model_->RootDesign.get() || model_->TabsVisible);

  // Border style: the window flags of the style, applied only when they change (a change of
  // flags hides the window).
  int key = (int)s.BorderStyle * 2 + (s.MinMaxButtons ? 1 : 0);
  if (key == borderKey_) return;
  borderKey_ = key;
  // Beside the main window the panel is a dialog-type window: only for those does the window
  // system learn the transient parent (WM_TRANSIENT_FOR), which keeps the panel above the main
  // window whatever is clicked there. A standalone program's panel stands alone.
  Qt::WindowFlags f = ProgramSettings().StandaloneMode ? Qt::Window : Qt::Dialog;
  switch (s.BorderStyle) {
    case TBorderStyle::bsNone: f |= Qt::FramelessWindowHint; break;
    case TBorderStyle::bsToolWindow:
    case TBorderStyle::bsSizeToolWin:
      // Replaces the flags instead of adding to them: a tool window is one whether the program
      // stands alone or not.
      f = Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
      break;
    default:
      f |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
      if (s.MinMaxButtons) f |= Qt::WindowMinMaxButtonsHint;
      break;
  }
  bool fixed =
      s.BorderStyle == TBorderStyle::bsSingle || s.BorderStyle == TBorderStyle::bsToolWindow;
  // Noted before `setWindowFlags`, which hides the window; the last line shows it again only if it
  // was on screen.
  bool wasVisible = isVisible();
  if (windowFlags() != f) setWindowFlags(f);
  if (fixed) {
    // Locks the window at its present size. `ApplyGeometry` recognises the lock and moves it to
    // the new size.
    setFixedSize(size());
  } else {
    // Lifts the lock an earlier style may have left; without this the window could not be resized
    // by its border.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
  if (wasVisible && !isVisible()) show();
}

void TFrontplatte::ApplyGeometry() {
  if (!model_) return;
  // Events that Qt sends during the calls below would otherwise be stored by `StoreGeometry` and
  // `changeEvent` as if the user had caused them.
  applying_ = true;
  const TWindowBounds& b = model_->WindowBounds;
  switch (model_->WindowState) {
    case wsMaximized: setWindowState(Qt::WindowMaximized); break;
    case wsMinimized: setWindowState(Qt::WindowMinimized); break;
    default:
      setWindowState(Qt::WindowNoState);
      // Equal minimum and maximum widths mean a locked size, and a plain `resize` would be held to
      // it. So the lock is set to the new size first.
      if (maximumWidth() == width() && minimumWidth() == width()) setFixedSize(b.Width, b.Height);
      move(b.Left, b.Top);
      resize(b.Width, b.Height);
      break;
  }
  applying_ = false;
}

void TFrontplatte::ApplyOptions() {
  if (!model_) return;
  // Setting the check mark emits `toggled` but not `clicked`, so this does not come back to the
  // model as a press of the tool.
  HintBtn->setChecked(model_->HintBtnDown);
  model_->ScrollBox.SetShowHint(model_->ShowHint);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, ToQColor(ProgramSettings().PanelColor));
  setPalette(pal);
  setAutoFillBackground(true);
  if (model_->ShownDesign) model_->ShownDesign->Invalidate();
}

void TFrontplatte::SyncTabs() {
  if (!model_) return;
  // Adding, removing and selecting tabs makes the bar emit `currentChanged`. Unguarded, the first
  // removal could overwrite the model's `TabIndex` before it is read below.
  syncingTabs_ = true;
  const auto& tabs = model_->Tabs.Tabs;
  while (TabControl1->count() > (int)tabs.size()) TabControl1->removeTab(TabControl1->count() - 1);
  while (TabControl1->count() < (int)tabs.size()) TabControl1->addTab(QString());
  // Tabs are added or removed at the end and all captions rewritten, so a moved or renamed page
  // needs no case of its own.
  for (int i = 0; i < (int)tabs.size(); ++i) TabControl1->setTabText(i, ToQString(tabs[i]));
  TabControl1->setCurrentIndex(model_->Tabs.TabIndex);
  syncingTabs_ = false;
}

void TFrontplatte::StoreGeometry() {
  if (!model_ || applying_ || !isVisible()) return;
  // The size of a maximised or minimised window is not kept, so `WindowBounds` still holds the
  // place to restore to.
  if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) return;
  // Position with the frame, size without it: the same pairing `move` and `resize` use in
  // `ApplyGeometry`, so storing and applying do not make the window creep.
  model_->WindowBounds = TWindowBounds{x(), y(), width(), height()};
  // In full screen the normal bounds stay untouched, ready for the way back.
  if (!model_->FullScreen) model_->NormalBounds = model_->WindowBounds;
}

void TFrontplatte::ScrollBoxResized() {
  if (!model_) return;
  QSize v = ScrollBox->viewport()->size();
  // The model hears of the new size first, as it may lay out the shown design, whose bounds are
  // read afterwards.
  model_->ClientResized(v.width(), v.height());
  TDesign* d = model_->ShownDesign;
  int w = v.width(), h = v.height();
  // The scrolled area covers the viewport at least and reaches to the far edge of the design: with
  // a viewport of 800 and a design at 10 with width 1000 it is 1010 wide, so 210 pixels can be
  // scrolled.
  if (d && !model_->ShownDesignAligned) {
    w = std::max(w, d->Left() + d->Width());
    h = std::max(h, d->Top() + d->Height());
    model_->ScrollBox.SetBounds(0, 0, w, h);
  }
}

void TFrontplatte::GridChanged() {
  if (!model_ || !model_->ShownDesign) return;
  model_->ShownDesign->Invalidate();
  // The sizers are controls of their own and are asked to repaint separately.
  for (TSizer* s : model_->ShownDesign->Sizers()) s->Invalidate();
  // Comes last: transparent elements hold a copy of the pixels under them, and a changed grid
  // makes that copy stale.
  model_->ShownDesign->RefreshTransparency();
}

// Collapses bars the mouse has left. Opening the tool bar again is left to `eventFilter`, which
// reacts at once.
void TFrontplatte::Timer1Timer() {
  if (!model_) return;
  if (model_->ToolbarMode == 0) {
    // The open tool bar stays open, also after a snapshot collapsed it.
    NewToolPanel->setFixedHeight(25);
    Statusbar->setFixedHeight(24);
    return;
  }
  QPoint c = QCursor::pos();
  QRect tool(NewToolPanel->mapToGlobal(QPoint(0, 0)), NewToolPanel->size());
  // Moves the top edge alone: a bar at 100 counts from 95, so a mouse just above it does not
  // collapse it.
  tool.setTop(tool.top() - 5);
  // Two pixels remain, because a bar of height 0 would get no mouse events and could not be opened
  // again.
  if (model_->ToolPanelCollapses(tool.contains(c))) NewToolPanel->setFixedHeight(2);
  if (Statusbar->isVisible()) {
    QRect bar(Statusbar->mapToGlobal(QPoint(0, 0)), Statusbar->size());
    bar.setTop(bar.top() - 5);
    // The model picks the height from whether the mouse is over the bar.
    Statusbar->setFixedHeight(model_->StatusbarHeight(bar.contains(c)));
  }
}

void TFrontplatte::ShowTabPopup(const QPoint& pos) {
  // The model can forbid the menu; the position comes relative to the tab bar and has to be mapped
  // to the screen.
  if (!model_ || !model_->ToolState.TabPopup) return;
  FPopup->exec(TabControl1->mapToGlobal(pos));
}

// ---------------------------------------------------------------------------------------------
// Tools

QImage TFrontplatte::Snapshot() {
  // Collapsed so that the tools are not in the picture. It stays so afterwards, until the timer or
  // the mouse opens it.
  NewToolPanel->setFixedHeight(2);
  // A changed height would reach the layout only with a later event; done now, the grab shows the
  // panel in its new place.
  if (QLayout* l = layout()) l->activate();
  return grab(rect()).toImage();
}

void TFrontplatte::CopyBtnClick() {
  QImage img = Snapshot();
  QGuiApplication::clipboard()->setImage(img);
  if (model_) model_->RootDesign->RefreshTransparency();
}

void TFrontplatte::PrintBtnClick(bool preview) {
  QImage img = Snapshot();
  if (!preview) {
    PrintSnapshot(img);
    return;
  }
  // The preview is left to whoever set `OnPrint`; without a handler only the snapshot is taken.
  if (OnPrint) OnPrint(img, preview);
}

// Prints on the printer given, or else on one made from the model's settings. Gives false when
// there is no model, no printer, or the job cannot begin or end.
bool TFrontplatte::PrintSnapshot(const QImage& snapshot, QPrinter* given) {
  if (!model_) return false;
  std::unique_ptr<QPrinter> own;
  QPrinter* printer = given;
  if (!printer) {
    own = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer = own.get();
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    const int index = model_->PrinterIndex;
    // The index counts in the system's list of printers; outside it, for example at -1, the
    // default printer stays chosen.
    if (index >= 0 && index < printers.size())
      printer->setPrinterName(printers[index].printerName());
    // Without any printer there is nothing to print on (the file printer would need a name).
    if (printer->outputFormat() == QPrinter::PdfFormat && printer->outputFileName().isEmpty())
      return false;
  }
  // Has to be set before `begin`, and the printable area read below depends on it.
  printer->setPageOrientation(model_->PrintOrientation == 1 ? QPageLayout::Landscape
                                                            : QPageLayout::Portrait);
  printer->setDocName("FPL");
  QPainter painter;
  if (!painter.begin(printer)) return false;
  // In pixels of the printer's resolution, so that the placement is reckoned in the same units the
  // painter draws in.
  const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
  DrawPrintout(painter, snapshot, page.size(), false);
  return painter.end();
}

// Serves paper and preview alike; they differ in the placement the model gives and in the white
// ground, which paper does not need.
void TFrontplatte::DrawPrintout(QPainter& painter, const QImage& snapshot, QSize device,
                                bool preview) {
  if (!model_) return;
  const TSize window{width(), height()};
  const TSize picture{snapshot.width(), snapshot.height()};
  TFrontplatteModel::TPrintPlacement place;
  if (preview) {
    painter.fillRect(QRect(QPoint(0, 0), device), Qt::white);
    place = model_->PreviewPlacement(TSize{device.width(), device.height()}, window, picture);
  } else {
    place = model_->PrinterPlacement(TSize{device.width(), device.height()}, window);
  }
  // The offset is in snapshot pixels and is scaled with the picture. Scale 2, offset 50, 100 and a
  // picture of 400 by 300 give a rectangle at 100, 200 of 800 by 600.
  const double s = place.Scale;
  const double ox = place.Offset.X, oy = place.Offset.Y;
  auto round = [](double x) { return (int)std::lround(x); };
  painter.save();
  painter.drawImage(
      QRect(round(s * ox), round(s * oy), round(s * picture.cx), round(s * picture.cy)), snapshot);
  painter.setPen(Qt::black);
  QFont headline("Arial");
  headline.setBold(true);
  // Qt refuses a pixel size of 0, which a small scale would give: at 0.02 the 20 becomes 0.4 and
  // rounds to 0.
  headline.setPixelSize(std::max(1, round(s * 20)));
  painter.setFont(headline);
  QFontMetrics hm(headline, painter.device());
  const QString head = ToQString(model_->PrintHeadline);
  // Centred over the picture and starting one and a half line heights above it: with the picture's
  // top at 200 and lines of 40 the text starts at 140. The ascent is added because `drawText`
  // takes the baseline.
  painter.drawText(round(picture.cx * s / 2 - hm.horizontalAdvance(head) / 2.0 + s * ox),
                   round(s * oy - 1.5 * hm.height()) + hm.ascent(), head);
  QFont comment("Arial");
  comment.setPixelSize(std::max(1, round(s * 12)));
  painter.setFont(comment);
  QFontMetrics cm(comment, painter.device());
  // Line i starts i + 1 line heights below the picture, which leaves one line free: with the lower
  // edge at 800 and lines of 24 the first starts at 824, the second at 848.
  for (size_t i = 0; i < model_->PrintComment.size(); ++i)
    painter.drawText(round(ox * s),
                     round(s * (picture.cy + oy) + (double)(i + 1) * cm.height()) + cm.ascent(),
                     ToQString(model_->PrintComment[i]));
  painter.restore();
}

void TFrontplatte::SaveBtnClick() {
  if (!model_ || !AskSaveFile) return;
  // The model proposes the name; an empty answer means cancelled and nothing is written.
  std::string path = AskSaveFile(model_->ProposedSettingsFileName());
  if (!path.empty()) model_->SaveSettingsFile(path);
}

void TFrontplatte::OpenBtnClick() {
  if (!model_ || !AskOpenFile) return;
  std::string path = AskOpenFile();
  // Cancelled: the name remembered from the last time stays.
  if (path.empty()) return;
  // The open dialog keeps the chosen name, loaded or not; the setting-list element's loads do not
  // change it.
  model_->LastSettingsFile = path;
  model_->LoadSettingsFile(path);
}

// ---------------------------------------------------------------------------------------------
// Events

bool TFrontplatte::HandleKey(QKeyEvent* e, bool down) {
  uint16_t key = VirtualKeyFromQt(e->key());
  // Keys without a Windows code go straight on to the control.
  if (key == 0 || !model_) return false;
  TShiftState shift = ShiftStateFromQt(e->modifiers(), Qt::NoButton);
  const bool editing = !model_->RunMode;
  if (down) {
    model_->KeyDown(key, shift);
    // The arrows are the nudge while editing; nothing else may scroll with them.
    if (editing && key >= 37 && key <= 40) return true;
  } else {
    // Releases that belong to a held key's repeats are not real ones and go on without the model.
    if (e->isAutoRepeat()) return false;
    model_->KeyUp(key, shift);
  }
  // The key was not 0 at the start, so a 0 here can only come from the model clearing it, which
  // means the key is used up.
  return key == 0;
}

bool TFrontplatte::eventFilter(QObject* watched, QEvent* e) {
  switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      // The window sees a key before its controls: only at its first receiver (the focused
      // widget, or the window itself without one), not again while it travels to the parents.
      auto* w = qobject_cast<QWidget*>(watched);
      // Keys of other windows, and those typed while a modal dialog is open, are left alone.
      if (!w || w->window() != this || QApplication::activeModalWidget()) break;
      QWidget* focus = QApplication::focusWidget();
      // A key the focused widget ignores is sent on to its parents and passes this filter again at
      // each stop; without the test the model would get it several times.
      bool first = w == focus || (w == this && (!focus || focus->window() != this));
      if (!first) break;
      // Returning true here ends the delivery of the event.
      return HandleKey(static_cast<QKeyEvent*>(e), e->type() == QEvent::KeyPress);
    }
    case QEvent::Resize:
      if (watched == ScrollBox->viewport()) ScrollBoxResized();
      break;
    case QEvent::Enter:
    case QEvent::MouseMove:
      // Opens the collapsed bar as soon as the mouse touches it, if the model's mode allows it.
      if (watched == NewToolPanel && model_ && model_->ToolPanelExpandsOnEnter())
        NewToolPanel->setFixedHeight(25);
      // The status bar opens on a move over it, not on the mere enter event.
      if (watched == Statusbar && e->type() == QEvent::MouseMove) Statusbar->setFixedHeight(24);
      break;
    default: break;
  }
  return QWidget::eventFilter(watched, e);
}

bool TFrontplatte::focusNextPrevChild(bool next) {
  // Tab order is the design's own, not Qt's. The shown page is searched, or the root design when
  // no page is shown.
  TDesign* design =
      model_ ? (model_->ShownDesign ? model_->ShownDesign : model_->RootDesign.get()) : nullptr;
  if (!design) return false;
  // The element that holds the focus now: the nearest element view around the focus widget.
  const TFP_Element* current = nullptr;
  // The focus may sit in a widget inside an element's view, so the search climbs through the
  // parents and passes over views whose model is no element.
  for (QWidget* w = QApplication::focusWidget(); w && w != this && !current; w = w->parentWidget())
    if (auto* v = qobject_cast<TControlView*>(w))
      current = dynamic_cast<const TFP_Element*>(v->Model());
  // With no element in focus `current` is null, and the design decides where to begin.
  TFP_Element* target = design->FindNextTabStop(current, next);
  TControlView* view = TControlView::ViewOf(target);
  // Also covers a null target, for which `ViewOf` gives null. The focus then stays where it is.
  if (!view) return false;
  view->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  // The next element can lie outside the visible part of a scrolled panel.
  ScrollBox->ensureWidgetVisible(view, 0, 0);
  return true;
}

void TFrontplatte::closeEvent(QCloseEvent* e) {
  // `CloseQuery` comes first, and `Close` is called only if it agrees; a refusal from either keeps
  // the window open.
  if (!model_ || !model_->CloseQuery() || !model_->Close()) {
    e->ignore();
    return;
  }
  e->accept();
}

void TFrontplatte::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (!model_) return;
  // On the root design the tab change is run once more before `Shown` is set, so the model handles
  // it as a window not yet shown.
  if (model_->ShownDesign == model_->RootDesign.get()) model_->Tabs.Change();
  model_->Shown = true;
  // Arms the one-time branch in `resizeEvent`.
  firstResizeAfterShow_ = true;
}

void TFrontplatte::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  StoreGeometry();
}

void TFrontplatte::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  StoreGeometry();
  // Runs once after a show, and in a standalone program only. `Shown` is taken back before the
  // refresh, so the model works through it in the same state as before the show.
  if (model_ && ProgramSettings().StandaloneMode && firstResizeAfterShow_) {
    firstResizeAfterShow_ = false;
    model_->Shown = false;
    if (model_->ShownDesign) model_->ShownDesign->RefreshTransparency();
  }
}

void TFrontplatte::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (!model_) return;
  if (e->type() == QEvent::WindowStateChange && !applying_) {
    Qt::WindowStates s = windowState();
    // Minimised is tested first, because a maximised window that is minimised carries both flags.
    model_->WindowState = (s & Qt::WindowMinimized)   ? wsMinimized
                          : (s & Qt::WindowMaximized) ? wsMaximized
                                                      : wsNormal;
  } else if (e->type() == QEvent::ActivationChange && isActiveWindow() && model_->ShownDesign) {
    // When the window becomes the active one, the background copies of the shown page are renewed.
    model_->ShownDesign->RefreshTransparency();
  }
}
