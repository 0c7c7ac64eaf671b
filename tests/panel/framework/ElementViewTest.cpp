// Element views on the offscreen platform: they follow the model tree, paint through the model,
// pass input on, and the frame and background dialog.
#include <gtest/gtest.h>

#include "support/QtApp.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "panel/framework/Decorations.h"
#include "panel/framework/ui/FP_ElementView.h"
#include "panel/framework/ui/PanelDlg.h"
#include "services/Translate.h"
#include "support/ScriptedDesktop.h"
#include "support/TempDir.h"

namespace {

// Sends just the deferred deletions already posted, for all receivers because of the null. These
// tests run no event loop at this point, so without it a view released by deleteLater would still
// be found by the next check.
void DeleteLater() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// grab renders the widget and its children into a pixmap, so colours can be read without a shown
// window. x and y count from the widget's own corner.
QColor Pixel(QWidget* w, int x, int y) { return w->grab().toImage().pixelColor(x, y); }

// Records what reaches the model.
class InputElement : public TFP_Element {
public:
  // One entry per call, in order of arrival. Some tests compare the whole list, so logging
  // anything more here changes their expected values.
  std::vector<std::string> Log;
  // The shift state is dropped except for the double flag: a second press at 7,8 gives "down 0 7,8
  // double".
  void MouseDown(TMouseButton b, TShiftState s, int x, int y) override {
    Log.push_back("down " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y) +
                  ((s & ssDouble) ? " double" : ""));
  }
  void MouseUp(TMouseButton b, TShiftState, int x, int y) override {
    Log.push_back("up " + std::to_string(x) + "," + std::to_string(y));
  }
  // Click is the one handler that also runs the base class; the others just log and so replace the
  // element's own reaction.
  void Click() override {
    Log.push_back("click");
    TFP_Element::Click();
  }
  void DblClick() override { Log.push_back("dblclick"); }
  void KeyDown(uint16_t& key, TShiftState s) override {
    Log.push_back("key " + std::to_string(key) + ((s & ssCtrl) ? " ctrl" : ""));
  }
  void KeyPress(char& c) override { Log.push_back(std::string("char ") + c); }
};

class ViewTest : public ::testing::Test {
protected:
  // Settings and run state are global, so values left by an earlier test are overwritten before
  // the views exist. rootView becomes a child of host and is freed with it.
  void SetUp() override {
    TestApp();
    ProgramSettings().PanelColor = kDefaultPanelColor;
    RunState().DefaultElementPos = {};
    host = new QWidget;
    host->resize(400, 300);
    root.SetBounds(0, 0, 400, 300);
    rootView = new TControlView(root, host);
  }
  // Runs before the members are destroyed, so the widgets go while root is still alive. The
  // elements local to a test are gone by then, and the flush removes what they left for deferred
  // deletion.
  void TearDown() override {
    delete host;
    DeleteLater();
  }
  QWidget* host = nullptr;
  TPanelControl root;
  TControlView* rootView = nullptr;
};

TEST_F(ViewTest, ViewsFollowTheModelTree) {
  // On the heap so that the model can be destroyed in mid-test while b and the root live on.
  auto a = std::make_unique<TFP_Element>();
  TFP_Element b;
  a->SetParent(&root);
  b.SetParent(&root);
  // No view is built by hand here: giving the element a parent that has a view is what creates
  // one.
  TControlView* va = TControlView::ViewOf(a.get());
  TControlView* vb = TControlView::ViewOf(&b);
  ASSERT_TRUE(va);
  ASSERT_TRUE(vb);
  EXPECT_EQ(va->parentWidget(), rootView);
  EXPECT_TRUE(dynamic_cast<TFP_ElementView*>(va));
  a->SetBounds(10, 20, 30, 40);
  EXPECT_EQ(va->geometry(), QRect(10, 20, 30, 40));
  // Window order: the last child on top.
  EXPECT_EQ(rootView->children().indexOf(va), 0);
  a->BringToFront();
  // Qt keeps siblings in stacking order, later entries on top, so the greater index means that va
  // now covers vb.
  EXPECT_GT(rootView->children().indexOf(va), rootView->children().indexOf(vb));
  a->SetVisible(false);
  EXPECT_TRUE(va->isHidden());
  a->SetVisible(true);
  EXPECT_FALSE(va->isHidden());

  // Moving into another control moves the widget too.
  b.SetParent(a.get());
  EXPECT_EQ(vb->parentWidget(), va);
  // A parent without a view (the parking panel) hides it.
  TPanelControl parking;
  b.SetParent(&parking);
  EXPECT_TRUE(vb->isHidden());
  b.SetParent(&root);
  EXPECT_FALSE(vb->isHidden());
  // Parked and back to the same parent: the widget never changed its parent, and what changed
  // while it was parked shows.
  b.SetParent(&parking);
  EXPECT_TRUE(vb->isHidden());
  b.SetBounds(5, 6, 20, 10);
  b.SetParent(&root);
  EXPECT_EQ(vb->parentWidget(), rootView);
  EXPECT_FALSE(vb->isHidden());
  EXPECT_EQ(vb->geometry(), QRect(5, 6, 20, 10));
  // Hidden by its own flag before it is parked. Coming back must therefore restore the element's
  // own state and not simply show every returning view.
  b.SetVisible(false);
  b.SetParent(&parking);
  b.SetParent(&root);
  EXPECT_TRUE(vb->isHidden());

  a.reset();
  DeleteLater();
  EXPECT_EQ(TControlView::ViewOf(a.get()), nullptr);
  // findChildren searches all levels, so the count covers nested views too. Just b's view is left,
  // hidden but still a child of the root view.
  EXPECT_EQ(rootView->findChildren<TControlView*>().size(), 1);
}

TEST_F(ViewTest, PaintGoesThroughTheModel) {
  TFP_Element e;
  e.SetParent(&root);
  e.SetBounds(0, 0, 40, 30);
  e.FrameFollowsPanel = false;
  e.SetBorderWidth(3);
  // Model colours hold red in the lowest byte and blue in the highest, while QColor takes red
  // first: 0x0000FF here is QColor(255, 0, 0) below.
  e.HintergrundFarbe = 0x0000FF;  // red
  e.SetColor(0x00FF00);           // green frame
  QWidget* v = TControlView::ViewOf(&e);
  // With a border of 3 the frame covers columns and rows 0 to 2 at the left and top, so 1,1 is
  // frame and 20,15 is well inside.
  EXPECT_EQ(Pixel(v, 20, 15), QColor(255, 0, 0));
  EXPECT_EQ(Pixel(v, 1, 1), QColor(0, 255, 0));
  e.BackgroundFollowsPanel = true;
  e.Invalidate();
  EXPECT_EQ(Pixel(v, 20, 15), ToQColor(ProgramSettings().PanelColor));
}

TEST_F(ViewTest, LabelTextStaysInsideTheFrame) {
  TBeschriftung l;
  l.SetParent(&root);
  l.SetBounds(0, 0, 60, 20);
  l.FrameFollowsPanel = false;
  l.SetBorderWidth(3);
  l.SetColor(0xFF0000);  // blue frame
  // Sixty wide letters need far more than the 60 pixels of the label, so the text would run over
  // the right frame if it were not clipped.
  l.SetLabelText(std::string(60, 'W'));
  l.Font.Height = -16;
  QImage img = TControlView::ViewOf(&l)->grab().toImage();
  // Guards against an empty success: a label that drew no text at all would also leave the frame
  // untouched.
  bool textSeen = false;
  for (int y = 0; y < 20; ++y) {
    // The right frame takes columns 57 to 59 (60 - 3); two of them are checked over the full
    // height. The text is looked for in columns 3 to 56.
    for (int x = 58; x < 60; ++x)
      EXPECT_EQ(img.pixelColor(x, y), QColor(0, 0, 255)) << x << "," << y;
    for (int x = 3; x < 57; ++x) textSeen |= img.pixelColor(x, y) == QColor(0, 0, 0);
  }
  EXPECT_TRUE(textSeen);
}

TEST_F(ViewTest, LogoShowsItsPicture) {
  TempDir tmp;
  std::filesystem::path file = tmp.File("logo.bmp");
  QImage pic(8, 6, QImage::Format_RGB32);
  pic.fill(QColor(0, 0, 255));
  ASSERT_TRUE(pic.save(QString::fromStdString(file.string()), "BMP"));
  TLogo l;
  l.SetParent(&root);
  l.PictureFile = file.string();
  l.LoadPicture();
  l.SetBounds(0, 0, 16, 12);
  // The point 12,10 lies beyond the picture's own 8 by 6 pixels, so blue there shows that the
  // picture is made to fill the 16 by 12 bounds.
  EXPECT_EQ(Pixel(TControlView::ViewOf(&l), 12, 10), QColor(0, 0, 255));
  // The placeholder: white with a black cross.
  TLogo p;
  p.SetParent(&root);
  p.SetBounds(0, 0, 40, 40);
  // The cross is diagonal: at column 30 its arms pass near rows 10 and 30, so row 20 stays white,
  // while both arms meet in the centre at 20,20.
  EXPECT_EQ(Pixel(TControlView::ViewOf(&p), 30, 20), QColor(255, 255, 255));
  EXPECT_EQ(Pixel(TControlView::ViewOf(&p), 20, 20), QColor(0, 0, 0));
}

TEST_F(ViewTest, MouseAndKeysReachTheModel) {
  InputElement e;
  e.SetParent(&root);
  e.SetBounds(10, 10, 50, 50);
  host->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(host));
  // Keyboard focus needs an active window, so showing alone would not be enough for the focus
  // checks below.
  host->activateWindow();
  QWidget* v = TControlView::ViewOf(&e);
  // Positions reach the model relative to the element: its place at 10,10 in the root is not added
  // to 5,6.
  QTest::mouseClick(v, Qt::LeftButton, {}, QPoint(5, 6));
  EXPECT_EQ(e.Log, (std::vector<std::string>{"down 0 5,6", "up 5,6", "click"}));
  // The click asked for the focus.
  EXPECT_TRUE(v->hasFocus());
  EXPECT_TRUE(e.Focused());
  e.Log.clear();
  QTest::keyClick(v, Qt::Key_A, Qt::ControlModifier);
  // Searched for rather than compared as a whole, because QTest also sends the press of the
  // modifier key itself.
  EXPECT_NE(std::find(e.Log.begin(), e.Log.end(), "key 65 ctrl"), e.Log.end());
  e.Log.clear();
  QTest::keyClick(v, Qt::Key_B);
  EXPECT_EQ(e.Log, (std::vector<std::string>{"key 66", "char b"}));
  e.Log.clear();
  // QTest sends an ordinary click ahead of the double click, so the log holds more than the two
  // entries looked for.
  QTest::mouseDClick(v, Qt::LeftButton, {}, QPoint(7, 8));
  ASSERT_GE(e.Log.size(), 2u);
  EXPECT_NE(std::find(e.Log.begin(), e.Log.end(), "dblclick"), e.Log.end());
  EXPECT_NE(std::find(e.Log.begin(), e.Log.end(), "down 0 7,8 double"), e.Log.end());
}

TEST_F(ViewTest, DisabledElementsLeaveTheMouseToTheControlBelow) {
  InputElement below;
  below.SetParent(&root);
  below.SetBounds(0, 0, 200, 200);
  InputElement e;
  e.SetParent(&below);
  e.SetBounds(10, 10, 50, 50);
  host->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(host));
  // The click goes to the native window, not to a widget, so Qt's own hit test picks the receiver.
  // Sent straight to the view it would bypass what is tested here.
  QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_FALSE(e.Log.empty());
  EXPECT_TRUE(below.Log.empty());
  e.Log.clear();
  e.SetEnabled(false);
  QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_TRUE(e.Log.empty());
  ASSERT_FALSE(below.Log.empty());
  // The position is converted for the new receiver: the lower element starts at 0,0 and sees
  // 20,20, where the upper one would have seen 10,10.
  EXPECT_EQ(below.Log[0], "down 0 20,20");
}

TEST_F(ViewTest, TransparentElementShowsWhatWasBehindIt) {
  TFP_Element back;
  back.SetParent(&root);
  back.SetBounds(0, 0, 200, 200);
  back.FrameFollowsPanel = false;
  back.HintergrundFarbe = 0x0000FF;  // red
  TFP_Element e;
  e.SetParent(&root);
  e.SetBounds(10, 10, 30, 30);
  e.HintergrundFarbe = 0xFF0000;  // blue
  host->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(host));
  e.SetBisteTransparent(true);
  e.CaptureBackground();
  ASSERT_TRUE(e.BackgroundBitmap.Pixels);
  EXPECT_EQ(e.BackgroundBitmap.Width, 30);
  // grab leaves out whatever lies behind a widget, so the red can only come from the captured
  // bitmap; the element's own background is blue.
  EXPECT_EQ(Pixel(TControlView::ViewOf(&e), 15, 15), QColor(255, 0, 0));
}

TEST_F(ViewTest, ViewFactoryByClassName) {
  // Adds nothing but a distinct type, by which dynamic_cast can tell whether the registered
  // factory was used.
  struct MarkedView : TFP_ElementView {
    using TFP_ElementView::TFP_ElementView;
  };
  // Has to come first: SetElementView throws for a class name that is not registered, as the last
  // line of the test shows. The lower-case "tskale" shows that case does not matter.
  RegisterDecorationClasses();
  SetElementView("tskale",
                 [](TFP_Element& m, QWidget* p) -> TControlView* { return new MarkedView(m, p); });
  TSkale s;
  s.SetParent(&root);
  EXPECT_TRUE(dynamic_cast<MarkedView*>(TControlView::ViewOf(&s)));
  TRahmen r;
  r.SetParent(&root);
  EXPECT_FALSE(dynamic_cast<MarkedView*>(TControlView::ViewOf(&r)));
  SetElementView("TSkale", nullptr);
  EXPECT_THROW(SetElementView("TNoSuchElement", nullptr), std::logic_error);
}

// Letters and digits map to their ASCII codes, and a key without a counterpart, such as a dead
// key, gives 0. Keyboard modifiers and mouse buttons end up together in one shift state.
TEST(VirtualKeys, FromQtKeys) {
  struct Case {
    int qt;
    uint16_t vk;
  } cases[] = {{Qt::Key_A, 65},      {Qt::Key_Z, 90},      {Qt::Key_0, 48},
               {Qt::Key_Space, 32},  {Qt::Key_F1, 112},    {Qt::Key_F12, 123},
               {Qt::Key_Left, 37},   {Qt::Key_Down, 40},   {Qt::Key_Return, 13},
               {Qt::Key_Escape, 27}, {Qt::Key_Delete, 46}, {Qt::Key_Dead_Grave, 0}};
  for (const Case& c : cases) EXPECT_EQ(VirtualKeyFromQt(c.qt), c.vk) << c.qt;
  EXPECT_EQ(ShiftStateFromQt(Qt::ShiftModifier | Qt::ControlModifier, Qt::RightButton),
            ssShift | ssCtrl | ssRight);
}

// ---- the frame and background dialog ----

class PanelDlgTest : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    ProgramSettings().PanelColor = kDefaultPanelColor;
  }
  // The language is global and chooses the dialog texts, so it goes back to 0, for which the other
  // tests expect German.
  void TearDown() override { ProgramSettings().CurrentLanguage = 0; }
};

TEST_F(PanelDlgTest, LoadsAndReturnsTheValues) {
  TPanelDlgForm dlg;
  EXPECT_EQ(dlg.Caption(), "Rahmen & Hintergrund");
  // Nearly every number differs, so values that land in the wrong control show up: inner bevel 1,
  // outer bevel 2, border 4, bevel width 3, then the frame and the background colour.
  TPanelDlgValues v{false, 1, 2, 4, 3, 0x112233, 0x445566, false, false};
  dlg.Load(v);
  EXPECT_EQ(dlg.cb_Inner->currentIndex(), 1);
  EXPECT_EQ(dlg.cb_Outer->currentIndex(), 2);
  EXPECT_EQ(dlg.ColorShape->Colour(), 0x112233);
  EXPECT_TRUE(dlg.rb_Individuell->isChecked());
  TPanelDlgValues back = dlg.Values();
  EXPECT_EQ(back.BevelInner, 1);
  EXPECT_EQ(back.BorderWidth, 4);
  EXPECT_EQ(back.BevelWidth, 3);
  EXPECT_EQ(back.BackgroundColor, 0x445566);
  EXPECT_FALSE(back.FrameAdapt);
  // The preview follows the controls.
  TPanelControl& p = *dlg.VorschauPanel;
  EXPECT_EQ(p.Color(), 0x112233);
  EXPECT_EQ(p.BevelOuter(), bvRaised);
  EXPECT_EQ(p.BorderWidth(), 4);
  // Setting the spin box emits its signal at once, so the preview has changed by the next line
  // without an event loop.
  dlg.se_Border->setValue(7);
  EXPECT_EQ(p.BorderWidth(), 7);
}

TEST_F(PanelDlgTest, TransparentDisablesTheRest) {
  TPanelDlgForm dlg;
  dlg.Load(TPanelDlgValues{});
  dlg.cb_Transparent->setChecked(true);
  for (QWidget* w :
       std::initializer_list<QWidget*>{dlg.GroupBox1, dlg.GroupBox2, dlg.GroupBox3, dlg.GroupBox4,
                                       dlg.se_Border, dlg.cb_Inner, dlg.rb_Anpassen, dlg.BK_Shape})
    EXPECT_FALSE(w->isEnabled());
  EXPECT_TRUE(dlg.OKBtn->isEnabled());
  EXPECT_FALSE(dlg.VorschauPanel->Visible());
  dlg.cb_Transparent->setChecked(false);
  EXPECT_TRUE(dlg.GroupBox1->isEnabled());
  EXPECT_TRUE(dlg.VorschauPanel->Visible());
}

TEST_F(PanelDlgTest, AdaptAndSwatchClicks) {
  TPanelDlgForm dlg;
  dlg.Load(TPanelDlgValues{false, 0, 0, 0, 1, 0x111111, 0x222222, false, false});
  dlg.rb_Anpassen->setChecked(true);
  EXPECT_EQ(dlg.ColorShape->Colour(), ProgramSettings().PanelColor);
  // A value the picker is never offered here, so the check below also proves that it was called.
  TColor offered = -1;
  dlg.ChooseColour = [&](TColor c, QWidget*) {
    offered = c;
    return (TColor)0x00AA00;
  };
  dlg.BK_Shape->show();
  QTest::mouseClick(dlg.BK_Shape, Qt::LeftButton);
  EXPECT_EQ(offered, 0x222222);
  EXPECT_EQ(dlg.BK_Shape->Colour(), 0x00AA00);
  EXPECT_TRUE(dlg.rb_BK_Individuell->isChecked());
  QTest::mouseClick(dlg.ColorShape, Qt::LeftButton);
  // The frame was set to adapt above, so this click had to switch the radio button. Otherwise
  // Values would not return the picked colour as an individual one.
  EXPECT_TRUE(dlg.rb_Individuell->isChecked());
  EXPECT_EQ(dlg.Values().FrameColor, 0x00AA00);
}

TEST_F(PanelDlgTest, TextsFollowTheLanguage) {
  ProgramSettings().CurrentLanguage = 1;
  TPanelDlgForm en;
  EXPECT_EQ(en.Caption(), "Frame & Background");
  EXPECT_EQ(en.cb_Inner->itemText(2), "Raised");
  ProgramSettings().CurrentLanguage = 2;
  TPanelDlgForm fr;
  EXPECT_EQ(fr.CancelBtn->text(), "&Annuler");
  EXPECT_EQ(fr.cb_Outer->itemText(1), QString::fromUtf8("Enfoncé"));
  // An unknown language number falls back to German. Each form is built after the number is set,
  // so its texts are chosen for that language.
  ProgramSettings().CurrentLanguage = 9;
  TPanelDlgForm de;
  EXPECT_EQ(de.Label1->text(), QString::fromUtf8("Äusserer Rand:"));
}

TEST_F(PanelDlgTest, ElementUsesTheInstalledDialog) {
  TPanelDlgForm dlg;
  TScriptedDesktop desk;
  desk.SetDialog<TPanelDlgRequest>([&](TPanelDlgRequest& r) { return dlg.Run(r); });
  TFP_Element e;
  e.SetHint("Poti");
  // Answer the modal dialog from inside its loop: untick nothing, set a border, press OK.
  QTimer::singleShot(0, &dlg, [&] {
    EXPECT_EQ(dlg.Caption(), "Rahmen & Hintergrund - Poti ");
    dlg.se_Border->setValue(5);
    dlg.OKBtn->click();
  });
  // Blocks in the dialog's own loop until OK is clicked, which is why the answer had to be queued
  // beforehand. The hint is part of the caption just for this run.
  e.EditFrameAndBackground();
  EXPECT_EQ(e.BorderWidth(), 5);
  EXPECT_EQ(dlg.Caption(), "Rahmen & Hintergrund");
}

}  // namespace
