// The element snapshots of the web pages: the element as its view paints it, written as a JPEG
// file into the web server's TempFiles folder.
#include <gtest/gtest.h>

#include "support/ScriptedDesktop.h"
#include "support/QtApp.h"

#include <QImage>
#include <filesystem>

#include "panel/controls/FP_Schalter.h"
#include "panel/controls/ui/ControlViews.h"
#include "panel/framework/FrontplModel.h"
#include "panel/framework/WebPublish.h"
#include "support/TempDir.h"

namespace {

TEST(SnapshotView, TheSwitchIsWrittenAsAJpegOfItsSizeAndColours) {
  TestApp();
  ProgramSettings().PanelColor = kDefaultPanelColor;
  RegisterControlViews();
  TScriptedDesktop desk;
  AddControlDialogs(desk);
  TempDir base;
  TPanelControl host;
  host.SetBounds(0, 0, 300, 200);
  TControlView* hostView = CreateControlView(host, nullptr);
  hostView->show();
  TSchalter s;
  s.SetParent(&host);
  s.SetBounds(10, 10, 40, 60);
  s.ElementName = "SW:1";
  s.SetQualifiedName("MainModul", "");
  ProgramSettings().RootDesignName = "Anlage";
  ProgramSettings().WebBaseDir = base.Path() + "/";
  QCoreApplication::processEvents();

  THtmlLines lines;
  s.WriteHtmlBody(lines);
  std::string file = base.Path() + "/TempFiles/MainModul.SW 1.JPG";
  ASSERT_TRUE(std::filesystem::exists(file));
  QImage shot(QString::fromStdString(file));
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(shot.width(), 40);
  EXPECT_EQ(shot.height(), 60);
  QImage painted = TControlView::ViewOf(&s)->grab().toImage();
  // The picture is the view's (JPEG keeps colours close, not exact).
  QColor a = shot.pixelColor(20, 30), b = painted.pixelColor(20, 30);
  EXPECT_LT(
      std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()),
      60);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Action=2\""), std::string::npos);

  // No base folder yet: nothing is written anywhere.
  ProgramSettings().WebBaseDir.clear();
  std::filesystem::remove(file);
  s.HandleWebAction(1);
  EXPECT_FALSE(std::filesystem::exists(file));
  ProgramSettings().RootDesignName.clear();
  delete hostView;
}

}  // namespace
