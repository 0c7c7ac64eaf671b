/*
 * Turns the text of an edit row into a target for the shell and decides whether the user is asked
 * first. OpenLink gets target and Ask flag from LinkTarget, which tries web and mail forms before
 * looking for a file. LinkButtonVisible is a separate, looser test: it finds "HTTP:" anywhere in
 * the text, while LinkTarget wants it at the start, so a visible button can still lead to a
 * question.
 */
#include "services/PropsLink.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/Cp1252.h"
#include "platform/Paths.h"
#include "platform/Shell.h"

namespace {

std::string Upper(std::string_view s) {
  std::string u(s);
  // The cast matters for Windows-1252 bytes above 127: as negative chars they would be undefined
  // input for toupper.
  for (char& c : u) c = (char)std::toupper((unsigned char)c);
  return u;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool StartsWith(const std::string& s, std::string_view prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// Kinds of file that run code when "opened", whatever their permission bits say.
constexpr std::array<std::string_view, 34> kRunnable = {
    "APPIMAGE", "BASH", "BAT",  "BIN", "CMD", "COM", "CPL", "CSH", "DEB", "DESKTOP", "EXE", "FISH",
    "HTA",      "JAR",  "JNLP", "JS",  "KSH", "LNK", "MSI", "PHP", "PIF", "PL",      "PS1", "PY",
    "PYW",      "RB",   "RPM",  "RUN", "SCR", "SH",  "TCL", "VBS", "WSF", "ZSH"};

// Needs a regular file without any execute bit, and then judges the last extension only:
// "a.tar.gz" is tested as "GZ", "run.Sh" as "SH". A name without a dot passes; a directory or a
// failed stat does not.
bool IsDocument(const std::string& native) {
  struct stat st {};
  if (stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) return false;
  std::string name = native.substr(native.find_last_of('/') + 1);
  size_t dot = name.find_last_of('.');
  if (dot == std::string::npos) return true;
  std::string ext = Upper(name.substr(dot + 1));
  return std::find(kRunnable.begin(), kRunnable.end(), ext) == kRunnable.end();
}

}  // namespace

bool LooksLikeMailAddress(std::string_view text) {
  size_t at = text.find('@');
  if (at == std::string_view::npos || at == 0) return false;
  size_t dot = text.substr(at).find('.');
  return dot != std::string_view::npos && dot >= 2;
}

bool LinkButtonVisible(std::string_view text) {
  std::string u = Upper(text);
  if (u.find("WWW.") != std::string::npos || u.find("HTTP:") != std::string::npos ||
      u.find("HTTPS:") != std::string::npos)
    return true;
  if (LooksLikeMailAddress(text)) return true;
  return !text.empty() && paths::FileExists(text);
}

TLinkTarget LinkTarget(std::string_view text) {
  std::string_view t = Trimmed(text);
  std::string u = Upper(t);
  std::string utf8 = cp1252::ToUtf8(t);
  if (t.empty()) return {"", true};
  // Prefixes are compared on the upper-case copy, but the target keeps the case as typed, since
  // paths in an address can depend on it.
  if (StartsWith(u, "HTTP://") || StartsWith(u, "HTTPS://")) return {utf8, false};
  if (StartsWith(u, "WWW.")) return {"http://" + utf8, false};
  if (StartsWith(u, "MAILTO:")) return {utf8, false};
  // A colon may mean some other scheme, so such text gets no "mailto:" and falls through to the
  // file test and then the question.
  if (LooksLikeMailAddress(t) && u.find(':') == std::string::npos) return {"mailto:" + utf8, false};
  if (paths::FileExists(t)) {
    std::string native = paths::ToNative(t);
    return {native, !IsDocument(native)};
  }
  return {utf8, true};
}

bool OpenLink(std::string_view text, const std::function<bool(const std::string&)>& confirm) {
  TLinkTarget link = LinkTarget(text);
  if (link.Target.empty()) return false;
  // An empty `confirm` counts as a refusal.
  if (link.Ask && !(confirm && confirm(link.Target))) return false;
  return shell::Shell().Open(link.Target);
}
