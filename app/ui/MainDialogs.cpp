// The main window's print previews and the dialogs its commands open: the parts list, the about
// box, the supported hardware, the update check, the hardware connections, the object list and
// the standalone program builder.
#include <QApplication>
#include <QDir>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/LibraryPages.h"
#include "app/PartsList.h"
#include "app/StandaloneBuilder.h"
#include "app/ui/BoardPrint.h"
#include "app/ui/BoardView.h"
#include "app/ui/CompilerDlg.h"
#include "app/ui/IUpdater.h"
#include "app/ui/InfoDlg.h"
#include "app/ui/Main.h"
#include "app/ui/Objektliste.h"
#include "app/ui/SList.h"
#include "core/BoardEditor.h"
#include "core/Schaltung.h"
#include "core/ui/QtCanvas.h"
#include "hardware/BT_Hardware.h"
#include "hardware/ui/DLG_Hardware.h"
#include "panel/framework/FrontplModel.h"
#include "panel/framework/PreviewDlg.h"
#include "panel/framework/ui/Frontpl.h"
#include "panel/framework/ui/PreviewDlg.h"
#include "platform/DynLib.h"
#include "platform/Paths.h"
#include "services/Globals.h"
#include "services/IniFile.h"
#include "services/Translate.h"

namespace {

// The printout settings a print preview edits, the board's and the front panel's alike.
struct TPrintSettings {
  // The members are references, so an instance holds no settings itself: TakeFrom and Store write
  // through to the model it was built from, and can do so although they are const. The callers
  // fill it with a plain brace list, so the order here must match both lists. The three bools, for
  // instance, would swap without any error from the compiler.
  std::string& Headline;
  std::vector<std::string>& Comment;
  bool& Centre;
  bool& Mono;
  bool& Background;
  int& Zoom;
  TPoint& PreviewOffset;
  int& PrinterIndex;
  int& Orientation;

  // A stored index past the end of today's printer list is replaced by -1: with two printers,
  // index 1 passes and index 3 becomes -1. A negative index passes unchanged.
  void SetUp(TPrinterSeam& printer) const {
    printer.SetPrinterIndex(PrinterIndex < printer.PrinterCount() ? PrinterIndex : -1);
    printer.SetOrientation(Orientation);
  }
  // Counterpart of SetUp, for the printer and orientation chosen while the preview was open. The
  // callers run it after any result but cancel, so a cancelled choice does not reach the model.
  void TakeFrom(TPrinterSeam& printer) const {
    Orientation = printer.Orientation();
    PrinterIndex = printer.PrinterIndex();
  }
  // Fills the dialog model before it runs. The zoom is clamped to the range 0 to 200, so a stored
  // 250 opens as 200, and after an accepted dialog Store writes the dialog's value back in its
  // place.
  void Load(TPreviewDlgModel& d) const {
    d.SetHeadline(Headline);
    d.CommentLines = Comment;
    d.Centre = Centre;
    d.Mono = Mono;
    d.Background = Background;
    d.ZoomPos = std::clamp(Zoom, 0, 200);
    d.PictureOffset = PreviewOffset;
  }
  // Takes over what Load handed out, with the user's changes. The printer and orientation are not
  // part of the dialog model, so TakeFrom has to be called as well.
  void Store(const TPreviewDlgModel& d) const {
    Centre = d.Centre;
    Mono = d.Mono;
    Background = d.Background;
    Zoom = d.ZoomPos;
    Headline = d.Headline;
    Comment = d.CommentLines;
    PreviewOffset = d.PictureOffset;
  }
};

}  // namespace

// Previews the panel picture in snapshot and prints it on request. While the dialog runs, its
// callbacks write into the panel model, because DrawPrintout takes its settings from there and not
// from the dialog.
void TForm1::PrintPanelWithPreview(TFrontplatte& fp, const QImage& snapshot) {
  TFrontplatteModel& m = *panel_;
  const TPrintSettings settings{m.PrintHeadline,   m.PrintComment,    m.PrintCentre,
                                m.PrintBlackWhite, m.PrintBackground, m.PrintZoom,
                                m.PreviewOffset,   m.PrinterIndex,    m.PrintOrientation};
  // Without a printer the preview still opens and just the printer set-up is left out.
  if (TPrinterSeam* printer = Desktop().Printer()) settings.SetUp(*printer);
  TPreviewDlgModel d;
  settings.Load(d);
  // The two switches hide the options. Their values still travel through Load and Store.
  d.ShowBackground = false;
  d.ShowMono = false;
  // Cancel keeps what the callbacks store meanwhile from staying.
  const double keptScale = m.PrintScale;
  const TPoint keptPrint = m.PrintOffset, keptPreview = m.PreviewOffset;
  const std::string keptHeadline = m.PrintHeadline;
  const std::vector<std::string> keptComment = m.PrintComment;
  // Derived from the clamped slider position before the dialog opens, so that the first paint has
  // a matching scale even if the slider is not moved.
  m.PrintScale = BoardPrintScale(d.ZoomPos);
  d.OnZoomChange = [&] { m.PrintScale = BoardPrintScale(d.ZoomPos); };
  d.OnBeschriftungChange = [&] {
    m.PrintHeadline = d.Headline;
    m.PrintComment = d.CommentLines;
  };
  // DrawPrintout needs the QPainter behind the canvas, so a canvas of another kind is left
  // unpainted. Centring and offset go into the model before the drawing, and the offset is copied
  // back afterwards, so that a value the drawing corrects also reaches the dialog.
  d.OnPaint = [&](TCanvas& canvas, TSize box) {
    auto* qt = dynamic_cast<QtCanvas*>(&canvas);
    if (!qt) return;
    m.PrintCentre = d.Centre;
    m.PreviewOffset = d.PictureOffset;
    fp.DrawPrintout(qt->Painter(), snapshot, QSize(box.cx, box.cy), true);
    d.PictureOffset = m.PreviewOffset;
  };
  int result = RunPreviewDlg(d);
  if (result == kPreviewCancel) {
    m.PrintScale = keptScale;
    m.PrintOffset = keptPrint;
    m.PreviewOffset = keptPreview;
    m.PrintHeadline = keptHeadline;
    m.PrintComment = keptComment;
    return;
  }
  // The printer is asked for again, since there may be none. From here on the result is an
  // accepted one, with or without printing.
  if (TPrinterSeam* printer = Desktop().Printer()) settings.TakeFrom(*printer);
  settings.Store(d);
  // Comes after Store, so that the model already holds the accepted settings when printing starts.
  // The first condition shields the second: PrintSnapshot does not run unless the user chose to
  // print, and the message appears when it returns false.
  if (result == kPreviewPrint && !fp.PrintSnapshot(snapshot))
    ShowError(ByLanguage("Das Drucken ist fehlgeschlagen.", "Printing failed.",
                         "L'impression a \xE9"
                         "chou\xE9."));
}

// Previews and prints the active board. It does nothing while the simulation runs or when the view
// has no editor. Unlike the panel's preview it needs a printer before the dialog opens.
void TForm1::Drucken1Click() {
  if (RunState().SimRunning || !view_->Editor()) return;
  TPlatine& b = *ActiveBoard;
  BoardEditor& e = *view_->Editor();
  // Clears the selection and asks for a redraw before the printer check, so this happens even when
  // the method then stops with the message.
  e.SelectAll(false);
  view_->viewport()->update();
  TPrinterSeam* printer = Desktop().Printer();
  if (!printer) {
    // The French text is split after \xE9 because a hex escape takes in every hex digit that
    // follows: \xE9e would be read as one character code. The other split literals here have the
    // same reason.
    ShowError(ByLanguage("Es ist kein Drucker eingerichtet.", "No printer is set up.",
                         "Aucune imprimante n'est install\xE9"
                         "e."));
    return;
  }
  const TPrintSettings settings{b.PrintHeadline,   b.PrintLines,      b.PrintCentred,
                                b.PrintBlackWhite, b.PrintBackground, b.PrintSizePosition,
                                b.PreviewOffset,   b.PrinterIndex,    b.PrintOrientation};
  settings.SetUp(*printer);

  TPreviewDlgModel m;
  settings.Load(m);
  m.ShowBackground = false;
  m.ShowInscription = false;
  const int r = e.PixelsPer254();
  const int size = e.ControlSize();
  // All items, in board pixels.
  TRect bounds{0, 0, 0, 0};
  // Marks that bounds holds a real item. Without it the zero rectangle would count too, and items
  // lying between 100 and 200 would give bounds from 0 to 200. An empty board keeps the zero
  // rectangle.
  bool any = false;
  for (TBauteil* item : b.Items) {
    TRect ib = item->GetBounds();
    bounds = any ? TRect{std::min(bounds.Left, ib.Left), std::min(bounds.Top, ib.Top),
                         std::max(bounds.Right, ib.Right), std::max(bounds.Bottom, ib.Bottom)}
                 : ib;
    any = true;
  }
  // Converts board units to pixels, where 254 units make r pixels. With r = 20, 100 units give
  // 7.87 and round to 8; the cast to double keeps integer division from cutting this to 7.
  auto px = [r](int u) { return (int)std::lround(u * (double)r / 254.0); };
  TRect boundsPx{px(bounds.Left), px(bounds.Top), px(bounds.Right), px(bounds.Bottom)};
  b.PrintScale = BoardPrintScale(m.ZoomPos);
  m.OnZoomChange = [&] { b.PrintScale = BoardPrintScale(m.ZoomPos); };
  m.OnBeschriftungChange = [&] {
    b.PrintHeadline = m.Headline;
    b.PrintLines = m.CommentLines;
  };
  // Paints white over the whole box first, then places the board by the current slider scale,
  // centring and picture offset.
  m.OnPaint = [&](TCanvas& canvas, TSize box) {
    canvas.Brush.Color = 0xFFFFFF;
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.FillRect(TRect{0, 0, box.cx, box.cy});
    TBoardPrintPlacement place =
        PreviewPlacement(box, size, b.PrintScale, m.Centre, boundsPx, m.PictureOffset);
    // Kept on the board because the printout uses it: PrinterPlacement below gets the offset that
    // the last preview paint left here.
    b.PrintOffset = place.Offset;
    PaintBoardPrint(canvas, b, r, place, m.Mono);
  };
  // Cancel keeps everything as it was, also what the dialog's callbacks stored meanwhile.
  const TPoint keptOffset = b.PrintOffset;
  const Extended keptScale = b.PrintScale;
  const std::string keptHeadline = b.PrintHeadline;
  const std::vector<std::string> keptLines = b.PrintLines;
  int result = RunPreviewDlg(m);
  if (result == kPreviewCancel) {
    b.PrintOffset = keptOffset;
    b.PrintScale = keptScale;
    b.PrintHeadline = keptHeadline;
    b.PrintLines = keptLines;
  } else {
    settings.TakeFrom(*printer);
    settings.Store(m);
    // Set for any result but cancel, even if no setting was changed.
    RunState().ProjectModified = true;
  }
  if (result == kPreviewPrint) {
    // Hands the accepted printer and orientation to the printer again right before the job, with
    // the same range check as before the preview.
    settings.SetUp(*printer);
    // The callback reads the board's fields and not the dialog model, which works because Store
    // has already copied the settings. The placement is worked out anew from the page size, as the
    // page and the preview box differ.
    bool ok = printer->PrintPage("Quandrel", [&](TCanvas& canvas, TSize page) {
      PaintBoardPrint(canvas, b, r, PrinterPlacement(page, size, b.PrintScale, b.PrintOffset),
                      b.PrintBlackWhite);
    });
    if (!ok)
      ShowError(ByLanguage("Das Drucken ist fehlgeschlagen.", "Printing failed.",
                           "L'impression a \xE9"
                           "chou\xE9."));
  }
  view_->viewport()->update();
}

// Creates the window at the first call and hands out the same one afterwards. Its refresh runs
// SB_SListClick, which comes back here; by then sList_ is set, so no second window is made.
TSList* TForm1::PartsListWindow() {
  if (!sList_) {
    sList_ = new TSList(this);
    sList_->OnRefresh = [this](TSList&) { SB_SListClick(); };
  }
  return sList_;
}

// Serves both the command and the window's own refresh. The window is fetched before the list is
// built because its check boxes decide what the list contains.
void TForm1::SB_SListClick() {
  // Qt keeps override cursors on a stack, so this call needs its one matching
  // restoreOverrideCursor at the end.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  TSList* list = PartsListWindow();
  list->show();
  list->raise();
  // Build receives the lines with the title and an empty line already in place.
  std::vector<std::string> lines{ByLanguage("St\xFC"
                                            "ckliste",
                                            "Components list", "Liste de composants"),
                                 ""};
  PartsListBuilder builder(InitLibraryPages(), paths::ToNative(LibraryFolder));
  builder.DetailedMacros = list->CB_Makros->isChecked();
  builder.GroupHeadlines = list->CB_Gruppen->isChecked();
  builder.Build(*ActiveBoard, 0, lines);
  list->SetLines(lines);
  QApplication::restoreOverrideCursor();
}

void TForm1::InfoClick() {
  TInfoDlg dlg(this);
  dlg.HomePage = Settings->ReadString(kInternetSection, "HomePage", kDefaultHomePage);
  dlg.LoadTitle(paths::FindInFolder(paths::ToNative(ProgramSettings().ProgramDir), "titel.bmp"));
  // A set hook gets the prepared dialog in place of the modal run. The dialog lives on the stack,
  // so the hook must not keep a reference to it after returning.
  if (OnInfoDialog) {
    OnInfoDialog(dlg);
    return;
  }
  dlg.exec();
}

void TForm1::UntersttzeHardware1Click() {
  // The list of supported hardware lives in a library of its own, called with this edition's
  // flags; without it nothing is called and the user hears why.
  std::vector<std::string> tried;
  dynlib::Handle lib =
      dynlib::OpenMapped("DLL_Hardware.DLL", paths::ToNative(ProgramSettings().ProgramDir), &tried);
  using TShowHardware = void (*)(bool, bool, bool, int);
  // The cast must match the signature of the library's function exactly, since nothing checks it.
  // The pointer is null when the library is missing and also when it lacks the function, and both
  // cases end in the same message.
  auto show = lib ? reinterpret_cast<TShowHardware>(dynlib::Symbol(lib, "ShowHardware")) : nullptr;
  if (show) show(true, false, false, 0);
  // The function must have returned before the library is closed. Afterwards show is just tested
  // for null and no longer called.
  if (lib) dynlib::Close(lib);
  if (!show)
    ShowError(
        ByLanguage("Die Liste der unterst\xFCtzten Hardware ist nicht installiert (DLL_Hardware).",
                   "The list of supported hardware is not installed (DLL_Hardware).",
                   "La liste du mat\xE9riel support\xE9 n'est pas install\xE9"
                   "e (DLL_Hardware)."));
}

// Shared by the menu command and the check at program start, so that both work with the same
// address, dates and options. The callers read the check box back into Options afterwards.
void TForm1::PrepareUpdater(TIUpdater& dlg) {
  dlg.Check.FolderUrl =
      Settings->ReadString(kInternetSection, "UpdateFolder", kDefaultUpdateFolder);
  // Makes sure a file name can be appended directly: "a/b" becomes "a/b/", while "a/b/" and an
  // empty setting stay as they are.
  if (!dlg.Check.FolderUrl.empty() && dlg.Check.FolderUrl.back() != '/') dlg.Check.FolderUrl += '/';
  dlg.Check.CaFile = paths::ToNative(Settings->ReadString(kInternetSection, "UpdateCaFile", ""));
  dlg.Check.ProgramFile = startup_.ExecutablePath;
  // Needs ProgramFile from the line above, and must run before the date is shown in the label
  // below.
  dlg.Check.ReadProgramDate();
  dlg.L_PrgDatum->setText(Qt1252(dlg.Check.ProgramDate.ShortDate()));
  dlg.cb_Auto->setVisible(true);
  dlg.cb_Auto->setChecked(Options.UpdateInfo);
  dlg.Check.UpdateFileName = kUpdateFileName;
  dlg.CloseMainWindow = [this] { close(); };
}

void TForm1::InternetUpdate1Click() {
  if (ProgramSettings().StandaloneMode) return;
  TIUpdater dlg(this);
  PrepareUpdater(dlg);
  if (OnUpdateDialog) OnUpdateDialog(dlg);
  else dlg.exec();
  // Taken over however the dialog was closed, as there is no cancel for this option.
  Options.UpdateInfo = dlg.cb_Auto->isChecked();
}

// Opens no window unless an update is found, so a start without news does not interrupt the user.
void TForm1::CheckUpdateAtStart() {
  if (ProgramSettings().StandaloneMode) return;
  TIUpdater dlg(this);
  PrepareUpdater(dlg);
  if (dlg.UpdateAvailable()) {
    // Runs the search button's handler before the dialog opens, so the user need not press it
    // first.
    dlg.B_SucheUpdatesClick();
    if (OnUpdateDialog) OnUpdateDialog(dlg);
    else dlg.exec();
  }
  Options.UpdateInfo = dlg.cb_Auto->isChecked();
}

void TForm1::Hardwareverbindungen1Click() {
  // The dialog edits a temporary copy of the devices' settings, read back on OK.
  std::string temp = QDir::tempPath().toStdString() + "/TEMP.INI";
  std::error_code ec;
  // Removes a leftover of an earlier run, whose sections could otherwise mix with the new ones.
  // The form with an error code does not throw when there is no such file.
  std::filesystem::remove(temp, ec);
  THardware_Dlg dlg(this);
  {
    TIniFile ini(temp);
    int counter = 1;
    // The counter goes by reference and starts at 1 here, for the faults and for reading back. The
    // three passes over the board must number the devices alike, or settings would land on the
    // wrong one.
    WriteHardwareIni(*MainBoard, ini, counter);
    // The file is only a hand-over: when it cannot be written the dialog still gets the values.
    ini.UpdateFile();
    dlg.LoadFromIni(ini);
    int faultCounter = 1;
    dlg.SetFaults(HardwareFaults(*MainBoard, faultCounter));
  }
  // This hook returns a result, unlike the ones for the other dialogs, because acceptance decides
  // whether the settings are read back.
  int result = OnHardwareDialog ? OnHardwareDialog(dlg) : dlg.exec();
  if (result == QDialog::Accepted) {
    TIniFile ini(temp);
    // Writes into the same ini object that ReadHardwareIni reads below, so the order of the two
    // matters.
    dlg.SaveToIni(ini);
    ini.UpdateFile();
    // Read from the copy in memory, so that a temporary folder that takes no file loses nothing.
    int counter = 1;
    ReadHardwareIni(*MainBoard, ini, counter);
    RunState().ProjectModified = true;
  }
  // Runs after OK and after cancel, so the hand-over file does not stay behind.
  std::filesystem::remove(temp, ec);
}

// The blocks stand still while the devices' settings change. They are started again after a
// cancelled dialog too.
void TForm1::HardwareDialogFromPanel() {
  MainBoard->StopSimulation();
  Hardwareverbindungen1Click();
  MainBoard->StartBlocks();
}

void TForm1::Anwendung1Click() {
  auto* list = ObjectList();
  // The dialog object is used again at each call, so the entries of the last run have to go before
  // Fill adds the current ones.
  list->Clear();
  list->Fill(*ActiveBoard, [this](int page) {
    // Gives the name of a front panel tab, or an empty string for a page out of range: with three
    // tabs, 0 to 2 have names and -1 or 3 give "".
    return page >= 0 && page < panel_->Tabs.Count() ? panel_->Tabs.Tabs[(size_t)page]
                                                    : std::string();
  });
  if (OnObjectList) {
    OnObjectList(*list);
    return;
  }
  list->exec();
}

void TForm1::ObjectListFromPanel() {
  // From the running front panel: the blocks stop while their properties change.
  MainBoard->StopSimulation();
  Anwendung1Click();
  // exec blocks until the list is closed, so the blocks do not start while it is still open.
  MainBoard->StartBlocks();
}

// Created at first use and kept, with the main window as its parent.
TObjektliste* TForm1::ObjectList() {
  if (!objectList_) objectList_ = new TObjektliste(this);
  return objectList_;
}

void TForm1::CompilierenClick() {
  if (RunState().SimRunning) return;
  StandaloneBuilder builder(*session_, *MainBoard, *panel_);
  builder.ExecutablePath = startup_.ExecutablePath;
  std::string projectFile = session_->ProjectFile;
  // Must come before ProposedFolder below, which builds on this folder. The default stays in the
  // program settings after the dialog is closed.
  if (ProgramSettings().ProjectDir.empty()) ProgramSettings().ProjectDir = DocumentsFolder();
  // The dialog works with the builder declared above it, which therefore outlives it.
  TCompiler dlg(builder, this);
  dlg.DefaultFolderName = StandaloneBuilder::DefaultFolderName(projectFile);
  dlg.CompilePath->setText(
      Qt1252(StandaloneBuilder::ProposedFolder(ProgramSettings().ProjectDir, projectFile)));
  dlg.FileEdit->setText(Qt1252(StandaloneBuilder::ProposedExecutableName(projectFile)));
  if (OnCompilerDialog) {
    OnCompilerDialog(dlg);
    return;
  }
  dlg.exec();
}
