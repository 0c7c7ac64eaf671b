// The main window's library column: page button and menu, paging, names-only mode, the macro
// page and quick find.
#include <algorithm>
#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

#include "app/ui/Bibo.h"
#include "app/ui/BoardView.h"
#include "app/LibraryPages.h"
#include "app/ui/Main.h"
#include "app/MainTexts.h"
#include "app/ProjectFile.h"
#include "core/BT_Makro.h"
#include "core/BoardEditor.h"
#include "core/CircuitStream.h"
#include "core/ClassRegistry.h"
#include "core/Schaltung.h"
#include "hardware/BT_Hardware.h"
#include "hardware/ui/Dlg_Hersteller.h"
#include "panel/framework/Design.h"
#include "panel/framework/FrontplModel.h"
#include "platform/Cp1252.h"
#include "platform/Paths.h"
#include "services/Globals.h"
#include "services/Translate.h"

namespace {
// Program texts are Windows-1252 bytes and Qt wants Unicode, so they go through UTF-8: the single
// byte F6 becomes the two bytes C3 B6. Text typed by the user goes the other way through
// cp1252::FromUtf8.
QString Q(const std::string& s) { return QString::fromStdString(cp1252::ToUtf8(s)); }
}  // namespace

// Builds the column once and wires it up. Most captions are left to TranslateLibrary, which is
// called last because it needs the menu, the actions and the named buttons to exist. The object
// names matter, as other methods here find widgets by them.
void TForm1::CreateLibrary(QWidget* parent) {
  P_Bibo = new QWidget(parent);
  P_Bibo->setObjectName("P_Bibo");
  auto* column = new QVBoxLayout(P_Bibo);
  column->setContentsMargins(2, 2, 2, 2);
  column->setSpacing(2);
  auto* row = new QHBoxLayout;
  BiboButton = new QToolButton(P_Bibo);
  BiboButton->setObjectName("BiboButton");
  BiboButton->setPopupMode(QToolButton::InstantPopup);
  BiboButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
  BiboButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* minus = new QToolButton(P_Bibo);
  minus->setObjectName("sb_BiboMinus");
  minus->setText("<");
  auto* plus = new QToolButton(P_Bibo);
  plus->setObjectName("sb_BiboPlus");
  plus->setText(">");
  auto* search = new QToolButton(P_Bibo);
  search->setObjectName("SearchBtn");
  search->setText("?");
  row->addWidget(BiboButton, 1);
  row->addWidget(minus);
  row->addWidget(plus);
  row->addWidget(search);
  column->addLayout(row);
  // Hides and shows the library column. It sits at the end of the names-only row, where it
  // leaves the page button the room of the page names.
  auto* close = new QToolButton(P_Bibo);
  close->setObjectName("CloseBibo");
  close->setText("<<<");
  // The state is read from the page's visibility and not stored, so shown means the state before
  // the click.
  connect(close, &QToolButton::clicked, this, [this, close] {
    QWidget* page = findChild<QWidget*>("SB_Bibliothek");
    bool shown = page && page->isVisible();
    // The casts give the list one common pointer type, which a braced list in a range loop needs.
    for (QWidget* w : {static_cast<QWidget*>(page), static_cast<QWidget*>(cb_NurText),
                       static_cast<QWidget*>(BiboButton)})
      if (w) w->setVisible(!shown);
    for (const char* n : {"sb_BiboMinus", "sb_BiboPlus", "SearchBtn"})
      if (auto* b = findChild<QToolButton*>(n)) b->setVisible(!shown);
    // Closed in both directions, so the search does not come back by itself when the column is
    // opened again.
    SearchPanel->setVisible(false);
    close->setText(shown ? ">>>" : "<<<");
    // The minimum has to be released when the column is folded, since in Qt a larger minimum wins
    // over a smaller maximum. Folded, the column is as wide as this button plus 6 pixels;
    // unfolded, it gets back the width FitLibraryColumn worked out.
    P_Bibo->setMinimumWidth(shown ? 0 : libraryMinWidth_);
    P_Bibo->setMaximumWidth(shown ? close->sizeHint().width() + 6 : QWIDGETSIZE_MAX);
  });
  cb_NurText = new QCheckBox(P_Bibo);
  cb_NurText->setObjectName("cb_NurText");
  auto* options = new QHBoxLayout;
  options->addWidget(cb_NurText, 1);
  options->addWidget(close);
  column->addLayout(options);
  MakroPathEdit = new QLineEdit(P_Bibo);
  MakroPathEdit->setObjectName("MakroPathEdit");
  // Stays hidden until MakroClick shows the macro page, and ShowLibraryPage hides it again.
  MakroPathEdit->hide();
  column->addWidget(MakroPathEdit);
  SearchPanel = new QWidget(P_Bibo);
  SearchPanel->setObjectName("SearchPanel");
  auto* sp = new QVBoxLayout(SearchPanel);
  sp->setContentsMargins(0, 0, 0, 0);
  SearchEdit = new QLineEdit(SearchPanel);
  SearchEdit->setObjectName("SearchEdit");
  SearchResultListbox = new QListWidget(SearchPanel);
  SearchResultListbox->setObjectName("SearchResultListbox");
  SearchResultListbox->setMaximumHeight(160);
  sp->addWidget(SearchEdit);
  sp->addWidget(SearchResultListbox);
  SearchPanel->hide();
  column->addWidget(SearchPanel);
  auto* scroll = new QScrollArea(P_Bibo);
  scroll->setObjectName("SB_Bibliothek");
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  bibo_ = new TBibo(scroll);
  bibo_->setObjectName("Bibo");
  scroll->setWidget(bibo_);
  column->addWidget(scroll, 1);
  // A first value, replaced when TranslateLibrary ends by measuring the page names.
  P_Bibo->setMinimumWidth(150);
  P_Bibo->resize(190, P_Bibo->height());

  PopupBibo = new QMenu(BiboButton);
  PopupBibo->setObjectName("PopupBibo");
  BiboButton->setMenu(PopupBibo);
  BiboButton->installEventFilter(this);
  Makros1 = new QAction(this);
  Makros1->setObjectName("Makros1");
  Del1 = new QAction(this);
  Del1->setObjectName("Del1");
  connect(Makros1, &QAction::triggered, this, &TForm1::MakroClick);
  connect(Del1, &QAction::triggered, this, &TForm1::Del1Click);
  connect(PopupBibo, &QMenu::aboutToShow, this, [this] {
    // The picked macro is taken over and cleared in one go, so a delete item belongs to this one
    // opening of the menu. If the menu is next opened without picking a macro, the item stays
    // hidden.
    macroToDelete_ = bibo_->PickedMacro;
    bibo_->PickedMacro = nullptr;
    if (macroToDelete_) {
      // Copied now, so that Del1Click has the path without asking the page's item for it.
      macroToDeleteFile_ = macroToDelete_->FileName;
      Del1->setText(
          Q(std::string(ByLanguage("Makro l\xF6schen: ", "Delete macro: ", "Effacer macro: ")) +
            macroToDelete_->GetTypeName()));
    }
    Del1->setVisible(macroToDelete_ != nullptr);
  });
  connect(minus, &QToolButton::clicked, this, &TForm1::SB_BiboMinusClick);
  connect(plus, &QToolButton::clicked, this, &TForm1::SB_BiboPlusClick);
  // The page already holds its items, so a new layout is enough and no file is read.
  connect(cb_NurText, &QCheckBox::toggled, this, [this](bool on) {
    bibo_->TextOnly = on;
    bibo_->Relayout();
  });
  connect(search, &QToolButton::clicked, this, [this] {
    SearchPanel->setVisible(!SearchPanel->isVisible());
    if (SearchPanel->isVisible()) SearchEdit->setFocus();
  });
  // Each change of the text fills the list anew. Until BuildQuickFindIndex has run, QuickFind
  // returns nothing and the list stays empty.
  connect(SearchEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
    SearchResultListbox->clear();
    for (const std::string& t : QuickFind(cp1252::FromUtf8(text.toStdString())))
      SearchResultListbox->addItem(Q(t));
  });
  connect(SearchResultListbox, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) {
            SearchAddClick(cp1252::FromUtf8(item->text().toStdString()));
          });
  // Makes an action with the German text from the table. An unknown name gives an action without
  // text, not a failure.
  auto action = [this](const char* name) {
    const TMainWindowText* row = FindMainWindowText(name);
    auto* a = new QAction(row ? Q(row->German) : QString(), this);
    a->setObjectName(name);
    return a;
  };
  SearchPopup = new QMenu(SearchResultListbox);
  SearchPopup->setObjectName("SearchPopup");
  SearchAdd = action("SearchAdd");
  SearchPopup->addAction(SearchAdd);
  SearchResultListbox->setContextMenuPolicy(Qt::CustomContextMenu);
  // The popup adds the selected result; without a selection its item is grey.
  connect(SearchPopup, &QMenu::aboutToShow, this,
          [this] { SearchAdd->setEnabled(SearchResultListbox->currentItem() != nullptr); });
  connect(SearchResultListbox, &QWidget::customContextMenuRequested, this, [this](QPoint pos) {
    SearchPopup->popup(SearchResultListbox->viewport()->mapToGlobal(pos));
  });
  connect(SearchAdd, &QAction::triggered, this, [this] {
    if (QListWidgetItem* item = SearchResultListbox->currentItem())
      SearchAddClick(cp1252::FromUtf8(item->text().toStdString()));
  });
  SaveBibo1 = action("SaveBibo1");
  LoadBibo1 = action("LoadBibo1");
  SaveBibo1->setVisible(false);
  LoadBibo1->setVisible(false);
  connect(SaveBibo1, &QAction::triggered, this, &TForm1::SaveBibo1Click);
  connect(LoadBibo1, &QAction::triggered, this, &TForm1::LoadBibo1Click);
  // Reacts to typing while the edit is visible. Each existing folder met on the way is loaded at
  // once: typing "C:\Data" shows that folder as soon as the last letter is in, and MakroClick then
  // writes the path back with its trailing separator.
  connect(MakroPathEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!MakroPathEdit->isVisible()) return;
    std::string folder = cp1252::FromUtf8(text.toStdString());
    if (!paths::DirectoryExists(folder)) return;
    session_->MacroFolder = paths::IncludeTrailingSeparator(folder);
    MakroClick();
  });

  // The block arrives as a stream and is pasted into the active board. OpenHwPropsAfterInsert has
  // to be set before the paste; adding from quick find leaves it alone.
  bibo_->OnPickBlock = [this](TMemoryStream& pick) {
    if (RunState().SimRunning) return;
    BoardEditor& e = view_->EditorOf(*ActiveBoard);
    e.OpenHwPropsAfterInsert = true;
    PasteInto(e, pick);
  };
  // Uses just the file name of the page's sample. The sample has the name and pins but not the
  // circuit, so the macro is read from its file.
  bibo_->OnPickMacro = [this](TMakro& macro) {
    if (RunState().SimRunning) return;
    ImportMacroFile(macro.FileName, true, *ActiveBoard);
  };
  bibo_->OnPickDrag = [this](QPoint global) {
    // Over the board the drag's moves are the board's own: the picked items follow them.
    QWidget* port = view_->viewport();
    QPoint local = port->mapFromGlobal(global);
    // Moves outside the visible board are dropped, so the board does not see positions it does not
    // cover.
    if (!port->rect().contains(local)) return;
    QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(global), Qt::NoButton, Qt::NoButton,
                     QGuiApplication::keyboardModifiers());
    // sendEvent delivers at once, before the event on the stack goes out of scope; a posted event
    // would have to be on the heap.
    QCoreApplication::sendEvent(port, &move);
  };
  bibo_->OnError = [this](const std::string& error) { ShowError(error); };
  bibo_->OnInfo = [this](TBTHardware& block) {
    // A block without a device has no manufacturer to show.
    if (block.Device) ShowManufacturerInfo(*block.Device, HardwareLinks.get(), this);
  };
  bibo_->OnWheelPage = [this](bool next) { next ? SB_BiboPlusClick() : SB_BiboMinusClick(); };
  bibo_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The page opens the same menu as the button, which is how the delete item can refer to the
  // macro under the mouse.
  connect(bibo_, &QWidget::customContextMenuRequested, this,
          [this](QPoint pos) { PopupBibo->popup(bibo_->mapToGlobal(pos)); });
  TranslateLibrary();
}

// Sets the language-dependent texts and can be run again after a change of language, as it empties
// the menu before filling it. The page names are read anew, so the column width is measured again
// at the end.
void TForm1::TranslateLibrary() {
  libraryPages_ = InitLibraryPages();
  // Deletes the actions the menu owns. Makros1 and Del1 belong to the main window, so they survive
  // and can be added again below.
  PopupBibo->clear();
  auto menu = LibraryPageMenu();
  for (size_t g = 0; g < menu.size(); ++g) {
    QMenu* sub = PopupBibo->addMenu(Q(LibraryGroupName((int)g)));
    // A negative entry stands for a separator, any other is an index into libraryPages_. The click
    // handler copies n, since the loop variable is gone by the time it runs.
    for (int n : menu[g]) {
      if (n < 0) {
        sub->addSeparator();
        continue;
      }
      QAction* a = sub->addAction(Q(libraryPages_[(size_t)n].Name));
      connect(a, &QAction::triggered, this, [this, n] { ShowLibraryPage(n); });
    }
  }
  PopupBibo->addSeparator();
  Makros1->setText(Q(ByLanguage("Makros", "Macros", "Macros")));
  PopupBibo->addAction(Makros1);
  PopupBibo->addSeparator();
  PopupBibo->addAction(Del1);
  // Hidden until the menu is about to open and a picked macro is known.
  Del1->setVisible(false);
  cb_NurText->setText(Q(ByLanguage("Nur Text", "Text only", "Texte seul")));
  // The result is used without a test, so this name and the two below must stay the ones
  // CreateLibrary gives.
  findChild<QToolButton*>("sb_BiboPlus")
      ->setToolTip(Q(ByLanguage("N\xE4"
                                "chste Seite",
                                "Next page", "Page suivante")));
  findChild<QToolButton*>("sb_BiboMinus")
      ->setToolTip(Q(ByLanguage("Vorherige Seite", "Previous page",
                                "Page pr\xE9"
                                "c\xE9"
                                "dente")));
  findChild<QToolButton*>("SearchBtn")
      ->setToolTip(Q(ByLanguage("Schnell finden...", "Quick find...", "Recherche rapide...")));
  FitLibraryColumn();
}

void TForm1::FitLibraryColumn() {
  // The page button shows every page name whole: the column is at least as wide as it needs.
  // Measured again once the button is shown, when it has its final font and style.
  const QString shown = BiboButton->text();
  int widest = 0;
  for (const TBiboPage& page : libraryPages_) {
    // Each name is put on the real button in turn, so that the style's own margins and the menu
    // arrow count in the width. The text shown before is put back afterwards.
    BiboButton->setText(Q(page.Name));
    widest = std::max(widest, BiboButton->sizeHint().width());
  }
  // The macro page is not in libraryPages_, so its caption is measured separately.
  BiboButton->setText(Q(ByLanguage("Makros", "Macros", "Macros")));
  widest = std::max(widest, BiboButton->sizeHint().width());
  BiboButton->setText(shown);
  BiboButton->setMinimumWidth(widest);
  // The column is never narrower than its top row needs (the splitter keeps to this).
  libraryMinWidth_ = std::max(150, P_Bibo->layout()->minimumSize().width());
  P_Bibo->setMinimumWidth(libraryMinWidth_);
}

// Menu and paging both come through here. Any row outside the list falls back to row 16, so the
// list must have at least 17 pages.
void TForm1::ShowLibraryPage(int row) {
  if (row < 0 || row >= (int)libraryPages_.size()) row = 16;
  MakroPathEdit->hide();
  // Remembered as the starting point for the next step forward or back.
  libraryRow_ = row;
  const TBiboPage& page = libraryPages_[(size_t)row];
  BiboButton->setText(Q(page.Name));
  // Folder and file name are simply joined, so LibraryFolder must end with a separator.
  bibo_->LoadPage(paths::ToNative(LibraryFolder + page.FileName));
  // A new page starts at its top and not at the last page's scroll position.
  if (auto* scroll = findChild<QScrollArea*>("SB_Bibliothek"))
    scroll->verticalScrollBar()->setValue(0);
}

// On the macro page libraryRow_ is -1, so the functions for the next and the previous page have to
// cope with that value.
void TForm1::SB_BiboPlusClick() { ShowLibraryPage(NextLibraryPage(libraryRow_)); }
void TForm1::SB_BiboMinusClick() { ShowLibraryPage(PreviousLibraryPage(libraryRow_)); }

// Shows the macros of a folder as a page. It also serves as the reload after a new folder is typed
// or a macro is deleted.
void TForm1::MakroClick() {
  std::string folder = session_->MacroFolder;
  // Without a usable folder of the session, the macro folder below the program is taken if it
  // exists, and otherwise the program folder itself.
  if (folder.empty() || !paths::DirectoryExists(folder)) {
    folder = ProgramSettings().ProgramDir;
    if (paths::DirectoryExists(ProgramSettings().ProgramDir + "MAKROS"))
      folder = ProgramSettings().ProgramDir + "Makros\\";
  }
  folder = paths::IncludeTrailingSeparator(folder);
  // Written back, so a fallback becomes the session's folder from here on.
  session_->MacroFolder = folder;
  // Marks that no library page is shown.
  libraryRow_ = -1;
  BiboButton->setText(Q(ByLanguage("Makros", "Macros", "Macros")));
  std::vector<std::string> files;
  std::error_code ec;
  // With the error code, a folder that cannot be opened gives an empty page and no exception.
  for (const auto& e : std::filesystem::directory_iterator(paths::ToNative(folder), ec)) {
    std::string name = e.path().filename().string();
    // The length test skips a file named just ".mak" and makes sure that cutting four characters
    // off below leaves a name.
    if (name.size() > 4 && cp1252::SameText(name.substr(name.size() - 4), ".mak"))
      files.push_back(name);
  }
  // The directory iterator promises no order. Comparing in capitals keeps "b" from landing behind
  // "Z".
  std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
    return cp1252::Upper(a) < cp1252::Upper(b);
  });
  // Each file is read as a macro on a board of its own; the page shows a macro of that name
  // and those pins, which a pick imports from the file again.
  std::vector<std::unique_ptr<TBauteil>> items;
  TPlatine temp;
  temp.Host = &Project();
  TDesign* current = Project().CurrentDesign;
  // The root design is current during the import and the former one is put back after the loop. A
  // damaged file is caught inside the loop, so it does not skip that step.
  Project().CurrentDesign = panel_->RootDesign.get();
  for (const std::string& f : files) {
    TMakro* read = nullptr;
    try {
      // The macro read lives on the temporary board, so whatever the page needs from it must be
      // copied before the board is emptied.
      read = Project().ImportMacroFile(folder + f, temp);
    } catch (const std::exception&) {
      continue;  // a damaged file is not offered
    }
    auto shown = std::make_unique<TMakro>();
    std::string base = f.substr(0, f.size() - 4);
    // The caption is cut to ten characters: "Oscillator2.mak" shows as "Oscillator". FileName
    // keeps the whole path, so files that look alike on the page still import correctly.
    shown->MacroName = base.substr(0, 10);
    shown->FileName = folder + f;
    // The count comes before the names. Pins are numbered from 1 up to and including PinCount.
    shown->SetPinCount(read->PinCount);
    for (int p = 1; p <= read->PinCount; ++p)
      shown->SetMacroPinName(p, read->InnerBoard()->MacroPinName(p));
    items.push_back(std::move(shown));
  }
  MainProject::DeleteAllItems(temp);
  Project().CurrentDesign = current;
  bibo_->SetItems(std::move(items));
  // Setting the text would otherwise run the edit's handler, which calls this method again while
  // the edit is visible.
  MakroPathEdit->blockSignals(true);
  MakroPathEdit->setText(Q(folder));
  MakroPathEdit->setToolTip(Q(folder));
  MakroPathEdit->blockSignals(false);
  MakroPathEdit->show();
}

// Works on the macro noted when the menu opened. The pointer is dropped before the question, so it
// cannot refer to an item that the reload at the end replaces.
void TForm1::Del1Click() {
  if (!macroToDelete_) return;
  std::string name = macroToDelete_->GetTypeName();
  std::string file = macroToDeleteFile_;
  macroToDelete_ = nullptr;
  std::string text = std::string(ByLanguage("M\xF6"
                                            "chten Sie das Makro ",
                                            "OK to delete macro ", "OK pour effacer la macro ")) +
                     "\"" + name + "\"" + ByLanguage(" wirklich l\xF6schen?", " ?", " ?");
  if (AskYesNoCancel(ByLanguage("Makro l\xF6schen", "Delete macro", "Effacer macro"), text) !=
      TPromptAnswer::Yes)
    return;
  std::error_code ec;
  // An error is not reported here. The reload reads the folder again, so a file that could not be
  // removed shows up on the page once more.
  std::filesystem::remove(paths::ToNative(file), ec);
  MakroClick();
}

// Builds a new index from all library pages, so libraryPages_ must be filled first. A page whose
// file cannot be read is left out and the rest is still indexed.
void TForm1::BuildQuickFindIndex() {
  quickFind_ = std::make_unique<TQuickFindIndex>();
  for (const TBiboPage& page : libraryPages_) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadFileBytes(paths::ToNative(LibraryFolder + page.FileName), bytes, error)) continue;
    // Declared outside the try block, so the items read before an exception are still there
    // afterwards.
    std::vector<std::unique_ptr<TBauteil>> items;
    try {
      ReadLibraryPage(bytes, items);
    } catch (const std::exception&) {
      // What was read before the damage is indexed.
    }
    for (auto& item : items) quickFind_->Add(*item);
  }
}

std::vector<std::string> TForm1::QuickFind(const std::string& text) const {
  return quickFind_ ? quickFind_->Search(text) : std::vector<std::string>();
}

// Adds a search result to the active board the way a pick from the page does: the title leads to a
// key, the key to a new object, and the object goes through a pick stream into PasteInto. An
// unknown title has an empty key and does nothing.
void TForm1::SearchAddClick(const std::string& title) {
  if (!quickFind_ || RunState().SimRunning) return;
  std::string key = quickFind_->KeyOf(title);
  if (key.empty()) return;
  BoardEditor& e = view_->EditorOf(*ActiveBoard);
  e.SelectAll(false);
  std::unique_ptr<TBauteil> obj;
  try {
    obj = CreateQuickFindObject(key);
  } catch (const std::exception& ex) {
    ShowError(ex.what());
    return;
  }
  TMemoryStream pick;
  // The paste gets the stream and not the object, which is destroyed when this method ends.
  WritePickStream(*obj, pick);
  PasteInto(e, pick);
}

// Writes the open project as a library page file.
void TForm1::SaveBibo1Click() {
  std::string name = "*.bib";
  if (!ChooseSaveFile("SaveBibo", "Bibliothek|*.bib", LibraryFolder, name)) return;
  // Adds the ending if it is missing, whatever its case: "Teil" becomes "Teil.bib", while
  // "Teil.BIB" stays.
  if (name.size() < 4 || cp1252::Upper(name.substr(name.size() - 4)) != ".BIB") name += ".bib";
  // The page is the project written without element parts; the project keeps its name (a page
  // is not the project).
  std::vector<uint8_t> bytes;
  // The flag must be on while the bytes are made and off again afterwards, so it is reset on the
  // error path as well as on the normal one.
  MainBoard->LibraryPage = true;
  try {
    bytes = ProjectToBytes(*project_, false, false);
  } catch (const std::exception& e) {
    MainBoard->LibraryPage = false;
    ShowError(e.what());
    return;
  }
  MainBoard->LibraryPage = false;
  std::string error;
  // The bytes are complete before the file is touched, so a failure while making them leaves an
  // existing page as it was.
  if (!WriteBytesAtomic(paths::ToNative(name), bytes, error)) ShowError(paths::FromNative(error));
}

void TForm1::LoadBibo1Click() {
  std::string name = "*.bib";
  if (!ChooseOpenFile("LoadBibo", "Bibliothek|*.bib", LibraryFolder, name)) return;
  // The page's samples come onto the main board for editing: no panel or window sections, and
  // the project folder stays.
  RunState().LoadingLibrary = true;
  // The flag is set around this call because OpenProjectFile takes just the name and has no
  // argument that tells a library page from a project.
  session_->OpenProjectFile(name);
  RunState().LoadingLibrary = false;
}
