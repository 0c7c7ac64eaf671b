// Printing the board: the scale of the size bar, the page fit and centring, and the command
// through the preview onto a printer (kept settings on OK, nothing kept on Cancel).
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <optional>

#include "AppFixtures.h"
#include "QtTestApp.h"
#include "app/ui/BoardPrint.h"
#include "app/ui/Main.h"
#include "blocks/logic/BT_Gates.h"
#include "core/Schaltung.h"
#include "panel/framework/FrontplModel.h"
#include <QMenu>
#include <QAction>
#include "core/ui/QtCanvas.h"
#include "panel/framework/PreviewDlg.h"
#include "services/Globals.h"
#include "support/ScriptedDesktop.h"

namespace {

// A printer that paints the page into an image.
struct ImagePrinter : TPrinterSeam {
  int index = -1, orientation = 0, pages = 0;
  std::string title;
  QImage page{400, 400, QImage::Format_RGB32};
  int PrinterCount() override { return 1; }
  int PrinterIndex() override { return index; }
  void SetPrinterIndex(int i) override { index = i; }
  int Orientation() override { return orientation; }
  void SetOrientation(int o) override { orientation = o; }
  std::string PrinterName() override { return "Bild"; }
  TSize PageSize() override { return {page.width(), page.height()}; }
  bool PrintPage(const std::string& t, const std::function<void(TCanvas&, TSize)>& paint) override {
    title = t;
    ++pages;
    page.fill(Qt::white);
    QPainter p(&page);
    QtCanvas canvas(p);
    paint(canvas, PageSize());
    return true;
  }
};

int DarkPixels(const QImage& img) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qGray(img.pixel(x, y)) < 128) ++n;
  return n;
}

struct BoardPrintTest : ::testing::Test {
  TempDir dir;
  ScriptedPrompt prompt;
  std::unique_ptr<TForm1> form;
  ImagePrinter printer;
  // Made after the window, so that it answers before the window's desktop.
  std::optional<TScriptedDesktop> desk;
  void SetUp() override {
    TestApp();
    ProgramSettings().StandaloneMode = false;
    TStartup s;
    s.ExecutablePath = dir.File("quandrel40");
    form = std::make_unique<TForm1>(s, &prompt);
    form->FormShow();
    desk.emplace();
    desk->OnPrinter = [this] { return &printer; };
  }
  void TearDown() override {
    desk.reset();
    form.reset();
  }
};

}  // namespace

TEST(BoardPrintPlacement, ScaleFitAndCentring) {
  // Position 100: the page fit; 0 ten times as large; 200 a tenth.
  EXPECT_NEAR(BoardPrintScale(100), 1.0, 1e-12);
  EXPECT_NEAR(BoardPrintScale(0), 10.0, 1e-12);
  EXPECT_NEAR(BoardPrintScale(200), 0.1, 1e-12);
  TBoardPrintPlacement p = PrinterPlacement({1000, 800}, 400, 1.0, {7, 9});
  EXPECT_DOUBLE_EQ(p.Scale, 2.0);
  EXPECT_EQ(p.Offset, (TPoint{7, 9}));
  // Centred in the preview: the items' middle comes to the box's middle; the dialog's offsets
  // follow in box pixels.
  TPoint dialog{0, 0};
  TBoardPrintPlacement c =
      PreviewPlacement({200, 200}, 400, 1.0, true, TRect{100, 100, 140, 120}, dialog);
  EXPECT_DOUBLE_EQ(c.Scale, 0.5);
  EXPECT_EQ(c.Offset, (TPoint{80, 90}));
  EXPECT_EQ(dialog, (TPoint{40, 45}));
  // Not centred: the dialog's offsets in board pixels.
  TBoardPrintPlacement n = PreviewPlacement({200, 200}, 400, 1.0, false, TRect{}, dialog);
  EXPECT_EQ(n.Offset, (TPoint{80, 90}));
}

TEST_F(BoardPrintTest, ThePreviewPrintsTheBoardAndKeepsItsSettings) {
  auto* gate = new TBTAnd;
  gate->MoveBy(2000 - gate->X, 2000 - gate->Y);
  form->MainBoard->AddItem(gate);
  form->MainBoard->CreatePinStubs(*gate);
  gate->SetSelected(true);
  // The page fits the whole board: ten times that makes one gate big enough to see.
  form->MainBoard->PrintSizePosition = 0;
  int shown = 0;
  desk->SetDialog<TPreviewDlgModel>([&](TPreviewDlgModel& m) {
    ++shown;
    // The board's print settings come in; background and inscription are not offered.
    EXPECT_FALSE(m.ShowBackground);
    EXPECT_FALSE(m.ShowInscription);
    EXPECT_EQ(m.ZoomPos, form->MainBoard->PrintSizePosition);
    QImage box(300, 300, QImage::Format_RGB32);
    QPainter p(&box);
    QtCanvas canvas(p);
    m.OnPaint(canvas, {300, 300});
    p.end();
    EXPECT_GT(DarkPixels(box), 20);
    m.ZoomPos = 10;
    if (m.OnZoomChange) m.OnZoomChange();
    m.Headline = "Halle";
    return kPreviewPrint;
  });
  form->findChild<QAction*>("Drucken1")->trigger();
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(gate->Selected);  // deselected first
  EXPECT_EQ(printer.pages, 1);
  EXPECT_EQ(printer.title, "Quandrel");
  EXPECT_GT(DarkPixels(printer.page), 20);
  EXPECT_EQ(form->MainBoard->PrintSizePosition, 10);
  EXPECT_EQ(form->MainBoard->PrintHeadline, "Halle");
  EXPECT_NEAR((double)form->MainBoard->PrintScale, std::pow(10.0, 0.9), 1e-9);

  // Cancel keeps what was there.
  desk->SetDialog<TPreviewDlgModel>([&](TPreviewDlgModel& m) {
    m.ZoomPos = 0;
    if (m.OnZoomChange) m.OnZoomChange();
    m.Headline = "anders";
    return kPreviewCancel;
  });
  form->findChild<QAction*>("ToolButton4")->trigger();
  EXPECT_EQ(printer.pages, 1);
  EXPECT_EQ(form->MainBoard->PrintSizePosition, 10);
  EXPECT_EQ(form->MainBoard->PrintHeadline, "Halle");
  EXPECT_NEAR((double)form->MainBoard->PrintScale, std::pow(10.0, 0.9), 1e-9);
}

TEST_F(BoardPrintTest, TheFrontPanelPrintsThroughThePreviewToo) {
  QMetaObject::invokeMethod(form->findChild<QMenu*>("Frontplatte1"), "aboutToShow");
  QAction* print = form->findChild<QAction*>("Drucken2");
  ASSERT_TRUE(print->isEnabled());
  TFrontplatteModel& panel = form->FrontPanel();
  panel.PrintZoom = 100;
  int painted = 0;
  desk->SetDialog<TPreviewDlgModel>([&](TPreviewDlgModel& m) {
    // The panel print offers neither background nor black and white.
    EXPECT_FALSE(m.ShowBackground);
    EXPECT_FALSE(m.ShowMono);
    EXPECT_TRUE(m.ShowInscription);
    QImage box(200, 200, QImage::Format_RGB32);
    box.fill(Qt::black);
    QPainter p(&box);
    QtCanvas canvas(p);
    m.OnPaint(canvas, {200, 200});
    p.end();
    // The preview clears its box to white before it draws the panel.
    if (qGray(box.pixel(0, 0)) > 200) ++painted;
    m.ZoomPos = 50;
    if (m.OnZoomChange) m.OnZoomChange();
    m.Headline = "Anlage";
    return kPreviewOk;
  });
  print->trigger();
  EXPECT_EQ(painted, 1);
  EXPECT_EQ(panel.PrintZoom, 50);
  EXPECT_EQ(panel.PrintHeadline, "Anlage");
  desk->SetDialog<TPreviewDlgModel>([&](TPreviewDlgModel& m) {
    m.ZoomPos = 150;
    if (m.OnZoomChange) m.OnZoomChange();
    m.Headline = "verworfen";
    if (m.OnBeschriftungChange) m.OnBeschriftungChange();
    return kPreviewCancel;
  });
  print->trigger();
  EXPECT_EQ(panel.PrintZoom, 50);
  EXPECT_EQ(panel.PrintHeadline, "Anlage");
  EXPECT_NEAR(panel.PrintScale, BoardPrintScale(50), 1e-9);
}
