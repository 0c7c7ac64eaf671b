/*
 * Keeps the one process-wide desktop pointer and sends the prompt shortcuts through it, falling
 * back to a plain TDesktop whose base methods are the headless answers.
 */
#include "services/Desktop.h"

#include "services/Props.h"

#include <utility>

namespace {
TDesktop& Headless() {
  static TDesktop d;
  return d;
}
TDesktop* installed = nullptr;
}  // namespace

int TDesktop::Message(const std::string& caption, const std::string& text, TPromptIcon icon,
                      TPromptButtons buttons) {
  return buttons == TPromptButtons::YesNo ? mrNo : 1;
}

TPropDialog* TDesktop::SharedPropDialog() { return nullptr; }

std::unique_ptr<TPropDialog> TDesktop::FreshPropDialog() { return nullptr; }

TDesktop& Desktop() { return installed ? *installed : Headless(); }

// The desktop is not owned here, so it must stay alive until another one replaces it.
TDesktop* SetDesktop(TDesktop* desktop) { return std::exchange(installed, desktop); }

void ShowUserError(const std::string& text) { Desktop().Prompt(text, TUserPromptKind::Error); }

bool AskUserYesNo(const std::string& text) {
  return Desktop().Prompt(text, TUserPromptKind::Question);
}
