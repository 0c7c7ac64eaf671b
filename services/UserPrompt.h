#pragma once
// Message boxes for the layers below the application: a notice of a value that cannot be taken,
// a yes/no question. The main window installs the widget boxes; without them notices go nowhere
// and questions are answered No. Tests install a recording prompt.
#include <functional>
#include <string>

enum class TUserPromptKind { Error, Question };

// Returns true for Yes (questions); the result of a notice is not used. Texts are Windows-1252.
using TUserPrompt = std::function<bool(const std::string& text, TUserPromptKind kind)>;

// Installs `prompt` (empty: none); returns the one installed before.
TUserPrompt SetUserPrompt(TUserPrompt prompt);
void ShowUserError(const std::string& text);
bool AskUserYesNo(const std::string& text);
