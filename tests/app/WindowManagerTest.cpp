// The front-panel window among the program's windows under a real window manager (openbox, see
// under-wm.sh), driven with real input from the X server (xdotool): it stays above the main
// window whatever is clicked there, it leaves the main window's tool bars free (also with the
// title bar the desktop adds once it shows the panel), and after File > New its elements can be
// dragged and get their menu. Skipped outside that setting.
#include <gtest/gtest.h>

#include <QCursor>
#include <QDialog>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <cstdlib>

#include "MainWindowRoad.h"
#include "blocks/panel/BT_LED.h"
#include "panel/framework/FP_Element.h"
#include "panel/framework/Sizer.h"
#include "panel/framework/ui/FP_ElementView.h"

namespace {

bool UnderWindowManager() {
  TestApp();
  const char* wm = std::getenv("QD_WINDOW_MANAGER");
  return wm && *wm && QGuiApplication::platformName() == "xcb";
}

QString RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(10000);
  return QString::fromUtf8(p.readAllStandardOutput());
}
QString Xprop(const QStringList& args) { return RunTool("xprop", args); }
QString Xdo(const QStringList& args) { return RunTool("xdotool", args); }
QString Import(const QStringList& args) { return RunTool("import", args); }

// The window ids an xprop line lists ("... window id # 0x1, 0x2").
std::vector<unsigned long> Ids(const QString& line) {
  std::vector<unsigned long> ids;
  QRegularExpression hex("0x[0-9a-fA-F]+");
  for (auto it = hex.globalMatch(line); it.hasNext();)
    ids.push_back(it.next().captured().toULong(nullptr, 16));
  return ids;
}

std::vector<unsigned long> Stacking() { return Ids(Xprop({"-root", "_NET_CLIENT_LIST_STACKING"})); }

unsigned long ActiveWindow() {
  std::vector<unsigned long> ids = Ids(Xprop({"-root", "_NET_ACTIVE_WINDOW"}));
  return ids.empty() ? 0 : ids.front();
}

unsigned long TransientFor(const QWidget& w) {
  std::vector<unsigned long> ids =
      Ids(Xprop({"-id", QString::number(w.winId()), "WM_TRANSIENT_FOR"}));
  return ids.empty() ? 0 : ids.front();
}

// Where a window lies in the desktop's stacking order (bottom first); -1 when it is not listed.
int Level(const QWidget& w) {
  std::vector<unsigned long> s = Stacking();
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] == (unsigned long)w.winId()) return (int)i;
  return -1;
}

bool Framed(const QWidget& w) {
  return Xprop({"-id", QString::number(w.winId()), "_NET_FRAME_EXTENTS"}).contains("=");
}

void Shot(const char* name) {
  if (const char* dir = std::getenv("QD_SCREENSHOT_DIR"))
    Import({"-window", "root", QString(dir) + "/" + name + ".png"});
}

// Moves the pointer and waits until the server has it there (xdotool's own --sync waits for
// ever when the pointer is there already).
void PointerTo(QPoint global) {
  Xdo({"mousemove", QString::number(global.x()), QString::number(global.y())});
  EXPECT_TRUE(RunEventsUntil([&] { return QCursor::pos() == global; }, 5000));
}

void ClickAt(QPoint global, int button = 1) {
  PointerTo(global);
  Xdo({"click", QString::number(button)});
}

QRect ToolBars(QMainWindow& form) {
  QRect r;
  for (QToolBar* tb : form.findChildren<QToolBar*>())
    if (tb->isVisible() && form.toolBarArea(tb) == Qt::TopToolBarArea)
      r |= QRect(tb->mapToGlobal(QPoint(0, 0)), tb->size());
  return r;
}

class WindowManagerTest : public MainWindowRoad {
protected:
  void SetUp() override {
    if (!UnderWindowManager()) GTEST_SKIP() << "needs a window manager (tests/app/under-wm.sh)";
    MainWindowRoad::SetUp();
    panel = form->PanelWindow();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(RunEventsUntil(
        [&] { return panel->isVisible() && Framed(*panel) && Framed(*form); }, 10000));
  }
  // A point of the board that the panel does not cover.
  QPoint FreeBoardPoint() {
    QRect port(Port()->mapToGlobal(QPoint(0, 0)), Port()->size());
    QRect covered = panel->frameGeometry();
    for (int y = port.bottom() - 20; y > port.top(); y -= 40)
      for (int x = port.left() + 20; x < port.right(); x += 40)
        if (!covered.contains(x, y)) return {x, y};
    ADD_FAILURE() << "the panel covers the whole board";
    return port.center();
  }
  QWidget* panel = nullptr;
};

}  // namespace

TEST_F(WindowManagerTest, ThePanelStaysAboveTheMainWindowAfterAClickOnTheBoardAndAClosedDialog) {
  // The desktop knows the panel as the main window's own window.
  EXPECT_EQ(TransientFor(*panel), (unsigned long)form->winId());
  ClickAt(FreeBoardPoint());
  ASSERT_TRUE(
      RunEventsUntil([&] { return ActiveWindow() == (unsigned long)form->winId(); }, 10000));
  EXPECT_GT(Level(*panel), Level(*form));
  Shot("panel-above-after-board-click");
  // A dialog of the main window comes and goes.
  QDialog dialog(form.get());
  dialog.setWindowTitle("Eigenschaften");
  dialog.resize(300, 200);
  dialog.open();
  ASSERT_TRUE(RunEventsUntil([&] { return dialog.isVisible() && Framed(dialog); }, 10000));
  dialog.accept();
  ASSERT_TRUE(
      RunEventsUntil([&] { return ActiveWindow() == (unsigned long)form->winId(); }, 10000));
  EXPECT_GT(Level(*panel), Level(*form));
  // Running, too.
  form->StartByKey();
  ClickAt(FreeBoardPoint());
  ASSERT_TRUE(
      RunEventsUntil([&] { return ActiveWindow() == (unsigned long)form->winId(); }, 10000));
  EXPECT_GT(Level(*panel), Level(*form));
  EXPECT_EQ(TransientFor(*panel), (unsigned long)form->winId());
  form->StopByKey();
}

TEST_F(WindowManagerTest, AtTheFirstStartThePanelsTitleBarLeavesTheToolBarsFree) {
  // As the program starts for the first time: a new main window in a folder without settings,
  // shown by FormShow alone, with a panel window the desktop has never framed. The panel is
  // placed below the tool bars before the desktop frames it; the title bar the desktop then puts
  // above it must not reach up into them.
  TempDir first;
  TStartup s;
  s.ExecutablePath = first.File("quandrel40");
  form.reset();
  form = std::make_unique<TForm1>(s, &prompt);
  form->FormShow();
  panel = form->PanelWindow();
  ASSERT_NE(panel, nullptr);
  // Both on the screen, with the frames the program has learnt from the desktop.
  auto known = [](QWidget& w) {
    return w.windowHandle() && w.windowHandle()->isExposed() && Framed(w) &&
           w.frameGeometry().top() < w.geometry().top();
  };
  ASSERT_TRUE(RunEventsUntil(
      [&] { return known(*panel) && known(*form) && !ToolBars(*form).isEmpty(); }, 10000));
  EXPECT_TRUE(
      RunEventsUntil([&] { return !panel->frameGeometry().intersects(ToolBars(*form)); }, 5000))
      << "panel frame from " << panel->frameGeometry().y() << ", tool bars "
      << ToolBars(*form).top() << ".." << ToolBars(*form).bottom();
  Shot("panel-at-first-start");
}

TEST_F(WindowManagerTest, ThePanelKeepsClearOfTheToolBarsWhereverTheDesktopPutsTheMainWindow) {
  // The desktop places, frames and sizes the main window after it showed (at the first start
  // too): the panel follows once that happened.
  form->showNormal();
  ASSERT_TRUE(RunEventsUntil([&] { return !form->isMaximized(); }, 10000));
  panel->move(400, 400);
  ASSERT_TRUE(RunEventsUntil([&] { return panel->frameGeometry().top() == 400; }, 10000));
  int barsBelowTop = ToolBars(*form).top() - form->frameGeometry().top();
  form->move(0, 400 - barsBelowTop - 10);
  ASSERT_TRUE(RunEventsUntil([&] { return ToolBars(*form).top() == 390; }, 10000));
  EXPECT_TRUE(
      RunEventsUntil([&] { return !panel->frameGeometry().intersects(ToolBars(*form)); }, 5000))
      << "panel at " << panel->frameGeometry().y() << ", tool bars " << ToolBars(*form).top()
      << ".." << ToolBars(*form).bottom();
  Shot("panel-below-tool-bars");
}

TEST_F(WindowManagerTest, AfterFileNewTheElementsOnThePanelCanBeDraggedAndHaveTheirMenu) {
  // Something on the board first: New asks, and is told not to save.
  ASSERT_TRUE(Drop<TBTLed>({400, 400}));
  prompt.Answers = {TPromptAnswer::No};
  form->findChild<QAction*>("DateiNeuBtn")->trigger();
  EXPECT_TRUE(form->MainBoard->Items.empty());
  auto* led = Drop<TBTLed>({400, 400});
  ASSERT_TRUE(led && led->Element);
  form->ShowFrontPanel();
  ASSERT_TRUE(
      RunEventsUntil([&] { return ActiveWindow() == (unsigned long)panel->winId(); }, 10000));
  TControlView* view = TControlView::ViewOf(led->Element);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(RunEventsUntil([&] { return view->isVisible(); }, 5000));
  TPoint before = Root().ElementPos(*led->Element);
  QPoint from = view->mapToGlobal(view->rect().center());
  PointerTo(from);
  Xdo({"mousedown", "1"});
  // The press selects it (a frame comes round it); then the drag.
  EXPECT_TRUE(RunEventsUntil([&] { return Root().Sizers().size() == 1; }, 5000)) << "not selected";
  ASSERT_EQ(Root().Sizers().size(), 1u);
  TSizer& frame = *Root().Sizers()[0];
  // As a hand moves it: a first small step starts the move, the next ones carry it.
  PointerTo(from + QPoint(4, 3));
  EXPECT_TRUE(RunEventsUntil([&] { return frame.Moving; }, 5000)) << "the move did not start";
  PointerTo(from + QPoint(84, 63));
  EXPECT_TRUE(RunEventsUntil([&] { return frame.MoveDelta.X >= 64; }, 5000))
      << "the frame did not follow";
  Xdo({"mouseup", "1"});
  EXPECT_TRUE(
      RunEventsUntil([&] { return Root().ElementPos(*led->Element).X > before.X + 40; }, 5000))
      << "the LED stays at " << Root().ElementPos(*led->Element).X;
  Shot("new-project-panel-edited");
  // Its menu comes on a right click.
  TControlView* moved = TControlView::ViewOf(led->Element);
  ASSERT_NE(moved, nullptr);
  // The menu runs its own event loop: a timer sees it and closes it.
  bool popped = false;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      popped = true;
      popup->close();
    }
  });
  poll.start();
  ClickAt(moved->mapToGlobal(moved->rect().center()), 3);
  EXPECT_TRUE(RunEventsUntil([&] { return popped; }, 5000)) << "no menu";
}
