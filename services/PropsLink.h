#pragma once
// Links in edit rows of the property sheet: when the row's "..." button shows, and what a click
// on it opens. Web addresses, mail addresses and documents open at once; anything else (programs,
// scripts, unknown kinds of address) only after the user agreed.
#include <functional>
#include <string>
#include <string_view>

// Some characters, "@", at least one character, ".": the "@" after the first position, and the
// first "." from the "@" on at least its third character.
bool LooksLikeMailAddress(std::string_view text);

// The button of an edit row shows for texts that contain "WWW." or "HTTP:" in any case, name an
// existing file, or look like a mail address.
bool LinkButtonVisible(std::string_view text);

struct TLinkTarget {
  std::string Target;  // UTF-8 address or native path handed to the shell
  bool Ask;            // open only after the user agreed
};

// What a click on the button of an edit row holding `text` (Windows-1252) opens.
// http(s) addresses as they are; "www." addresses as http; mail addresses with "mailto:" in front;
// existing files that are neither executable nor scripts at once; everything else asks.
TLinkTarget LinkTarget(std::string_view text);

// Opens the link of `text`; `confirm` is asked (with the target, UTF-8) before anything that is
// not plainly a web page, a mail address or a document. False when nothing was opened.
bool OpenLink(std::string_view text, const std::function<bool(const std::string&)>& confirm);
