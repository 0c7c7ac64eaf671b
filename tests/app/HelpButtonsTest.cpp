// The title-bar help buttons of the application's windows open their help topics.
#include <gtest/gtest.h>

#include <QEvent>
#include <QWidget>
#include <memory>

#include "AppFixtures.h"
#include "QtTestApp.h"
#include "app/ui/CompilerDlg.h"
#include "app/HeadlessProject.h"
#include "app/ui/Objektliste.h"
#include "app/ui/SList.h"
#include "app/StandaloneBuilder.h"
#include "services/Helpers.h"

TEST(HelpButtons, EachWindowOpensItsTopic) {
  TestApp();
  HeadlessProject p;
  StandaloneBuilder builder(p.Session, p.Board, p.Panel);
  std::vector<intptr_t> topics;
  // The lambda writes into the local topics vector by reference, so the last line of the test sets
  // an empty handler before that vector goes out of scope.
  SetHelpHandler([&](const std::string&, int command, intptr_t data) -> intptr_t {
    if (command == HH_HELP_CONTEXT) topics.push_back(data);
    return 1;
  });
  struct Case {
    std::unique_ptr<QWidget> window;
    intptr_t topic;
  };
  Case cases[] = {{std::make_unique<TSList>(), 12000},
                  {std::make_unique<TObjektliste>(), 17550},
                  {std::make_unique<TCompiler>(builder), 45000}};
  for (Case& c : cases) {
    // Qt sends this event when the title bar's "?" is pressed. sendEvent delivers it before
    // returning, so the topic is already recorded at the checks below.
    QEvent help(QEvent::EnterWhatsThisMode);
    QCoreApplication::sendEvent(c.window.get(), &help);
    ASSERT_FALSE(topics.empty()) << c.topic;
    EXPECT_EQ(topics.back(), c.topic);
  }
  // One entry per window: a topic reported twice would still pass the back() check but is counted
  // here.
  EXPECT_EQ(topics.size(), 3u);
  SetHelpHandler({});
}
