// The help pages the build makes from the description rows: every registered class's help context
// has its page in every language, with the class on it, its library page, pins, dialog rows and
// their ranges; an index links every class; "?" and the help commands open those pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/ClassRegistration.h"
#include "app/HelpPages.h"
#include "panel/framework/Design.h"
#include "platform/Shell.h"
#include "services/HelpPages.h"
#include "services/Helpers.h"
#include "services/Translate.h"
#include "support/StateScope.h"
#include "support/SeamScope.h"

namespace {
std::string ReadText(const std::string& file) {
  std::ifstream f(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
const std::string kBuilt = std::string(QD_BUILD_DIR) + "/app/Hilfe/";
}  // namespace

TEST(HelpPages, EveryRegisteredClassHasThePageOfItsContextInEveryLanguage) {
  RegisterAllClasses();
  RegisterDesignClass();
  const std::map<std::string, int> contexts = RegisteredHelpContexts();
  EXPECT_GE(contexts.size(), 440u);  // blocks, devices and elements
  for (const char* lang : {"de", "en", "fr"}) {
    SCOPED_TRACE(lang);
    const std::string index = ReadText(kBuilt + lang + "/index.html");
    ASSERT_FALSE(index.empty()) << "the build made no help index";
    for (const auto& [name, context] : contexts) {
      const std::string page = ReadText(kBuilt + lang + "/" + std::to_string(context) + ".html");
      ASSERT_FALSE(page.empty()) << name << ": no page for context " << context;
      EXPECT_NE(page.find("<section id=\"" + name + "\">"), std::string::npos) << name;
      EXPECT_NE(index.find(std::to_string(context) + ".html#" + name + "\""), std::string::npos)
          << name;
    }
  }
}

TEST(HelpPages, APageNamesTheClassItsPagePinsRangesAndDialogRows) {
  RegisterAllClasses();
  const auto en = MakeHelpPages(1);
  // The Modbus function classes share one context.
  ASSERT_TRUE(en.count("36010.html"));
  const std::string& modbus = en.at("36010.html");
  for (const char* s : {"TModbus_ReadRegs", "TModbusRTU_WriteCoils",
                        "Modbus/TCP (Hardware components, ModbusTCP.bib)", "Unit-ID",
                        "0 &hellip; 255", "Start address", "1 &hellip; 65536",
                        "Response timeout [ms]", "0 &hellip; 20000", "On no library page"})
    EXPECT_NE(modbus.find(s), std::string::npos) << s;
  ASSERT_TRUE(en.count("index.html"));
  EXPECT_NE(en.at("index.html").find("<h3>Meilhaus</h3>"), std::string::npos);

  // A block: its inputs and outputs and its hint; German captions in German.
  const auto de = MakeHelpPages(0);
  bool found = false;
  for (const auto& [file, html] : de)
    if (html.find("<section id=\"TBTAnd\">") != std::string::npos) {
      found = true;
      EXPECT_NE(html.find("Gatter (Logikbauteile, gatter.bib)"), std::string::npos);
      EXPECT_NE(html.find("Eing\xC3\xA4nge (2)"), std::string::npos);  // UTF-8
      EXPECT_NE(html.find("class=\"hint\">AND 1"), std::string::npos);
    }
  EXPECT_TRUE(found);
  // A French page is French where the rows are.
  const auto fr = MakeHelpPages(2);
  EXPECT_NE(fr.at("index.html").find("Aide Quandrel"), std::string::npos);
  EXPECT_EQ(ProgramSettings().CurrentLanguage, 0);
}

// The help commands open the built pages with the desktop's browser: a topic with a page opens it,
// a topic without one the index.
TEST(HelpPages, TopicsOpenTheirBuiltPageWithTheBrowser) {
  StateScope state;
  ProgramSettings().ProgramDir = std::string(QD_BUILD_DIR) + "/app/";
  shell::TRecordingShell browser;
  ShellScope useShell(browser);
  LoadHelpBinding();
  ShowHelpTopic(36010);
  ShowHelpTopic(1);
  ShowHelpContents();
  FreeHelpBinding();
  EXPECT_EQ(browser.Opened,
            (std::vector<std::string>{kBuilt + "de/36010.html", kBuilt + "de/index.html",
                                      kBuilt + "de/index.html"}));
}
