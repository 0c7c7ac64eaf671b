/*
 * Keeps one prompt callback, created on first use and therefore usable during static
 * initialisation, and sends both notices and questions through it.
 */
#include "services/UserPrompt.h"

#include <utility>

namespace {
TUserPrompt& Installed() {
  static TUserPrompt p;
  return p;
}
}  // namespace

TUserPrompt SetUserPrompt(TUserPrompt prompt) { return std::exchange(Installed(), std::move(prompt)); }

void ShowUserError(const std::string& text) {
  if (Installed()) Installed()(text, TUserPromptKind::Error);
}

bool AskUserYesNo(const std::string& text) {
  return Installed() ? Installed()(text, TUserPromptKind::Question) : false;
}
