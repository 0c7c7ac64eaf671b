// The pen plotter as the user sees it: its own view shows the paper the model drew, with the
// range captions written by the widget side; the marker's view stands in front of it. With
// QD_SCREENSHOT_DIR set the test leaves the picture there.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ControlViewFixture.h"
#include "panel/controls/FP_Stiftplotter.h"
#include "panel/controls/ui/StiftplotterView.h"
#include "support/ScriptedDesktop.h"

namespace {

// The captions are written by the program's desktop.
class PenPlotterView : public ControlViewFixture {
protected:
  TScriptedDesktop desk;
  void SetUp() override {
    ControlViewFixture::SetUp();
    AddControlDialogs(desk);
  }
};

TEST_F(PenPlotterView, ShowsTheDrawingCaptionsAndMarker) {
  TStiftplotter p;
  p.SetHint("Plot");
  TControlView* v = Place(p);
  ASSERT_NE(dynamic_cast<TStiftplotterView*>(v), nullptr);
  p.PenRed = 255;
  p.PenWidth = 3;
  p.PenDown = true;
  p.PenMarker.SetVisible(true);
  for (int i = 0; i <= 40; ++i) {
    p.PenX = -9 + i * 0.45L;
    p.PenY = 6 * std::sin(i / 4.0);
    p.MovePen();
  }
  QCoreApplication::processEvents();
  QImage img = v->grab().toImage();
  const int fw = p.FrameWidth();
  // A pixel of the curve, from the model's paper.
  int redSeen = 0;
  for (int y = 0; y < p.Sheet().Height(); ++y)
    for (int x = 0; x < p.Sheet().Width(); ++x)
      if (p.Sheet().ColorAt(x, y) == clRed && img.pixelColor(x + fw, y + fw) == QColor(255, 0, 0))
        ++redSeen;
  EXPECT_GT(redSeen, 100);
  // The captions are on the paper: dark text pixels near the left edge at mid-height.
  int text = 0;
  for (int y = p.Sheet().Height() / 2 + 3; y < p.Sheet().Height() / 2 + 16; ++y)
    for (int x = 3; x < 30; ++x) text += GetRValue(p.Sheet().ColorAt(x, y)) < 100;
  EXPECT_GT(text, 5);
  // The marker in front, in the pen colour.
  TControlView* marker = TControlView::ViewOf(&p.PenMarker);
  ASSERT_NE(marker, nullptr);
  EXPECT_TRUE(marker->isVisible());
  EXPECT_EQ(marker->geometry().width(), 7);
  if (const char* dir = std::getenv("QD_SCREENSHOT_DIR"))
    img.save(QString(dir) + "/penplotter.png");
}

}  // namespace
