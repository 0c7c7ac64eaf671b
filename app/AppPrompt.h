#pragma once
// The questions and messages the application asks and shows. The main window answers them
// with message boxes and file dialogs; tests answer them from a script. Texts are Windows-1252.
#include <string>

enum class TPromptAnswer { Yes, No, Cancel };

class AppPrompt {
public:
  virtual ~AppPrompt() = default;
  // Yes / No / Cancel question with a question icon.
  virtual TPromptAnswer AskYesNoCancel(const std::string& caption, const std::string& text) = 0;
  virtual void ShowError(const std::string& text) = 0;
  virtual void ShowWarning(const std::string& text) = 0;
  // File dialogs: `fileName` in and out (stored form); false when cancelled.
  virtual bool ChooseOpenFile(const std::string& title, const std::string& filter,
                              const std::string& folder, std::string& fileName) = 0;
  virtual bool ChooseSaveFile(const std::string& title, const std::string& filter,
                              const std::string& folder, std::string& fileName) = 0;
};
