// What a new user meets in the first hour with the real main window: settings made while editing
// that must survive Start, elements that blocks put on the panel, opening and closing an example.
#include <gtest/gtest.h>

#include <filesystem>

#include "MainWindowRoad.h"
#include "app/ProjectSession.h"
#include "blocks/panel/BT_InputBlocks.h"
#include "blocks/panel/BT_LED.h"
#include "blocks/panel/BT_Zeigerinstrument.h"
#include "blocks/panel/Bt_graf.h"
#include "core/Geometry.h"
#include <QAction>
#include "blocks/panel/BT_Schaltuhr.h"
#include "panel/controls/ClockTime.h"
#include "panel/controls/FP_Schaltuhr.h"
#include "panel/controls/FP_Slider.h"
#include "services/IniFile.h"

namespace {

class FirstUseTest : public MainWindowRoad {
protected:
  template <class T>
  T* First() {
    for (TBauteil* item : form->MainBoard->Items)
      if (auto* b = dynamic_cast<T*>(item)) return b;
    return nullptr;
  }
  static double At(int h, int m, int s) {
    double t = 0;
    EXPECT_TRUE(EncodeDayTime(h, m, s, 0, t));
    return t;
  }
};

}  // namespace

TEST_F(FirstUseTest, WhatTheUserSetsWhileEditingWinsAtStartAndAfterSaveAndReopen) {
  // A new project remembers the last settings.
  form->findChild<QAction*>("DateiNeuBtn")->trigger();
  auto* clockBlock = Drop<TBTSchaltUhr>({400, 400});
  auto* sliderBlock = Drop<TBTSlider>({1000, 400});
  ASSERT_TRUE(clockBlock && sliderBlock);
  ASSERT_TRUE(form->FrontPanel().AutoSave);
  prompt.SaveNames = {dir.File("clock.prj")};
  ASSERT_TRUE(form->Session().SaveAs());
  // A first run leaves the automatic file behind.
  form->StartByKey();
  form->StopByKey();
  ASSERT_TRUE(std::filesystem::exists(dir.File("CLOCK_Default.set")));

  // The alarm the user sets in the dialog is the one that runs, and the next stop keeps it.
  auto* clock = dynamic_cast<TSchaltUhr*>(clockBlock->Element);
  auto* slider = dynamic_cast<TSlider*>(sliderBlock->Element);
  ASSERT_TRUE(clock && slider);
  clock->AlarmTime = At(7, 56, 30);
  form->StartByKey();
  EXPECT_EQ(clock->AlarmTime, At(7, 56, 30));
  // A value set while running goes from this run to the next one.
  slider->SetWert(42);
  const double ran = (double)slider->GetWert();
  form->StopByKey();
  EXPECT_EQ(clock->AlarmTime, At(7, 56, 30));
  form->StartByKey();
  EXPECT_EQ(clock->AlarmTime, At(7, 56, 30));
  EXPECT_EQ((double)slider->GetWert(), ran);
  form->StopByKey();

  // Set again, saved, and the project opened again: the saved setting runs.
  clock->AlarmTime = At(8, 15, 0);
  ASSERT_TRUE(form->Session().Save());
  ASSERT_TRUE(form->Session().OpenProjectFile(dir.File("clock.prj")));
  clock = dynamic_cast<TSchaltUhr*>(First<TBTSchaltUhr>()->Element);
  slider = dynamic_cast<TSlider*>(First<TBTSlider>()->Element);
  ASSERT_TRUE(clock && slider);
  form->StartByKey();
  EXPECT_EQ(clock->AlarmTime, At(8, 15, 0));
  EXPECT_EQ((double)slider->GetWert(), ran);
  slider->SetWert(17);
  const double ranAgain = (double)slider->GetWert();
  form->StopByKey();

  // Opened again without saving: the run-time value of the last run comes back at Start, the
  // alarm as saved.
  prompt.Answers = {TPromptAnswer::No, TPromptAnswer::No};
  ASSERT_TRUE(form->Session().OpenProjectFile(dir.File("clock.prj")));
  clock = dynamic_cast<TSchaltUhr*>(First<TBTSchaltUhr>()->Element);
  slider = dynamic_cast<TSlider*>(First<TBTSlider>()->Element);
  form->StartByKey();
  EXPECT_EQ(clock->AlarmTime, At(8, 15, 0));
  EXPECT_EQ((double)slider->GetWert(), ranAgain);
  form->StopByKey();
}

TEST_F(FirstUseTest, ANewProjectTakesNothingFromAnEarlierUnsavedOnesFile) {
  form->findChild<QAction*>("DateiNeuBtn")->trigger();
  auto* first = Drop<TBTSlider>({400, 400});
  ASSERT_TRUE(first);
  form->StartByKey();
  dynamic_cast<TSlider*>(first->Element)->SetWert(99);
  form->StopByKey();
  prompt.Answers = {TPromptAnswer::No};
  ASSERT_TRUE(form->Session().NewCommand());
  auto* second = Drop<TBTSlider>({400, 400});
  ASSERT_TRUE(second);
  auto* s = dynamic_cast<TSlider*>(second->Element);
  ASSERT_TRUE(s);
  s->SetWert(5);
  const double set = (double)s->GetWert();
  form->StartByKey();
  EXPECT_EQ((double)s->GetWert(), set);
  form->StopByKey();
}

TEST_F(FirstUseTest, ElementsOfNewBlocksGoToFreePlaces) {
  std::vector<TIOBauteil*> blocks{Drop<TBTSchaltUhr>({400, 400}), Drop<TBTLed>({1000, 400}),
                                  Drop<TBTLed>({1600, 400}),      Drop<TBTSlider>({400, 1000}),
                                  Drop<TBTZeiger>({1000, 1000}),  Drop<TBTGraf>({1600, 1000})};
  std::vector<TRect> places;
  for (TIOBauteil* b : blocks) {
    ASSERT_TRUE(b && b->Element);
    places.push_back(Root().ElementRect(*b->Element));
  }
  for (size_t i = 0; i < places.size(); ++i)
    for (size_t j = i + 1; j < places.size(); ++j)
      EXPECT_FALSE(IntersectsRect(places[i], places[j]))
          << blocks[i]->Element->ElementName << " lies on " << blocks[j]->Element->ElementName;
  // A place the user gave an element stays when the project is read again.
  blocks[1]->Element->SetBounds(300, 250, blocks[1]->Element->Width(),
                                blocks[1]->Element->Height());
  prompt.SaveNames = {dir.File("places.prj")};
  ASSERT_TRUE(form->Session().SaveAs());
  ASSERT_TRUE(form->Session().OpenProjectFile(dir.File("places.prj")));
  int leds = 0;
  for (TBauteil* item : form->MainBoard->Items) {
    if (auto* led = dynamic_cast<TBTLed*>(item); led && leds++ == 0) {
      EXPECT_EQ(Root().ElementPos(*led->Element), (TPoint{300, 250}));
    }
  }
}

TEST_F(FirstUseTest, OpeningAProjectAndClosingItAsksNothingThoughTheProgramMovedThePanel) {
  ASSERT_TRUE(Drop<TBTLed>({400, 400}));
  // Stored where the main window's tool bars are: the program moves it clear of them on open.
  TFrontplatteModel& panel = form->FrontPanel();
  panel.WindowBounds = TWindowBounds{0, 0, 300, 200};
  panel.NormalBounds = panel.WindowBounds;
  prompt.SaveNames = {dir.File("moved.prj")};
  ASSERT_TRUE(form->Session().SaveAs());
  prompt.Answers = {};
  ASSERT_TRUE(form->Session().OpenProjectFile(dir.File("moved.prj")));
  QCoreApplication::processEvents();
  QWidget* window = form->PanelWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_NE(window->pos(), QPoint(0, 0));
  // The desktop may shift it once more when it frames the window.
  window->move(window->pos() + QPoint(5, 21));
  QCoreApplication::processEvents();
  EXPECT_TRUE(form->Session().QuerySaveChanges());
  EXPECT_TRUE(prompt.Questions.empty());
  // An edit is still asked about.
  form->MainBoard->Items[0]->MoveBy(20, 0);
  prompt.Answers = {TPromptAnswer::No};
  EXPECT_TRUE(form->Session().QuerySaveChanges());
  EXPECT_EQ(prompt.Questions.size(), 1u);
}
