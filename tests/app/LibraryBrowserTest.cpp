// The library column of the real main window: pages shown and paged, blocks picked onto the
// board with the mouse, names-only mode, quick find, the macro page and a damaged page.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <QScrollArea>
#include <QSplitter>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "AppFixtures.h"
#include "services/Translate.h"
#include "QtTestApp.h"
#include "app/ui/Bibo.h"
#include "app/ui/BoardView.h"
#include "app/LibraryPages.h"
#include "app/ui/Main.h"
#include "blocks/logic/BT_Gates.h"
#include "core/BT_Makro.h"
#include "core/BoardEditor.h"
#include "core/Bt_pin.h"
#include "core/Iobt.h"
#include "core/Schaltung.h"
#include "hardware/BT_Hardware.h"
#include "hardware/ManufacturerLinks.h"
#include "hardware/ui/Dlg_Hersteller.h"
#include "app/ProjectFile.h"
#include "app/ProjectSession.h"
#include "platform/Cp1252.h"
#include "platform/Shell.h"
#include "services/IniFile.h"
#include "support/ScriptedPropDialog.h"
#include "services/Globals.h"
#include "services/Translate.h"
#include "support/StateScope.h"
#include "support/SeamScope.h"

namespace {

class LibraryBrowserTest : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    ProgramSettings().StandaloneMode = false;
    std::filesystem::copy(std::string(QD_SOURCE_DIR) + "/data/EXP_BIBO", dir.File("EXP_BIBO"));
    StartProgram();
  }
  // Starts the main window as the program does, in the language of SPRACHE.INI.
  void StartProgram() {
    TStartup s;
    s.ExecutablePath = dir.File("quandrel40");
    form = std::make_unique<TForm1>(s, &prompt);
    form->FormShow();
    form->resize(1100, 750);
    form->show();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    form.reset();
    RunState().SimRunning = false;
  }
  TBibo& Bibo() { return *form->Library(); }
  // Pixel position of row i of the library (the middle of its picture).
  QPoint Row(int i) {
    int r = Bibo().PixelsPer254();
    int bottom = Bibo().RowBottoms.at((size_t)i);
    int top = i == 0 ? 0 : Bibo().RowBottoms[(size_t)i - 1];
    return QPoint(Bibo().width() / 2, ((top + bottom) / 2) * r / 254);
  }
  BoardEditor& Ed() { return *form->View().Editor(); }
  QWidget* Port() { return form->View().viewport(); }
  int Count(const char* cls) {
    int n = 0;
    for (TBauteil* i : form->MainBoard->Items) n += i->ClassName() == cls;
    return n;
  }

  TempDir dir;
  ScriptedPrompt prompt;
  std::unique_ptr<TForm1> form;
  StateScope state_;
};

}  // namespace

TEST_F(LibraryBrowserTest, PickABlockFromAPageAndDropItOnTheBoard) {
  EXPECT_EQ(form->LibraryRow(), kStartPage);
  form->ShowLibraryPage(2);  // gates
  ASSERT_GE(Bibo().Items.size(), 6u);
  EXPECT_EQ(Bibo().Items[0]->ClassName(), "TBTAnd");
  QTest::mouseClick(&Bibo(), Qt::LeftButton, {}, Row(0));
  EXPECT_EQ(Ed().Mode, TPlatineMode::pmInsert);
  QPoint where(400, 300);
  TPoint start = Ed().DeviceToBoard(Ed().DragStart);
  QTest::mouseMove(Port(), form->View().BoardToView(start));
  QTest::mouseMove(Port(), where);
  QTest::mouseClick(Port(), Qt::LeftButton, {}, where);
  EXPECT_EQ(Ed().Mode, TPlatineMode::pmSelect);
  EXPECT_EQ(Count("TBTAnd"), 1);
  // The help box of a row picks nothing.
  int r = Bibo().PixelsPer254();
  QTest::mouseClick(&Bibo(), Qt::LeftButton, {},
                    QPoint(10 * r / 254, (Bibo().RowBottoms[1] - 10) * r / 254));
  EXPECT_EQ(Ed().Mode, TPlatineMode::pmSelect);

  // Paging and names only.
  form->SB_BiboPlusClick();
  EXPECT_EQ(form->LibraryRow(), NextLibraryPage(2));
  form->SB_BiboMinusClick();
  EXPECT_EQ(form->LibraryRow(), 2);
  // The wheel pages while the middle button is held.
  QWheelEvent down(QPointF(20, 20), Bibo().mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -120),
                   Qt::MiddleButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&Bibo(), &down);
  EXPECT_EQ(form->LibraryRow(), NextLibraryPage(2));
  QWheelEvent up(QPointF(20, 20), Bibo().mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, 120),
                 Qt::MiddleButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&Bibo(), &up);
  EXPECT_EQ(form->LibraryRow(), 2);
  form->findChild<QCheckBox*>("cb_NurText")->setChecked(true);
  ASSERT_GE(Bibo().RowBottoms.size(), 2u);
  EXPECT_EQ(Bibo().RowBottoms[1] - Bibo().RowBottoms[0], 99);
}

// A block dragged from the library (the button held from the pick to the board) follows the
// moves of the drag over the board, although the library holds the mouse until the release;
// after the release it hangs on the mouse until the click that drops it.
TEST_F(LibraryBrowserTest, ADraggedBlockFollowsTheDragOverTheBoard) {
  std::vector<TBiboPage> pages = InitLibraryPages();
  int plots = -1;
  for (size_t i = 0; i < pages.size(); ++i)
    if (pages[i].FileName == "Schreiber.bib") plots = (int)i;
  ASSERT_GE(plots, 0);
  form->ShowLibraryPage(plots);
  for (const char* cls : {"TBT_Scope", "TBT_Analyser"}) {
    SCOPED_TRACE(cls);
    int row = -1;
    for (size_t i = 0; i < Bibo().Items.size(); ++i)
      if (Bibo().Items[i]->ClassName() == cls) row = (int)i;
    ASSERT_GE(row, 0);
    size_t before = form->MainBoard->Items.size();
    QTest::mousePress(&Bibo(), Qt::LeftButton, {}, Row(row));
    ASSERT_EQ(Ed().Mode, TPlatineMode::pmInsert);
    auto* block = dynamic_cast<TIOBauteil*>(form->MainBoard->Items.at(before));
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->ClassName(), cls);
    // The drag's moves reach the library; the block's centre follows them over the board.
    auto dragTo = [&](QPoint onBoard) {
      QPoint global = Port()->mapToGlobal(onBoard);
      QMouseEvent move(QEvent::MouseMove, QPointF(Bibo().mapFromGlobal(global)), QPointF(global),
                       Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(&Bibo(), &move);
    };
    auto centre = [&] {
      TRect b;
      Ed().GetItemsBounds(true, b);
      return form->View().BoardToView(TPoint{(b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2});
    };
    dragTo(centre());
    const QPoint where(420, 330);
    dragTo(where);
    QPoint c = centre();
    EXPECT_LE(std::abs(c.x() - where.x()), 20) << "the block stayed where it was inserted";
    EXPECT_LE(std::abs(c.y() - where.y()), 20);
    QTest::mouseRelease(&Bibo(), Qt::LeftButton, {},
                        Bibo().mapFromGlobal(Port()->mapToGlobal(where)));
    EXPECT_EQ(Ed().Mode, TPlatineMode::pmInsert) << "the release in the library drops nothing";
    const TPoint dragged{block->X, block->Y};
    QTest::mouseClick(Port(), Qt::LeftButton, {}, where);
    EXPECT_EQ(Ed().Mode, TPlatineMode::pmSelect);
    EXPECT_EQ(Count(cls), 1);
    EXPECT_EQ(block->X, dragged.X);
    EXPECT_EQ(block->Y, dragged.Y);
  }
}

TEST_F(LibraryBrowserTest, QuickFindAddsTheBlockAndADamagedPageAddsNothing) {
  auto found = form->QuickFind("inv");
  ASSERT_FALSE(found.empty());
  form->SearchAddClick(found.front());
  EXPECT_EQ(Ed().Mode, TPlatineMode::pmInsert);
  QTest::mouseMove(Port(), QPoint(300, 300));
  QTest::mouseClick(Port(), Qt::LeftButton, {}, QPoint(300, 300));
  EXPECT_EQ(Count("TBTInverter"), 1);

  // A cut page: the error is shown, the board is unchanged.
  std::string page = dir.File("EXP_BIBO/gatter.bib");
  auto size = std::filesystem::file_size(page);
  std::filesystem::resize_file(page, size - 5);
  size_t items = form->MainBoard->Items.size();
  form->ShowLibraryPage(2);
  ASSERT_EQ(prompt.Errors.size(), 1u);
  EXPECT_EQ(form->MainBoard->Items.size(), items);
  // The message names the page and says it was skipped, in the user's language.
  EXPECT_NE(prompt.Errors[0].find("gatter.bib\" ist besch\xE4"
                                  "digt und wurde \xFC"
                                  "bersprungen"),
            std::string::npos)
      << prompt.Errors[0];
  ProgramSettings().CurrentLanguage = 1;
  form->ShowLibraryPage(2);
  ProgramSettings().CurrentLanguage = 0;
  ASSERT_EQ(prompt.Errors.size(), 2u);
  EXPECT_NE(prompt.Errors[1].find("The library page \""), std::string::npos) << prompt.Errors[1];
  EXPECT_NE(prompt.Errors[1].find("gatter.bib\" is damaged and was skipped."), std::string::npos)
      << prompt.Errors[1];
}

TEST_F(LibraryBrowserTest, TheMacroPageImportsAMacroAtTheMouse) {
  // A macro file in the macro folder: one connector in, one out, wired together.
  std::filesystem::create_directories(dir.File("Makros"));
  {
    auto* p1 = new TBTPin;
    auto* p2 = new TBTPin;
    p2->MoveBy(400, 0);
    TPlatine& board = *form->MainBoard;
    for (TIOBauteil* p : {static_cast<TIOBauteil*>(p1), static_cast<TIOBauteil*>(p2)}) {
      board.AddItem(p);
      board.CreatePinStubs(*p);
      board.RenumberClass(*p);
    }
    prompt.SaveNames.push_back(dir.File("Makros/pass.mak"));
    form->MakroSpeichern1Click();
    prompt.Answers.push_back(TPromptAnswer::No);
    form->findChild<QAction*>("DateiNeuBtn")->trigger();
  }
  form->MakroClick();
  EXPECT_EQ(form->LibraryRow(), -1);
  ASSERT_EQ(Bibo().Items.size(), 1u);
  auto* shown = dynamic_cast<TMakro*>(Bibo().Items[0].get());
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->MacroName, "pass");
  EXPECT_EQ(shown->PinCount, 2);
  QTest::mouseClick(&Bibo(), Qt::LeftButton, {}, Row(0));
  EXPECT_EQ(Ed().Mode, TPlatineMode::pmInsert);
  QTest::mouseMove(Port(), QPoint(300, 300));
  QTest::mouseClick(Port(), Qt::LeftButton, {}, QPoint(300, 300));
  EXPECT_EQ(Count("TMakro"), 1);
  EXPECT_TRUE(prompt.Errors.empty());
}

TEST_F(LibraryBrowserTest, HardwareEntriesShowTheirManufacturerAndOpenTheirDeviceAfterTheDrop) {
  shell::TRecordingShell browser;
  ShellScope useShell(browser);
  int page = -1;
  std::vector<TBiboPage> pages = InitLibraryPages();
  for (int i = 0; i < (int)pages.size(); ++i)
    if (pages[(size_t)i].FileName == "Velleman.bib") page = i;
  ASSERT_GE(page, 0);
  form->ShowLibraryPage(page);
  ASSERT_FALSE(Bibo().Items.empty());
  auto* hw = dynamic_cast<TBTHardware*>(Bibo().Items[0].get());
  ASSERT_TRUE(hw && hw->Device);
  std::string device(hw->Device->ClassName());
  ASSERT_TRUE(form->HardwareLinks);
  form->HardwareLinks->WriteString(device, "Link2", "https://example.com/board");

  // The "i" box: the manufacturer's links; the first one set opens; edited links are kept.
  int r = Bibo().PixelsPer254();
  int bottom = Bibo().RowBottoms[0] + 4;
  QPoint info(20 * r / 254, (bottom - 70) * r / 254);
  QString caption;
  QTimer::singleShot(0, [&] {
    auto* dlg = qobject_cast<THerstellerDlg*>(QApplication::activeModalWidget());
    ASSERT_TRUE(dlg);
    caption = dlg->windowTitle();
    EXPECT_EQ(dlg->LinkEdits[1]->text(), "https://example.com/board");
    dlg->LinkEdits[2]->setText("https://example.com/shop");
    dlg->close();
  });
  QTest::mouseClick(&Bibo(), Qt::LeftButton, {}, info);
  EXPECT_EQ(caption.toStdString(), ManufacturerCaption(*hw->Device));
  EXPECT_EQ(browser.Opened, (std::vector<std::string>{"https://example.com/board"}));
  EXPECT_EQ(form->HardwareLinks->ReadString(device, "Link3", ""), "https://example.com/shop");
  EXPECT_EQ(Ed().Mode, TPlatineMode::pmSelect);  // the info box picks nothing

  // A pick of the block itself; dropped, it opens its device's properties.
  TScriptedPropDialog props;
  TDefaultDlgScope use(props);
  props.Cancel();
  QTest::mouseClick(&Bibo(), Qt::LeftButton, {}, Row(0));
  ASSERT_EQ(Ed().Mode, TPlatineMode::pmInsert);
  QTest::mouseMove(Port(), QPoint(300, 300));
  QTest::mouseClick(Port(), Qt::LeftButton, {}, QPoint(300, 300));
  EXPECT_EQ(props.ShowCount(), 1u);
  EXPECT_EQ(Count("TBTHardware"), 1);

  // Quick find knows it by its device; the popup's command adds the selected result.
  form->findChild<QToolButton*>("SearchBtn")->click();
  auto* edit = form->findChild<QLineEdit*>("SearchEdit");
  auto* list = form->findChild<QListWidget*>("SearchResultListbox");
  auto* add = form->findChild<QAction*>("SearchAdd");
  auto* popup = form->findChild<QMenu*>("SearchPopup");
  ASSERT_TRUE(edit && list && add && popup);
  std::string title = hw->GetTypeName();
  std::replace(title.begin(), title.end(), '\r', ' ');
  edit->setText(QString::fromStdString(cp1252::ToUtf8(title)));
  ASSERT_GE(list->count(), 1);
  list->setCurrentItem(nullptr);
  emit popup->aboutToShow();
  EXPECT_FALSE(add->isEnabled());
  list->setCurrentRow(0);
  emit popup->aboutToShow();
  EXPECT_TRUE(add->isEnabled());
  props.Cancel();
  add->trigger();
  ASSERT_EQ(Ed().Mode, TPlatineMode::pmInsert);
  QTest::mouseMove(Port(), QPoint(400, 300));
  QTest::mouseClick(Port(), Qt::LeftButton, {}, QPoint(400, 300));
  EXPECT_EQ(Count("TBTHardware"), 2);
  auto* made =
      dynamic_cast<TBTHardware*>(form->MainBoard->Items.empty() ? nullptr : [&]() -> TBauteil* {
        TBauteil* last = nullptr;
        for (TBauteil* i : form->MainBoard->Items)
          if (i->ClassName() == "TBTHardware") last = i;
        return last;
      }());
  ASSERT_TRUE(made && made->Device);
  EXPECT_EQ(made->Device->ClassName(), device);
  EXPECT_EQ(props.ShowCount(), 1u);  // quick find does not open the device dialog
}

TEST_F(LibraryBrowserTest, DeveloperCommandsWriteTheBoardAsAPageAndReadOneForEditing) {
  form->ShowLibraryPage(2);
  QTest::mouseClick(&Bibo(), Qt::LeftButton, {}, Row(0));
  QTest::mouseMove(Port(), QPoint(300, 300));
  QTest::mouseClick(Port(), Qt::LeftButton, {}, QPoint(300, 300));
  ASSERT_EQ(Count("TBTAnd"), 1);
  std::string projectName = form->Session().ProjectFile;
  std::string page = dir.File("mine.bib");
  prompt.SaveNames.push_back(dir.File("mine"));
  form->findChild<QAction*>("SaveBibo1")->trigger();
  // A page, read as the library reads it; the project keeps its name.
  std::vector<uint8_t> bytes;
  std::string err;
  ASSERT_TRUE(ReadFileBytes(page, bytes, err)) << err;
  std::vector<std::unique_ptr<TBauteil>> items;
  ReadLibraryPage(bytes, items);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]->ClassName(), "TBTAnd");
  EXPECT_EQ(form->Session().ProjectFile, projectName);

  std::string projectDir = ProgramSettings().ProjectDir;
  prompt.Answers.push_back(TPromptAnswer::No);
  form->findChild<QAction*>("DateiNeuBtn")->trigger();
  ASSERT_EQ(Count("TBTAnd"), 0);
  prompt.OpenNames.push_back(page);
  form->findChild<QAction*>("LoadBibo1")->trigger();
  EXPECT_EQ(Count("TBTAnd"), 1);
  EXPECT_EQ(ProgramSettings().ProjectDir, projectDir);
  EXPECT_FALSE(RunState().LoadingLibrary);
  EXPECT_TRUE(prompt.Errors.empty());
}

TEST_F(LibraryBrowserTest, RowsAreCentredInTheColumnAsItIsShownAndResized) {
  // The start page is read before the column has its width: painting centres the rows anew.
  auto* split = form->findChild<QSplitter*>("Splitter1");
  ASSERT_NE(split, nullptr);
  for (int column : {190, 320}) {
    split->setSizes({column, 1100 - column});
    QCoreApplication::processEvents();
    Bibo().grab();
    ASSERT_FALSE(Bibo().Items.empty());
    EXPECT_EQ(Bibo().PageWidth, Bibo().width() * 254 / Bibo().PixelsPer254()) << column;
    for (auto& item : Bibo().Items) {
      TRect b = item->GetBounds();
      int middle = (b.Left + b.Right) / 2;
      // Centred (blocks with pins on both sides sit 30 units to the right, and 20 more).
      EXPECT_LT(std::abs(middle - Bibo().PageWidth / 2), 60) << item->ClassName() << " " << column;
    }
  }
}

TEST_F(LibraryBrowserTest, ThePageButtonShowsEveryPageNameWhole) {
  for (int lang = 0; lang <= 2; ++lang) {
    SCOPED_TRACE("language " + std::to_string(lang));
    if (lang > 0) {
      // A program started in this language.
      form.reset();
      {
        TIniFile ini(dir.File("SPRACHE.INI"));
        ini.WriteString("Sprache", "Sprache", std::to_string(lang));
        ASSERT_TRUE(ini.UpdateFile());
      }
      StartProgram();
    }
    auto* button = form->findChild<QToolButton*>("BiboButton");
    ASSERT_NE(button, nullptr);
    // Even with the column dragged as narrow as it goes.
    form->findChild<QSplitter*>("Splitter1")->setSizes({10, 1090});
    for (int row = 0; row < 57; ++row) {
      form->ShowLibraryPage(row);
      QCoreApplication::processEvents();
      EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
    }
  }
  ProgramSettings().CurrentLanguage = 0;
}
