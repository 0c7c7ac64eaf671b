// The parts list: counting by library page, gates by their inputs, macros by name, headlines
// and macro contents; its window's texts, file round trip and printout; the about box layouts.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QToolButton>

#include "AppFixtures.h"
#include "QtTestApp.h"
#include "app/HeadlessProject.h"
#include "app/ui/InfoDlg.h"
#include "app/LibraryPages.h"
#include "app/PartsList.h"
#include "app/ui/SList.h"
#include "blocks/logic/BT_Gates.h"
#include "core/BT_Makro.h"
#include "core/Bt_pin.h"
#include "core/CircuitStream.h"
#include "core/Schaltung.h"
#include "platform/Cp1252.h"
#include "services/Globals.h"
#include "services/Translate.h"
#include "support/StateScope.h"

namespace {

std::string Library() { return std::string(QD_SOURCE_DIR) + "/data/EXP_BIBO/"; }

// state_ is declared first, so it is built before and destroyed after the temp folder and the
// project. TestApp comes first in SetUp, since Qt widgets need a running application. ProgramDir
// points into the temp folder with a slash at its end.
struct PartsListTest : ::testing::Test {
  StateScope state_;
  TempDir dir;
  std::unique_ptr<HeadlessProject> p = std::make_unique<HeadlessProject>();
  void SetUp() override {
    TestApp();
    ProgramSettings().ProgramDir = dir.Path() + "/";
  }
  // Saves whatever the board holds, plus a named pin and an AND gate, as und.mak and then starts a
  // new project. Blocks placed before the call therefore go into the macro and are gone from the
  // board afterwards, so a test has to place its own blocks after it.
  std::string GateMacro() {
    AppendBlock<TBTPin>(p->Board, 200, 400)->PinName = "IN";
    AppendBlock<TBTAnd>(p->Board, 600, 400);
    std::string file = dir.File("und.mak");
    EXPECT_TRUE(p->Save(file)) << p->Error;
    p->Session.NewProject();
    return file;
  }
  // A new builder for each call, so the two switches of one list cannot carry over into the next.
  std::vector<std::string> Build(bool macros, bool groups) {
    PartsListBuilder b(InitLibraryPages(), Library());
    b.DetailedMacros = macros;
    b.GroupHeadlines = groups;
    std::vector<std::string> lines;
    b.Build(p->Board, 0, lines);
    return lines;
  }
};

}  // namespace

TEST_F(PartsListTest, GatesCountByInputsAndMacrosByName) {
  std::string macro = GateMacro();
  TPlatine& b = p->Board;
  AppendBlock<TBTAnd>(b, 600, 400);
  AppendBlock<TBTAnd>(b, 600, 1000);
  // The third input puts this gate on a line of its own: the two gates with two inputs make "2x",
  // this one makes "1x ... 3".
  AppendBlock<TBTAnd>(b, 600, 1600)->SetInputCount(3);
  TBTInverter* inv = AppendBlock<TBTInverter>(b, 1200, 400);
  // The same file is imported twice. Macros are counted under their name, here the file's base
  // name, which gives "2x und".
  ASSERT_NE(p->Project.ImportMacroFile(macro, b), nullptr);
  ASSERT_NE(p->Project.ImportMacroFile(macro, b), nullptr);
  std::string andType = TBTAnd().GetTypeName();
  std::string invType = inv->GetTypeName();
  // A type name can hold a carriage return, which the list shows as a space, so the expected text
  // gets the same change.
  for (char& c : invType)
    if (c == '\r') c = ' ';

  std::vector<std::string> plain = Build(false, false);
  // The lines are Windows-1252 bytes, where \xE4 is a single character.
  EXPECT_EQ(plain, (std::vector<std::string>{"2x " + andType + ", 2 Eing\xE4nge",
                                             "1x " + andType + ", 3 Eing\xE4nge", "1x " + invType,
                                             "2x und"}));

  // Headlines: the page's name, then the macros; the macros' contents indented by three.
  std::vector<std::string> grouped = Build(true, true);
  // The headline carries the name of the library page whose file the AND gate's row gives, or
  // gatter.bib when the row gives none. Looking it up keeps the test independent of how the page
  // is called.
  std::string page;
  for (const TBiboPage& row : InitLibraryPages())
    if (row.FileName ==
        std::string(TBTAnd::Row.LibraryPage ? TBTAnd::Row.LibraryPage : "gatter.bib"))
      page = row.Name;
  ASSERT_GE(grouped.size(), 9u);
  EXPECT_EQ(grouped[0], "");
  EXPECT_EQ(grouped[1], "--- " + page + " ---");
  auto at = std::find(grouped.begin(), grouped.end(), "--- Makros ---");
  ASSERT_NE(at, grouped.end());
  EXPECT_EQ(*(at - 1), "");
  EXPECT_EQ(*(at + 1), "2x und");
  EXPECT_EQ(*(at + 2), "");
  EXPECT_EQ(*(at + 3), "   --- " + page + " ---");
  // The macro is on the board twice, yet its gate is listed once: the contents describe one macro
  // and are not multiplied by the number of its uses.
  EXPECT_EQ(*(at + 4), "   1x " + andType + ", 2 Eing\xE4nge");
  EXPECT_EQ(grouped.back(), "");
}

TEST_F(PartsListTest, AMacroHeadlineWithoutMacrosGoesAgain) {
  AppendBlock<TBTAnd>(p->Board, 600, 400);
  std::vector<std::string> lines = Build(false, true);
  // What is left is the empty line, the page headline and the gate. The macro headline and the
  // empty line before it must both be gone.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "1x " + TBTAnd().GetTypeName() + ", 2 Eing\xE4nge");
  // English names the macro headline in its words; the pin words stay German.
  ProgramSettings().CurrentLanguage = 1;
  std::string macro = GateMacro();
  ASSERT_NE(p->Project.ImportMacroFile(macro, p->Board), nullptr);
  lines = Build(false, true);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "--- Macros ---"), lines.end());
}

TEST_F(PartsListTest, TheWindowSavesLoadsAndPrintsItsText) {
  TSList list;
  EXPECT_EQ(list.windowTitle().toStdString(), "St\u00fcckliste");
  EXPECT_EQ(list.CB_Makros->text().toStdString(), "Makros aufschl\u00fcsseln");
  ProgramSettings().CurrentLanguage = 1;
  // The window was built with German captions; this call puts the changed language into them.
  list.TranslateCaptions();
  EXPECT_EQ(list.windowTitle(), "Components list");
  EXPECT_EQ(list.SB_Save->toolTip(), "Save");
  // A tick before anyone listens only ticks.
  list.CB_Gruppen->click();
  EXPECT_TRUE(list.CB_Gruppen->isChecked());
  int refreshed = 0;
  list.OnRefresh = [&](TSList&) { ++refreshed; };
  list.CB_Makros->click();
  EXPECT_EQ(refreshed, 1);

  // The text is split after \xFC because a hex escape runs on as long as hex digits follow, and
  // the "c" of "ckliste" is one.
  list.SetLines(
      {"St\xFC"
       "ckliste",
       "", "2x AND"});
  std::string file = dir.File("liste.txt");
  // Takes the place of the file dialog. Saving and loading both ask through it, and the same name
  // for both makes the round trip.
  list.ChooseFile = [&](bool) { return file; };
  list.SB_SaveClick();
  // Emptied in between, so that the lines found after loading can only come from the file.
  list.SetLines({});
  list.SB_LoadClick();
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"St\xFC"
                                                    "ckliste",
                                                    "", "2x AND"}));
  // A file that cannot be read leaves the lines.
  std::vector<std::string> errors;
  list.ShowError = [&](const std::string& e) { errors.push_back(e); };
  // The name chosen now has no file behind it: one message is expected, and the three lines loaded
  // before stay.
  list.ChooseFile = [&](bool) { return dir.File("fehlt.txt"); };
  list.SB_LoadClick();
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(list.Lines().size(), 3u);

  // Printed: three empty lines, then each line after a tab.
  EXPECT_EQ(TSList::PrintedLines({}), (std::vector<std::string>{"", "", ""}));
  // An empty line gets its tab as well, so two lines become five: three empty ones, "\ta" and
  // "\t".
  EXPECT_EQ(TSList::PrintedLines({"a", ""}), (std::vector<std::string>{"", "", "", "\ta", "\t"}));
  // Printing goes into a PDF file, so no real printer is needed. The printer belongs to the test
  // and the window gets only a pointer to it, so it must outlive the click.
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(dir.File("liste.pdf")));
  list.ChoosePrinter = [&] { return &printer; };
  list.SB_PrintClick();
  QFile pdf(QString::fromStdString(dir.File("liste.pdf")));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  // A PDF begins with these five bytes, which shows that a document was really written.
  EXPECT_TRUE(pdf.read(5) == "%PDF-");
  // A cancelled printer dialog prints nothing.
  list.ChoosePrinter = [] { return (QPrinter*)nullptr; };
  EXPECT_NO_THROW(list.SB_PrintClick());
}

TEST_F(PartsListTest, TheAboutBoxAndItsSplashLayout) {
  TInfoDlg info;
  info.HomePage = "https://quandrel.example.org/";
  info.LoadTitle(dir.File("titel.bmp"));  // missing: the drawn title stays
  info.show();
  EXPECT_FALSE(info.Titel->pixmap().isNull());
  EXPECT_EQ(info.windowTitle(), "Info");
  EXPECT_EQ(info.L_Adresse->y(), 174);
  // Only the address has a fixed top. The rest follows from its height, which can change with the
  // font: at a height of 40 the web label would stand at 174 + 40 + 10 = 224 and the button at
  // 258.
  EXPECT_EQ(info.WebLabel->y(), info.L_Adresse->y() + info.L_Adresse->height() + 10);
  EXPECT_EQ(info.OKBtn->y(), info.WebLabel->y() + 34);
  EXPECT_EQ(info.OKBtn->size(), QSize(89, 26));
  info.hide();

  // A second dialog, so that nothing of the normal layout is left when the splash layout is
  // measured.
  TInfoDlg splash;
  splash.MakeSplash();
  splash.show();
  EXPECT_TRUE(splash.SplashMode);
  EXPECT_EQ(splash.size(), QSize(270, 150));
  EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(splash.P_Image->pos(), QPoint(0, 0));
}
