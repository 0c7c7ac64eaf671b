#pragma once
// A display test whose panel prompts are all answered "OK" and collected in `messages`.
#include <string>
#include <vector>

#include "panel/displays/DisplayTestSupport.h"
#include "panel/framework/Design.h"
#include "support/ScriptedDesktop.h"

class PromptCaptureTest : public DisplayTest {
protected:
  void SetUp() override {
    DisplayTest::SetUp();
    desk_.OnMessage = [this](const std::string&, const std::string& text, TPromptIcon,
                             TPromptButtons) {
      messages.push_back(text);
      return mrOk;
    };
  }
  std::vector<std::string> messages;
  TScriptedDesktop desk_;
};
