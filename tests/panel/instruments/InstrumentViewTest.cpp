// The instrument forms on the offscreen platform, docked in their elements: the screen colours
// and traces at the pixels the layout gives, the drop-down lists over the tool panel, the
// analyser's cursor overlay.
#include <gtest/gtest.h>

#include "support/QtApp.h"

#include <QComboBox>
#include <QImage>
#include <cstdlib>

#include "panel/instruments/FP_Analyser.h"
#include "panel/instruments/FP_Oszillograph.h"
#include "panel/instruments/Logikanalyser.h"
#include "panel/instruments/FP_XY_Schreiber.h"
#include "panel/instruments/Oszillograph.h"
#include "panel/recorders/ui/RecorderViews.h"
#include "panel/instruments/ui/InstrumentViews.h"
#include "support/PaintSpy.h"
#include "support/StateScope.h"

namespace {

QImage Grab(QWidget* w) {
  QCoreApplication::processEvents();
  QImage img = w->grab().toImage();
  if (const char* dir = std::getenv("QD_SHOT_DIR"))
    img.save(
        QString(dir) + "/" +
        QString::fromStdString(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
        ".png");
  return img;
}

TEST(InstrumentViews, ScopeScreenTraceAndLists) {
  TestApp();
  RegisterInstrumentViews();
  TFP_Scope element;
  element.SetBounds(0, 0, 320, 192);
  TOscillograph form;
  element.SetScopeForm(&form);
  TControlView* view = CreateControlView(element, nullptr);
  view->show();
  form.ChannelAOn = true;
  form.RangeACombo.ItemIndex = 18;
  form.RangeAComboChange();  // 1 V/div
  for (int i = 0; i <= 100; ++i) form.SetSample(i, 0, false, 1.0);
  form.Invalidate();
  QImage img = Grab(view);
  TRect d = form.DisplayRect();
  const int fw = 0;  // the form covers the whole element
  // Off the grid: the navy screen; the trace one division above the middle.
  QColor screen = img.pixelColor(fw + 3, fw + 3);
  EXPECT_EQ(screen, QColor(0, 0, 0x80));
  int row = d.Height() / 2 - d.Height() / 10;
  EXPECT_EQ(img.pixelColor(fw + 33, fw + row), QColor(0, 0xFF, 0xFF));
  // The lists sit over the tool panel with the form's entries.
  auto* tv = qobject_cast<TInstrumentFormView*>(TControlView::ViewOf(&form));
  ASSERT_NE(tv, nullptr);
  QComboBox* range = tv->ComboOf(form.RangeACombo);
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(range->count(), 34);
  EXPECT_EQ(range->currentText(), "1 V");
  EXPECT_TRUE(range->isVisible());
  // A choice in the list runs the form's handler.
  QComboBox* tb = tv->ComboOf(form.CB_TimeBase);
  form.SetAufnahme(true);
  tb->activated(4);
  EXPECT_EQ(form.CB_TimeBase.ItemIndex, 4);
  EXPECT_FALSE(form.Aufnahme);
  form.ToolBtnClick();
  QCoreApplication::processEvents();
  EXPECT_FALSE(range->isVisible());
  delete view;
  element.SetScopeForm(nullptr);
}

// The drop-down lists lie over the tool panel's list boxes as the form is docked and whenever
// the element is resized, with no other change to bring them there.
TEST(InstrumentViews, ListsFollowTheToolPanelWhenTheFormIsSized) {
  TestApp();
  RegisterInstrumentViews();
  TFP_Scope scopeElement;
  TFP_Analyser analyserElement;
  TControlView* scopeView = CreateControlView(scopeElement, nullptr);
  TControlView* analyserView = CreateControlView(analyserElement, nullptr);
  scopeView->show();
  analyserView->show();
  TOscillograph scope;
  TMyAnalyser analyser;
  scopeElement.SetScopeForm(&scope);
  analyserElement.SetAnalyserForm(&analyser);
  struct Case {
    const char* name;
    TFP_Element& element;
    TInstrumentForm& form;
    std::vector<const TFormList*> lists;
  } cases[] = {
      {"scope", scopeElement, scope, {&scope.TriggerCombo, &scope.CB_TimeBase, &scope.RangeACombo}},
      {"analyser", analyserElement, analyser, {&analyser.TriggerCombo, &analyser.CB_TimeBase}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* view = qobject_cast<TInstrumentFormView*>(TControlView::ViewOf(&c.form));
    ASSERT_NE(view, nullptr);
    for (int width : {0, 520, 300}) {
      if (width) c.element.SetBounds(0, 0, width, 260);
      for (const TFormList* l : c.lists) {
        QComboBox* box = view->ComboOf(*l);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->geometry(),
                  QRect(l->Bounds.Left, l->Bounds.Top, l->Bounds.Width(), l->Bounds.Height()))
            << "width " << width;
      }
    }
  }
  delete scopeView;
  delete analyserView;
  scopeElement.SetScopeForm(nullptr);
  analyserElement.SetAnalyserForm(nullptr);
}

TEST(InstrumentViews, AnalyserTracesAndCursorOverlay) {
  TestApp();
  RegisterInstrumentViews();
  TFP_Analyser element;
  element.SetBounds(0, 0, 400, 300);
  TMyAnalyser form;
  element.SetAnalyserForm(&form);
  TControlView* view = CreateControlView(element, nullptr);
  view->show();
  for (int i = 0; i < 100; ++i) form.StoreSample(i, i < 50 ? 0x01 : 0);
  form.RepaintChannels();
  QImage img = Grab(view);
  const int fw = 0;  // the form covers the whole element
  TKanalDisplay& d0 = *form.ChannelDisplays[0];
  TKanalDisplay& d1 = *form.ChannelDisplays[1];
  // Channel 0 high at first (row 0), channel 1 low (bottom row), both green.
  EXPECT_EQ(img.pixelColor(fw + d0.Left() + 20, fw + d0.Top()), QColor(0, 0xFF, 0));
  EXPECT_EQ(img.pixelColor(fw + d1.Left() + 20, fw + d1.Top() + d1.Height() - 1),
            QColor(0, 0xFF, 0));
  EXPECT_EQ(img.pixelColor(fw + d1.Left() + 20, fw + d1.Top()), QColor(0, 0, 0));

  auto* tv = qobject_cast<TInstrumentFormView*>(TControlView::ViewOf(&form));
  ASSERT_NE(tv, nullptr);
  ASSERT_NE(tv->CursorLine(), nullptr);
  EXPECT_FALSE(tv->CursorLine()->isVisible());
  form.PB_DisplayMouseDown(mbRight, 120);
  QCoreApplication::processEvents();
  EXPECT_TRUE(tv->CursorLine()->isVisible());
  EXPECT_EQ(tv->CursorLine()->x(), 120);
  form.PB_DisplayMouseMove(150);
  EXPECT_EQ(tv->CursorLine()->x(), 150);
  form.PB_DisplayMouseUp(mbRight, 150);
  EXPECT_FALSE(tv->CursorLine()->isVisible());
  delete view;
  element.SetAnalyserForm(nullptr);
}

// While the simulation runs the samples of a turn repaint the progress bar once; a capture that
// ends in the same step as its last sample repaints the recording indicator too.
TEST(InstrumentViews, AnalyserCaptureRepaintsOncePerTurnAndItsEnd) {
  TestApp();
  RegisterInstrumentViews();
  StateScope state;
  TFP_Analyser element;
  element.SetBounds(0, 0, 400, 300);
  TMyAnalyser form;
  element.SetAnalyserForm(&form);
  TControlView* view = CreateControlView(element, nullptr);
  view->show();
  QWidget* formView = TControlView::ViewOf(&form);
  ASSERT_NE(formView, nullptr);
  auto settle = [] {
    QCoreApplication::processEvents();
    TRepaintPacer::Flush();
    QCoreApplication::processEvents();
  };
  settle();
  PaintSpy spy(formView);
  RunState().SimRunning = true;
  form.SetAufnahme(true);
  settle();
  spy.Regions.clear();
  for (int i = 0; i < 50; ++i) form.StoreSample(i, i);
  settle();
  ASSERT_EQ(spy.Regions.size(), 1u);
  EXPECT_TRUE(
      spy.Regions[0].contains(QRect(form.P_Fortschritt.Left, form.P_Fortschritt.Top,
                                    form.P_Fortschritt.Width(), form.P_Fortschritt.Height())));
  spy.Regions.clear();
  for (int i = 50; i < 100; ++i) form.StoreSample(i, i);
  form.SetAufnahme(false);
  settle();
  ASSERT_FALSE(spy.Regions.empty());
  const QRect indicator(form.TriggerGroup.Bounds.Left + 6, 46, 14, 14);
  QRegion painted;
  for (const QRegion& r : spy.Regions) painted += r;
  EXPECT_TRUE(painted.contains(indicator)) << "the indicator stays red after the capture";
  RunState().SimRunning = false;
  delete view;
  element.SetAnalyserForm(nullptr);
}

TEST(InstrumentViews, XYPlotterCurveAndMarker) {
  TestApp();
  RegisterRecorderViews();
  TFPXY element;
  element.SetBounds(0, 0, 320, 192);
  TControlView* view = CreateControlView(element, nullptr);
  view->show();
  for (int i = -9; i <= 9; ++i) element.PlotXYPoint(i, 0.08 * i * i);
  element.MoveCursorMarker(0, 0);
  QImage img = Grab(view);
  // The curve is red where it passes x = 5, y = 2.
  TRaster& r = element.Chart.Raster;
  QPoint origin = TControlView::ViewOf(&r)->mapTo(view, QPoint(0, 0));
  int px = r.XToPixel(5), py = r.YToPixel(2);
  bool red = false;
  for (int dy = -2; dy <= 2; ++dy)
    red |= img.pixelColor(origin.x() + px, origin.y() + py + dy) == QColor(255, 0, 0);
  EXPECT_TRUE(red);
  // The yellow marker around (0, 0).
  QPoint m = TControlView::ViewOf(&element.CursorMarker)->mapTo(view, QPoint(4, 4));
  EXPECT_EQ(img.pixelColor(m), QColor(255, 255, 0));
  delete view;
}

}  // namespace
