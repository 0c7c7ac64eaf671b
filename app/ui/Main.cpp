#include "app/ui/Main.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <filesystem>

#include "app/AppStart.h"
#include "app/ClassRegistration.h"
#include "app/DriverLibraries.h"
#include "app/HeadlessProject.h"
#include "app/LibraryPages.h"
#include "app/MainTexts.h"
#include "app/RecentFiles.h"
#include "app/WebLinkClient.h"
#include "app/ui/BoardView.h"
#include "app/ui/InfoDlg.h"
#include "app/ui/MainCommands.h"
#include "app/ui/SList.h"
#include "blocks/analog/ui/AnalogDialogs.h"
#include "blocks/logic/ui/LogicDialogs.h"
#include "blocks/panel/BT_Hotkeys.h"
#include "blocks/system/ui/SystemDialogs.h"
#include "comm/opc/ui/OpcDialogs.h"
#include "comm/ui/CommDialogs.h"
#include "core/BT_Makro.h"
#include "core/BoardEditor.h"
#include "core/CircuitStream.h"
#include "core/GrundBT.h"
#include "core/Iobt.h"
#include "core/Schaltung.h"
#include "core/Segment.h"
#include "core/Wiring.h"
#include "hardware/BT_Hardware.h"
#include "hardware/DRV_NT40.h"
#include "hardware/ui/HardwareDialogs.h"
#include "panel/controls/ui/ControlViews.h"
#include "panel/framework/Design.h"
#include "panel/framework/FrontplModel.h"
#include "panel/framework/Sizer.h"
#include "panel/framework/ui/FrameworkDialogs.h"
#include "panel/framework/ui/Frontpl.h"
#include "panel/instruments/ui/InstrumentViews.h"
#include "panel/recorders/ui/RecorderViews.h"
#include "platform/Cp1252.h"
#include "platform/Paths.h"
#include "services/Desktop.h"
#include "services/Globals.h"
#include "services/Helpers.h"
#include "services/IniFile.h"
#include "services/Translate.h"
#include "services/ui/DefaultDlg.h"
#include "services/ui/FormatDlg.h"
#include "services/ui/LanguageDlg.h"

TForm1::PanelWindowFactory TForm1::CreatePanelWindow = [](TFrontplatteModel*& model) -> QWidget* {
  auto* window = new TFrontplatte();
  model = &window->Model();
  return window;
};

std::string TForm1::DocumentsFolder() {
  QString d = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (d.isEmpty() || !QDir(d).exists()) d = QDir::homePath();
  return paths::FromNative(d.toStdString());
}

QString TForm1::Qt1252(const std::string& s) const {
  return QString::fromUtf8(cp1252::ToUtf8(s).c_str());
}

void TForm1::InstallQtTranslations() {
  // Qt's own buttons and dialogs speak the chosen language (Debian's Qt translations).
  if (qtTranslator_) {
    QCoreApplication::removeTranslator(qtTranslator_);
    delete qtTranslator_;
    qtTranslator_ = nullptr;
  }
  const char* name = ProgramSettings().CurrentLanguage == 0   ? "qtbase_de"
                     : ProgramSettings().CurrentLanguage == 2 ? "qtbase_fr"
                                                              : nullptr;
  if (!name) return;
  auto* t = new QTranslator(this);
  if (t->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(t);
    qtTranslator_ = t;
  } else {
    delete t;
  }
}

bool TForm1::StandaloneProgram() const { return ProgramSettings().StandaloneMode; }

const std::string& TForm1::MacroFolder() const { return session_->MacroFolder; }

TForm1::TForm1(const TStartup& startup, AppPrompt* prompt)
    : QMainWindow(nullptr), prompt_(prompt), startup_(startup) {
  setObjectName("TFORM1");
  InitTranslations();
  RunState().GradientEnabled = true;

  if (!startup_.ExecutablePath.empty()) {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::absolute(startup_.ExecutablePath, ec);
    ProgramSettings().ProgramDir =
        paths::IncludeTrailingSeparator(paths::FromNative(exe.parent_path().string()));
  }
  // Language, then the mode the executable's name decides.
  ProgramSettings().CurrentLanguage = (uint8_t)StartLanguage(startup_.LocaleName);
  InstallQtTranslations();
  ProgramSettings().StandaloneMode = IsStandaloneExecutable(startup_.ExecutablePath);
  if (ProgramSettings().StandaloneMode && paths::FileExists("ICON.ICO"))
    QApplication::setWindowIcon(QIcon(QString::fromStdString(paths::ToNative("ICON.ICO"))));
  ProgramSettings().WebServerPath = ProgramSettings().ProgramDir + "QDWebServer\\QDWebServer10.exe";
  ProgramSettings().WebRefreshSeconds = 5;

  if (!ProgramSettings().StandaloneMode) {
    // The title picture while the program comes up; FormShow takes it away.
    splash_ = new TInfoDlg(this);
    splash_->MakeSplash();
    splash_->LoadTitle(
        paths::FindInFolder(paths::ToNative(ProgramSettings().ProgramDir), "TITEL.BMP"));
    splash_->show();
    splash_->repaint();
  }
  HardwareLinks = OpenProgramSettings(kHardwareLinksFile);
  Settings = OpenProgramSettings(kMainSettingsFile);
  ApplyComPortSettings(*Settings);

  RegisterAllClasses();
  RegisterControlViews();
  RegisterRecorderViews();
  RegisterInstrumentViews();
  InstallPortDriver();

  // The front panel comes before the boards: blocks create their elements on its design.
  if (CreatePanelWindow) panelWindow_ = CreatePanelWindow(panel_);
  if (!panel_) {
    ownPanel_ = std::make_unique<TFrontplatteModel>();
    panel_ = ownPanel_.get();
  }
  panelRecord_ = std::make_unique<FrontPanelRecord>(*panel_);
  MainBoard = std::make_unique<TPlatine>();
  ActiveBoard = MainBoard.get();
  Boards.push_back(MainBoard.get());
  project_ = std::make_unique<MainProject>(*MainBoard, *panel_->RootDesign);
  project_->Window = panelRecord_.get();
  session_ = std::make_unique<ProjectSession>(*project_, *this);
  session_->Settings = Settings.get();
  driver_ = std::make_unique<SimulationDriver>(*MainBoard, *this, this);
  // A stop block acts as closing the front panel: the run ends, a standalone program closes.
  driver_->OnEndRequest = [this] {
    if (ProgramSettings().StandaloneMode) CloseFromPanel();
    else StopByKey();
  };
  LibraryFolder = ProgramSettings().ProgramDir + "EXP_BIBO\\";

  view_ = new BoardView(this);
  view_->setObjectName("PlatineScrollbox");
  view_->OnHoverPin = [this](TBauteilPin* pin, QPoint pos) { SetHoverPin(pin, pos); };
  view_->Clipboard = &ClipboardStream;
  view_->SetBoard(MainBoard.get());
  view_->AskYesNo = [this](const std::string& caption, const std::string& text) {
    return AskYesNoCancel(caption, text) == TPromptAnswer::Yes;
  };
  view_->OnToolsChanged = [this] { UpdateEditButtons(); };
  view_->OnPopupRequest = [this](QPoint global) { ShowBoardPopup(global); };
  view_->OnHint = [this](const std::string& text, QPoint pos) { ShowBoardHint(text, pos); };
  // The board tabs above the board: the main circuit, then one per open macro window.
  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  TabSet = new QTabBar(central);
  TabSet->setObjectName("TabSet");
  TabSet->setShape(QTabBar::RoundedSouth);
  TabSet->setExpanding(false);
  TabSet->addTab(Qt1252(MainTabCaption()));
  column->addWidget(view_, 1);
  column->addWidget(TabSet);
  view_->setParent(central);
  auto* split = new QSplitter(Qt::Horizontal, this);
  split->setObjectName("Splitter1");
  CreateLibrary(split);
  split->addWidget(P_Bibo);
  split->addWidget(central);
  split->setStretchFactor(1, 1);
  split->setSizes({190, 800});
  setCentralWidget(split);
  connect(TabSet, &QTabBar::currentChanged, this, [this](int index) {
    if (switchingTabs_ || index < 0) return;
    RunState().ProjectModified = true;
    ShowBoardTab(index);
  });
  view_->OnConnectorsChanged = [this](TPlatine& board) {
    if (auto* m = dynamic_cast<TMakro*>(board.OwnerMacro)) MainProject::UpdateMacroPins(*m);
  };
  project_->NormalizeMacros = true;
  project_->OnMacroCreated = [this](TMakro& m) {
    m.OnOpenRequest = [this](TMakro& macro) { OpenMacroWindow(macro); };
    m.OnNameChanged = [this](TMakro& macro) { MacroNameChanged(macro); };
  };
  project_->OnInnerBoardRemoving = [this](TPlatine& inner) { CloseBoardTab(inner); };

  status_ = new QLabel("---", this);
  status_->setObjectName("Status");
  status_->setMinimumWidth(120);
  statusBar()->addWidget(status_);

  hintBox_ = new QLabel(this);
  hintBox_->setObjectName("HintBox");
  hintBox_->setFrameStyle(QFrame::Box);
  hintBox_->setAutoFillBackground(true);
  hintBox_->setStyleSheet("background: #FFFFE1; padding: 2px;");
  hintBox_->hide();

  CreateActions();
  CreateMenus();
  TranslateMainWindow();
  UpdateEditButtons();
  CreateDialogs();
  qApp->installEventFilter(this);

  session_->OnCaptionChanged = [this](const std::string& caption) {
    setWindowTitle(Qt1252(caption));
    panel_->ProjectFile = session_->ProjectFile;
  };
  session_->OnRecentChanged = [this] { UpdateRecentMenu(); };
  session_->OnSavedAs = [this](const std::string& file) {
    if (panel_->AutoSave && !panel_->SaveDefaultSettings(file)) ShowWarning(panel_->SettingsError);
    std::string error;
    if (!driver_->SaveProjectSettings(file, error)) ShowWarning(error);
  };
  // What the user changes on the panel while editing must win over the automatic file at the next
  // Start, also after the project was saved and opened again.
  session_->OnSaved = [this](const std::string& file) {
    if (panel_->AutoSave && !panel_->SaveEditedSettings(file)) ShowWarning(panel_->SettingsError);
  };
  session_->OnNewProject = [this] { panel_->NoteEmptySettingsBaseline(); };
  panel_->NoteEmptySettingsBaseline();
  session_->OnBeforeOpen = [this] {
    SetPanelVisible(false);
    view_->hide();
  };
  // The program keeps its wiring normalised; files of other origins get it on opening. Dots and
  // connection marks set there are no edit, only merged or split wires are.
  session_->OnTidy = [this] {
    bool reshaped = false;
    NormalizeAll(*project_->ActiveBoard, &reshaped);
    return reshaped;
  };
  session_->OnAfterOpen = [this](bool ok) {
    if (ok && !RunState().LoadingLibrary) {
      // The elements hold what the user last saved.
      panel_->NoteSettingsBaseline();
      panel_->CheckeFrontplattenNummern();
      KeepFrontPanelOnScreen(*panel_);
    }
    if (ok) {
      for (TBauteil* item : project_->ActiveBoard->Items) item->SetSelected(false);
      KeepFormsOnScreen();
    }
    // A standalone program goes by its front panel's title.
    if (ok && !RunState().LoadingLibrary && ProgramSettings().StandaloneMode)
      QApplication::setApplicationDisplayName(Qt1252(panel_->Title));
    view_->ZoomToItems();
    view_->show();
    view_->viewport()->update();
    if (!RunState().LoadingLibrary && !ProgramSettings().StandaloneMode) {
      SetPanelVisible(true);
      panel_->ShownDesign->RefreshTransparency();
    }
  };

  session_->SetProjectName("");
  RunState().SimRunning = false;
  session_->ReadRecentFiles();
  Command("SB_Stop")->setChecked(true);
  // File dialogs start in the user's documents folder, not in the program's.
  ProgramSettings().ProjectDir = DocumentsFolder();
  RunState().LoadingLibrary = false;
  StartArmed = false;
  LoadHidEntryPoints();

  speedSettings_ = OpenProgramSettings(kSpeedSettingsFile);
  bool fast = ReadFastMode(*speedSettings_);
  cbSpeed->setCurrentIndex(fast ? 0 : 1);
  driver_->SetFastMode(fast);

  closeTimer_.setSingleShot(true);
  closeTimer_.setInterval(1000);
  connect(&closeTimer_, &QTimer::timeout, this, [this] {
    driver_->Closing = false;
    close();
  });
  connect(driver_.get(), &SimulationDriver::RunningChanged, this, [this](bool running) {
    Command("SB_Start")->setChecked(running);
    Command("SB_Stop")->setChecked(!running);
  });

  panel_->OnCloseRequest = [this](uint16_t&) { StopByKey(); };
  panel_->OnF9 = [this](uint16_t&) { StartByKey(); };
  panel_->OnConfig = [this] { ObjectListFromPanel(); };
  panel_->OnHardware = [this] { HardwareDialogFromPanel(); };
  panel_->OnHotkeyBlocks = &DispatchHotkeyBlocks;
  webLink_ = std::make_unique<TWebLinkClient>(*panel_);
  panel_->OnWebPublishModeChanged = [this](int) { webLink_->FollowPublishMode(); };
  webLinkTimer_.setInterval(10000);
  connect(&webLinkTimer_, &QTimer::timeout, this,
          [this] { webLink_->Check(RunState().SimRunning); });
  webLinkTimer_.start();
  if (auto* fp = qobject_cast<TFrontplatte*>(panelWindow_.data()); fp && !fp->OnPrint)
    fp->OnPrint = [this, fp](const QImage& snapshot, bool) {
      PrintPanelWithPreview(*fp, snapshot);
    };
  resize(1000, 700);
}

TForm1::~TForm1() {
  if (!destroyed_) FormDestroy();
  qApp->removeEventFilter(this);
  if (qtTranslator_) QCoreApplication::removeTranslator(qtTranslator_);
  SetDesktop(previousDesktop_);
  // The link reads the panel: it goes before it.
  webLinkTimer_.stop();
  if (panel_) panel_->OnWebPublishModeChanged = nullptr;
  webLink_.reset();
  // Blocks first (they only point at their elements), then the panel that owns the elements.
  driver_.reset();
  session_.reset();
  project_.reset();
  MainBoard.reset();
  delete panelWindow_.data();
  ownPanel_.reset();
}

// ---------------------------------------------------------------------------------------------
// Menus and tool bars

void TForm1::CreateDialogs() {
  // The shared property dialog (also for fresh ones), the language form and the reduced format
  // form; the other dialogs are made when first needed.
  defaultDlg_ = new TDefault_Dlg(this);
  defaultDlg_->setObjectName("Default_Dlg");
  // The window is the desktop of the layers below: message boxes, the status line, the message
  // pump and the dialogs of the block and device classes.
  previousDesktop_ = SetDesktop(this);
  // Each widget library's dialogs for its models: the blocks', the devices', the communication
  // blocks', the controls', the front panel's (with the window icon of the web pages) and the
  // recorders'.
  AddLogicDialogs(*this);
  AddAnalogDialogs(*this);
  AddSystemDialogs(*this);
  AddHardwareDialogs(*this);
  AddCommDialogs(*this);
  AddOpcDialogs(*this);
  AddControlDialogs(*this);
  AddPanelFrameworkDialogs(*this, qobject_cast<TFrontplatte*>(panelWindow_.data()));
  AddRecorderDialogs(*this);
  dlgSprache_ = new TDlgSprache(this);
  dlgSprache_->setObjectName("DlgSprache");
  formatDlg_ = new TFormat_Dlg(this);
  formatDlg_->setObjectName("Format_Dlg");
}

void TForm1::TranslateMainWindow() {
  for (const TMainWindowText& row : MainWindowTexts()) {
    QString text = Qt1252(MainWindowText(row));
    if (auto* m = findChild<QMenu*>(row.Name)) {
      m->setTitle(text);
    } else if (auto* a = findChild<QAction*>(row.Name)) {
      if (row.What != TMainWindowText::Hint) a->setText(text);
      if (row.What != TMainWindowText::Caption) a->setToolTip(text);
    }
  }
  // The captions and hints the text table does not give.
  TranslateCommands();
  // Only French names the speeds in its own words.
  cbSpeed->setItemText(0, ProgramSettings().CurrentLanguage == 2 ? "Rapide" : "Fast");
  cbSpeed->setItemText(1, ProgramSettings().CurrentLanguage == 2 ? "Lente" : "Slow");
}

std::string TForm1::NotYetText() const {
  return ByLanguage(
      "Noch nicht verf\xFC"
      "gbar: dieser Teil des Programms fehlt noch.",
      "Not available yet: this part of the program is still missing.",
      "Pas encore disponible : cette partie du programme manque encore.");
}

void TForm1::UpdateRecentMenu() {
  for (int i = 0; i < 4; ++i)
    History[i]->setText(Qt1252(session_ ? session_->Recent.Caption(i) : ""));
  UpdateFileMenu();
}

void TForm1::UpdateFileMenu() {
  if (!session_) return;
  for (int i = 0; i < 4; ++i) History[i]->setVisible(session_->Recent.Shown(i));
  HistoryTrenner->setVisible(session_->Recent.Shown(0));
  RefreshCommands({TCommandWhen::MainBoardShown});
}

void TForm1::UpdateFrontPanelMenu() {
  auto* fp = qobject_cast<TFrontplatte*>(panelWindow_.data());
  Command("Drucken2")->setToolTip(fp && fp->OnPrint ? QString() : Qt1252(NotYetText()));
  RefreshCommands({TCommandWhen::PanelPrintable, TCommandWhen::RootPanelShown,
                   TCommandWhen::SeveralPanelPages});
}

void TForm1::ShowHelpIndex() {
  // One block selected: its help topic; otherwise the help file's start page.
  TIOBauteil* block = nullptr;
  int selected = 0;
  for (TBauteil* item : ActiveBoard->Items) {
    if (!item->IsSelected() || dynamic_cast<TSegment*>(item)) continue;
    ++selected;
    block = dynamic_cast<TIOBauteil*>(item);
  }
  if (selected == 1 && block) {
    ShowHelpTopic(block->HelpContext);
    return;
  }
  ShowHelpContents();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == BiboButton &&
      (event->type() == QEvent::Show || event->type() == QEvent::FontChange ||
       event->type() == QEvent::StyleChange))
    FitLibraryColumn();
  // The front panel's hint box goes when the cursor leaves the front-panel window.
  if (event->type() == QEvent::Leave && watched == panelWindow_.data() && panel_->HintBox.Visible())
    panel_->HintBox.SetVisible(false);
  // The desktop places and sizes the main window after it was shown (and the user moves it): the
  // panel keeps clear of its menus and tool bars then too.
  if ((watched == this || watched == windowHandle() ||
       (qobject_cast<QToolBar*>(watched) && watched->parent() == this)) &&
      (event->type() == QEvent::Move || event->type() == QEvent::Resize) && panelWindow_ &&
      panelWindow_->isVisible() && !placingPanel_) {
    placingPanel_ = true;
    QTimer::singleShot(0, this, [this] {
      placingPanel_ = false;
      KeepPanelClearOfMenus();
    });
  }
  if (panelUnframed_ && panelWindow_ && watched == panelWindow_->windowHandle() &&
      event->type() == QEvent::Expose && panelWindow_->windowHandle()->isExposed()) {
    panelUnframed_ = false;
    QTimer::singleShot(0, this, [this] { KeepPanelClearOfMenus(); });
  }
  // A click or key anywhere in the program: the user has seen the held message.
  if (!heldStatus_.empty() &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress))
    ReleaseStatus();
  if (event->type() == QEvent::ToolTip && !Options.Hint) {
    auto* w = qobject_cast<QWidget*>(watched);
    // The parts-list window follows the main window's hints.
    if (w && (w->window() == this || (sList_ && w->window() == sList_))) return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Showing the window

void TForm1::ApplySettings() {
  Options.Read(*Settings, ProgramSettings().ProgramDir, TWindowRect{x(), y(), width(), height()},
               ProgramSettings().ProjectDir);
  session_->MacroFolder = Options.Macros;
  // Without shipped macros the macro dialogs start among the user's documents too.
  if (session_->MacroFolder == paths::IncludeTrailingSeparator(ProgramSettings().ProgramDir))
    session_->MacroFolder = paths::IncludeTrailingSeparator(DocumentsFolder());
  ProgramSettings().ProjectDir = Options.Projects;
  if (ProgramSettings().StandaloneMode) return;
  Command("Raster")->setChecked(Options.Raster);
  MainBoard->ShowGrid = Options.Raster ? 1 : 0;
  ProgramSettings().GridVisible = Options.FPGridVisible;
  ProgramSettings().GridColor = Options.FPGridColor;
  ProgramSettings().GridSize = Options.FPGrid;
  if (auto* fp = qobject_cast<TFrontplatte*>(panelWindow_.data())) {
    // The buttons follow the stored values; a size no button has releases the grid button and
    // the size stays as stored.
    QToolButton* sizeButton = ProgramSettings().GridSize == 4    ? fp->SB_R4
                              : ProgramSettings().GridSize == 8  ? fp->SB_R8
                              : ProgramSettings().GridSize == 16 ? fp->SB_R16
                              : ProgramSettings().GridSize == 32 ? fp->SB_R32
                                                                 : nullptr;
    for (QToolButton* b :
         {fp->SB_Raster, fp->SB_ZeichneRaster, fp->SB_R4, fp->SB_R8, fp->SB_R16, fp->SB_R32})
      b->blockSignals(true);
    fp->SB_ZeichneRaster->setChecked(ProgramSettings().GridVisible);
    fp->SB_Raster->setChecked(sizeButton != nullptr);
    if (sizeButton) sizeButton->setChecked(true);
    for (QToolButton* b : {fp->SB_R4, fp->SB_R8, fp->SB_R16, fp->SB_R32, fp->SB_ZeichneRaster})
      b->setEnabled(sizeButton != nullptr);
    for (QToolButton* b :
         {fp->SB_Raster, fp->SB_ZeichneRaster, fp->SB_R4, fp->SB_R8, fp->SB_R16, fp->SB_R32})
      b->blockSignals(false);
  }
  Command("Hinweistexte")->setChecked(Options.Hint);
  Command("HintBtn")->setChecked(Options.ComponentHint);
  if (Options.MainMax) {
    setWindowState(windowState() | Qt::WindowMaximized);
  } else {
    // A stored place on a screen that is gone, or a size too small to use, would leave the
    // window out of reach: it comes back onto the primary screen at a usable size.
    QRect stored(Options.Main.X, Options.Main.Y, std::max(Options.Main.W, 320),
                 std::max(Options.Main.H, 240));
    // On a screen: at least 100 pixels of its top edge (where the title bar is) are there.
    bool onScreen = false;
    QRect top(stored.x(), stored.y(), stored.width(), 30);
    for (QScreen* s : QGuiApplication::screens()) {
      QRect seen = s->availableGeometry().intersected(top);
      onScreen |= seen.width() >= 100 && seen.height() >= 10;
    }
    if (!onScreen)
      if (QScreen* s = QGuiApplication::primaryScreen())
        stored.moveTopLeft(s->availableGeometry().topLeft() + QPoint(20, 20));
    setGeometry(stored);
  }
}

void TForm1::FormShow() {
  if (panelWindow_) panelWindow_->hide();
  project_->CurrentDesign = panel_->RootDesign.get();
  ApplySettings();

  if (ProgramSettings().StandaloneMode) {
    std::string comp = ProgramSettings().ProgramDir + "comp.mod";
    bool ok = paths::FileExists(comp);
    if (ok) {
      session_->RandomPrefix = true;
      ok = session_->OpenProjectFile(comp);
      session_->RandomPrefix = false;
    }
    if (!ok) {
      // Nothing to run: the program ends with an error, and leaves a damaged project as it is
      // for repair (nothing is written back at exit).
      exitCode_ = 1;
      QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
      return;
    }
    standaloneLoaded_ = true;
    panel_->OnCloseQueryStandalone = [this] { CloseFromPanel(); };
    SetPanelVisible(true);
    StartSimulation();
    return;
  }

  // The builder's command belongs to the development program.
  Command("Compilieren")->setVisible(true);
  Command("tb_Compile")->setVisible(true);
  N3->setVisible(true);
  BuildQuickFindIndex();
  ShowLibraryPage(kStartPage);
  if (splash_) {
    splash_->close();
    splash_->deleteLater();
    splash_ = nullptr;
  }
  show();
  TCommandLine cl = ParseCommandLine(startup_.Params);
  AutoStart = cl.AutoStart;
  if (!cl.Project.empty()) session_->OpenProjectFile(cl.Project);
  SetPanelVisible(true);
  panel_->ShownDesign->RefreshTransparency();
  if (AutoStart) StartByKey();
  if (Options.UpdateInfo) CheckUpdateAtStart();
}

void TForm1::KeepFormsOnScreen() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  QSize size = screen->size();
  int next = 50;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isWindow() || (w->x() <= size.width() && w->y() <= size.height())) continue;
    w->move(next, next);
    next += 20;
  }
}

void TForm1::SetPanelVisible(bool visible) {
  if (!panelWindow_) return;
  // The panel is the main window's own window: the desktop keeps it above the main window. A
  // change of its border makes a new native window, so the link is set at every showing.
  if (visible && !ProgramSettings().StandaloneMode) {
    panelWindow_->winId();
    winId();
    if (QWindow* w = panelWindow_->windowHandle()) w->setTransientParent(windowHandle());
  }
  // The desktop frames a window only once it maps it: until then its frame geometry is its
  // bare geometry, and a title bar added later above it would cover the tool bars. The panel is
  // placed again once it is on the screen.
  if (visible && !panelWindow_->isVisible()) panelUnframed_ = true;
  panelWindow_->setVisible(visible);
  if (visible) KeepPanelClearOfMenus();
}

void TForm1::KeepPanelClearOfMenus() {
  if (!panelWindow_ || !panelWindow_->isVisible() || panelWindow_->isMaximized()) return;
  QRect panel = panelWindow_->frameGeometry();
  // A panel that lies on no screen comes back to the primary one.
  bool onScreen = false;
  for (QScreen* s : QGuiApplication::screens())
    onScreen |= s->availableGeometry().intersects(panel);
  if (!onScreen) {
    if (QScreen* s = QGuiApplication::primaryScreen()) {
      QRect a = s->availableGeometry();
      panelWindow_->move(a.left() + 50, a.top() + 50);
      panel = panelWindow_->frameGeometry();
    }
  }
  // The main window's menu bar and the tool bars at its top, on the screen.
  if (!isVisible() || ProgramSettings().StandaloneMode) return;
  QRect menus;
  if (QWidget* bar = menuWidget(); bar && bar->isVisible())
    menus = QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size());
  for (QToolBar* tb : findChildren<QToolBar*>())
    if (tb->isVisible() && toolBarArea(tb) == Qt::TopToolBarArea)
      menus |= QRect(tb->mapToGlobal(QPoint(0, 0)), tb->size());
  // Only down, below the tool bars, and right, beside the library column; the stored size stays.
  if (!menus.isNull() && panel.intersects(menus)) {
    panelWindow_->move(panel.left(), menus.bottom() + 1);
    panel = panelWindow_->frameGeometry();
  }
  if (P_Bibo && P_Bibo->isVisible()) {
    QRect column(P_Bibo->mapToGlobal(QPoint(0, 0)), P_Bibo->size());
    QScreen* screen = panelWindow_->screen();
    bool fits =
        !screen || column.right() + 1 + panel.width() <= screen->availableGeometry().right() + 1;
    if (panel.intersects(column) && fits) panelWindow_->move(column.right() + 1, panel.top());
  }
}

void TForm1::RaisePanel() {
  if (!panelWindow_) return;
  panelWindow_->raise();
}

void TForm1::ShowFrontPanel() {
  SetPanelVisible(true);
  if (panelWindow_) {
    panelWindow_->raise();
    panelWindow_->activateWindow();
  }
}

// ---------------------------------------------------------------------------------------------
// Simulation

void TForm1::StartSimulation() {
  StartArmed = false;
  driver_->StartSimulation();
}

void TForm1::StartByKey() {
  if (RunState().SimRunning) return;
  Command("SB_Start")->setChecked(true);
  StartSimulation();
}

void TForm1::StopByKey() {
  if (!RunState().SimRunning) return;
  SB_StopClick();
  Command("SB_Stop")->setChecked(true);
}

void TForm1::SB_StopClick() { driver_->StopSimulation(); }

void TForm1::cbSpeedChange(int index) {
  bool fast = index == 0;
  WriteFastMode(*speedSettings_, fast);
  std::string error;
  if (!SaveProgramSettings(*speedSettings_, error)) ShowWarning(error);
  driver_->SetFastMode(fast);
}

void TForm1::PasteInto(BoardEditor& editor, TStream& stream) {
  try {
    editor.InsertFromStream(stream, kCircuitFileVersion);
  } catch (const std::exception& e) {
    ShowError(e.what());
  }
  project_->CurrentDesign->BringToFront();
}

void TForm1::SetBoardModes(TPlatineMode mode) {
  for (TPlatine* b : Boards) {
    BoardEditor& e = view_->EditorOf(*b);
    e.SetMode(mode);
    e.SavedMode = e.Mode;
  }
  view_->viewport()->update();
}

void TForm1::UpdateEditButtons() {
  BoardEditor* e = view_ ? view_->Editor() : nullptr;
  if (!e || commands_.empty()) return;
  RefreshCommands({TCommandWhen::Selection, TCommandWhen::Clipboard, TCommandWhen::BoardItems});
  // Mode buttons follow the shown board.
  if (e->Mode == TPlatineMode::pmZoom) Command("ZoomBtn")->setChecked(true);
  if (e->Mode == TPlatineMode::pmSelect) Command("StandardBtn")->setChecked(true);
  if (e->Mode == TPlatineMode::pmWire) Command("LineBtn")->setChecked(true);
}

void TForm1::ShowBoardPopup(QPoint global) {
  BoardEditor* e = view_->Editor();
  if (!e || RunState().SimRunning) return;
  RefreshCommands({TCommandWhen::Selection, TCommandWhen::Clipboard, TCommandWhen::Properties,
                   TCommandWhen::SingleBlock, TCommandWhen::SingleMacro});
  // Help and manufacturer information for one selected block.
  TBauteil* one = e->SingleSelectedItem();
  auto* block = one && one->ItemKind() != TBauteil::TItemKind::Segment
                    ? dynamic_cast<TIOBauteil*>(one)
                    : nullptr;
  QAction* help = Command("Hilfe2");
  help->setVisible(block != nullptr);
  Command("HerstellerDatenblattVertrieb1")
      ->setVisible(dynamic_cast<TBTHardware*>(block) != nullptr);
  if (block) {
    std::string name = block->GetTypeName();
    std::replace(name.begin(), name.end(), '\r', ' ');
    help->setText(
        Qt1252(ByLanguage("Hilfe zu \xB4", "Help for \xB4", "Aide pour \xB4") + name + "\xB4"));
  }
  if (OnBoardPopup) {
    OnBoardPopup(BauteilMenu);
    return;
  }
  BauteilMenu->popup(global);
}

void TForm1::ShowBoardHint(const std::string& text, QPoint viewPos) {
  if (text.empty() || !Options.ComponentHint) {
    if (!HoverPin) hintBox_->hide();
    return;
  }
  QString t = Qt1252(text).replace('\r', '\n');
  if (hintBox_->text() != t) {
    hintBox_->setText(t);
    hintBox_->adjustSize();
  }
  QPoint p = view_->mapTo(this, viewPos);
  int x = std::min(p.x(), width() - hintBox_->width() - 10);
  hintBox_->move(std::max(0, x), std::max(0, p.y() - hintBox_->height() - 5));
  hintBox_->show();
  hintBox_->raise();
}

void TForm1::SetEditingEnabled(bool running) {
  bool on = !running;
  ToolBar1->setEnabled(on);
  // Every top-level menu, and its items so that their shortcuts rest too; showing the front
  // panel (F12) and help (F1) stay.
  for (QMenu* m : {Datei1, Bearbeiten1, Frontplatte1, Option, Konfiguration1, Fenster1, Hilfe1}) {
    m->menuAction()->setEnabled(on);
    for (QAction* a : m->actions()) {
      if (a->isSeparator() || a == Command("FPAnzeigen") || a == Command("Index")) continue;
      a->setEnabled(on);
    }
  }
  view_->setEnabled(true);  // the board stays visible and scrollable; it takes no edits here
  if (P_Bibo) P_Bibo->setEnabled(on);
  UpdateEditButtons();
}

void TForm1::BeforeStart() {
  panel_->NormalBounds = panel_->WindowBounds;
  if (!ProgramSettings().StandaloneMode) {
    // The backup is a copy: the window keeps naming the real project and the recent list
    // does not learn the backup's name.
    std::string backup = paths::FromNative(paths::BesideProgramForWrite(
        ProgramSettings().ProgramDir, "Backup.prj", paths::UserFolder::Data));
    paths::CreateParentFolders(paths::ToNative(backup));
    std::string error;
    // A failed backup is reported; the start goes on.
    if (!session_->WriteProjectCopy(backup, error)) ShowWarning(error);
  }
  if (ProgramSettings().StandaloneMode) {
    // A standalone program takes its devices' settings from the file its builder wrote.
    TIniFile ini(FindProgramSettingsFile("Settings\\HARDWARE.INI"));
    int counter = 1;
    ReadHardwareIni(*MainBoard, ini, counter);
  }
  driver_->ProjectFile = session_->ProjectFile;
}

void TForm1::SetStatus(const std::string& text) {
  if (!heldStatus_.empty()) return;
  status_->setText(Qt1252(text));
  status_->repaint();
}

void TForm1::SetBusyCursor(bool busy) {
  if (busy) {
    if (busy_++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
  } else if (busy_ > 0 && --busy_ == 0) {
    QApplication::restoreOverrideCursor();
  }
}

void TForm1::EnterRunMode() {
  project_->CurrentDesign->Deselect(-1);
  project_->CurrentDesign->RestoreZOrder();
  panel_->SetRunMode(true);
  SetEditingEnabled(true);
  SetPanelVisible(true);
}

void TForm1::RepaintBoard() { view_->viewport()->update(); }

bool TForm1::PanelAutoSave() const { return panel_->AutoSave; }

void TForm1::LoadPanelSettings(const std::string& projectFile) {
  // Start changes only the panel's border: in the editor the window keeps the place and size the
  // user gave it, not those of the last stop. (A standalone program opens as it was stored.)
  bool keep = !ProgramSettings().StandaloneMode && panelWindow_ && panelWindow_->isVisible();
  TWindowBounds bounds = panel_->WindowBounds, normal = panel_->NormalBounds;
  int state = panel_->WindowState;
  panel_->LoadDefaultSettings(projectFile);
  if (!keep) return;
  panel_->WindowBounds = bounds;
  panel_->NormalBounds = normal;
  panel_->WindowState = state;
  if (panel_->OnGeometryChanged) panel_->OnGeometryChanged();
}

void TForm1::SavePanelSettings(const std::string& projectFile) {
  if (!panel_->SaveDefaultSettings(projectFile)) ShowWarning(panel_->SettingsError);
}

void TForm1::ApplyPresets() { panel_->RootDesign->ApplyPreset(); }

void TForm1::RunModeEntered() {
  // Publishing only at run time starts now.
  panel_->SetWebPublishMode(panel_->WebPublishMode);
  SetPanelVisible(true);
  RaisePanel();
  project_->CurrentDesign->RefreshTransparency();
  if (panelWindow_) panelWindow_->update();
}

void TForm1::LeaveRunMode() {
  ReleaseStatus();
  panel_->SetRunMode(false);
  if (!ProgramSettings().StandaloneMode) SetEditingEnabled(false);
}

void TForm1::RunModeLeft() {
  panel_->ShowDesign(*project_->CurrentDesign);
  panel_->SetWebPublishMode(panel_->WebPublishMode);
  RaisePanel();
}

void TForm1::SetHoverPin(TBauteilPin* pin, QPoint viewPos) {
  HoverPin = pin;
  if (pin) {
    QPoint p = view_->mapTo(this, viewPos) + QPoint(22, -6);
    hintBox_->move(p);
  }
  if (!RunState().SimRunning) hintBox_->hide();
}

void TForm1::UpdatePinHint() {
  if (!HoverPin) {
    if (hintBox_->isVisible()) hintBox_->hide();
    return;
  }
  // An input shows what its driver carries.
  const TBauteilPin& from = HoverPin->SourcePin ? *HoverPin->SourcePin : *HoverPin;
  std::string value = !HoverPin->Name.empty() && HoverPin->Name[0] == '$' ? from.GetStrValue()
                                                                          : ValueToText(from.Value);
  hintBox_->setText(Qt1252(HoverPin->Name + " = " + value));
  hintBox_->adjustSize();
  if (!hintBox_->isVisible()) {
    hintBox_->show();
    hintBox_->raise();
  }
}

bool TForm1::ModalDialogRunning() const { return QApplication::activeModalWidget() != nullptr; }

void TForm1::ReportError(const std::string& text) { ShowError(text); }

// ---------------------------------------------------------------------------------------------
// Closing

void TForm1::CloseFromPanel() { close(); }

bool TForm1::FormCloseQuery() {
  if (!closeTimer_.isActive() && !RunState().SimRunning && !session_->QuerySaveChanges())
    return false;
  project_->CurrentDesign = panel_->RootDesign.get();
  if (RunState().SimRunning) {
    // Stop first; the close comes again when the stop is through.
    SB_StopClick();
    driver_->Closing = true;
    closeTimer_.start();
    return false;
  }
  if (closeTimer_.isActive()) return false;
  RunState().SimRunning = false;
  if (ProgramSettings().StandaloneMode && standaloneLoaded_ && panel_->AutoSave) {
    // The panel's state goes back into the program's own project.
    session_->RandomPrefix = true;
    ProgramSettings().StandaloneMode = false;
    session_->SaveProjectFile(ProgramSettings().ProgramDir + "comp.mod");
    ProgramSettings().StandaloneMode = true;
    session_->RandomPrefix = false;
  }
  if (ProgramSettings().StandaloneMode && standaloneLoaded_) {
    // The devices' settings as they stand now, read again at the next start. The file is
    // rewritten in place (atomically): the sections of devices this project does not have stay.
    std::string file = ProgramSettingsFile("Settings\\HARDWARE.INI");
    TIniFile ini(file);
    int counter = 1;
    WriteHardwareIni(*MainBoard, ini, counter);
    if (ini.Modified()) {
      paths::CreateParentFolders(file);
      ini.UpdateFile();
    }
  }
  UnloadHidEntryPoints();
  if (!ProgramSettings().StandaloneMode) {
    session_->NewProject();
    WriteSettings();
    FreeHelpBinding();
  }
  return true;
}

void TForm1::WriteSettings() {
  Options.Raster = MainBoard->ShowGrid != 0;
  Options.FPGridVisible = ProgramSettings().GridVisible;
  Options.FPGridColor = ProgramSettings().GridColor;
  Options.FPGrid = ProgramSettings().GridSize;
  Options.Hint = Command("Hinweistexte")->isChecked();
  Options.FPMax = panel_->WindowState == wsMaximized;
  Options.FP = TWindowRect{panel_->WindowBounds.Left, panel_->WindowBounds.Top,
                           panel_->WindowBounds.Width, panel_->WindowBounds.Height};
  Options.MainMax = isMaximized();
  QRect g = isMaximized() ? normalGeometry() : geometry();
  Options.Main = TWindowRect{g.x(), g.y(), g.width(), g.height()};
  Options.Macros = session_->MacroFolder;
  Options.Projects = ProgramSettings().ProjectDir;
  Options.Write(*Settings);
  session_->Recent.Write(*Settings);
  std::string error;
  if (!SaveProgramSettings(*Settings, error)) ShowWarning(error);
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (destroyed_) {
    event->accept();
    return;
  }
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  event->accept();
  if (panelWindow_) panelWindow_->hide();
  FormDestroy();
  emit Closed();
}

void TForm1::FormDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  if (RunState().SimRunning) driver_->StopSimulation();
  UnloadVendorLibraries();
  RemovePortDriver();
  HardwareLinks.reset();
  DoneTranslations();
  view_->SetBoard(nullptr);
  // The panel window goes before the boards whose blocks point at its elements are freed.
  if (panelWindow_) panelWindow_->hide();
}
