/*
 * Runs the exchange with the web server as a state machine that takes one line per call. A request
 * line picks a branch, its parameters are kept in base_, query_ and page_ between calls, and the
 * last line of the branch returns state_ to Request. Actions go part by part to the root design;
 * pages are collected as lines and sent in one piece. A number that does not convert leaves state_
 * as it is, so a new connection starts with Reset.
 */
#include "panel/framework/WebLink.h"

#include <filesystem>
#include <system_error>

#include "panel/framework/Design.h"
#include "panel/framework/FrontplModel.h"
#include "weblink/WebLinkProtocol.h"
#include "platform/Cp1252.h"
#include "platform/Paths.h"
#include "services/Desktop.h"
#include "services/Globals.h"

using namespace weblink;

TWebLinkSession::TWebLinkSession(TFrontplatteModel& panel) : panel_(panel) {}

// ActionApplied is kept, so the quick refresh still comes after a reconnect; page_ is set again
// before each use.
void TWebLinkSession::Reset() {
  state_ = TState::Request;
  base_.clear();
  query_.clear();
}

bool TWebLinkSession::AwaitsOptionalLine() const {
  return state_ == TState::NameBase || state_ == TState::ActionQuery || state_ == TState::PageName;
}

TWebLinkSession::TResult TWebLinkSession::TimedOut() {
  return AwaitsOptionalLine() ? Line(std::string()) : TResult::Going;
}

void TWebLinkSession::SendLine(const std::string& text) {
  if (Send) Send(WireLine(text));
}

TWebLinkSession::TResult TWebLinkSession::Line(const std::string& line) {
  switch (state_) {
    case TState::Request:
      switch (ClassifyRequest(line)) {
        case TWebRequest::ShutDown: return TResult::ShutDown;
        case TWebRequest::Action: state_ = TState::ActionQuery; break;
        case TWebRequest::Name: state_ = TState::NameBase; break;
        case TWebRequest::Page: {
          std::optional<int> n = PagePanelNumber(line);
          if (!n) return TResult::Failed;
          page_ = *n;
          state_ = TState::PageName;
          break;
        }
        case TWebRequest::None:
        case TWebRequest::Other: break;
      }
      return TResult::Going;
    case TState::NameBase:
      base_ = line;
      // The number sent is the one held so far; the server's reply then supplies the one to use.
      AnswerName();
      state_ = TState::NameClient;
      return TResult::Going;
    case TState::NameClient: {
      if (line.empty()) return TResult::Going;
      std::optional<int> n = ParseDecimal(line);
      if (!n) return TResult::Failed;
      // Stored before FinishName, which names the icon file after it.
      RunState().WebClientNo = *n;
      FinishName();
      state_ = TState::Request;
      return TResult::Going;
    }
    case TState::ActionQuery:
      query_ = line;
      state_ = TState::ActionCode;
      return TResult::Going;
    case TState::ActionCode: {
      if (line.empty()) return TResult::Going;
      std::optional<int> code = ParseDecimal(line);
      if (!code) return TResult::Failed;
      state_ = TState::Request;
      ApplyAction(*code);
      return TResult::Going;
    }
    case TState::PageName:
      query_ = line;
      state_ = TState::PageAck;
      AnswerPage();
      return TResult::Going;
    case TState::PageAck:
      if (!line.empty()) state_ = TState::Request;
      return TResult::Going;
  }
  return TResult::Going;
}

void TWebLinkSession::AnswerName() {
  SendLine(panel_.Caption);
  SendLine(std::to_string(RunState().WebClientNo));
}

void TWebLinkSession::FinishName() {
  if (base_.empty()) return;
  ProgramSettings().WebBaseDir = paths::IncludeTrailingSeparator(paths::FromNative(base_));
  std::string folder = paths::ToNative(ProgramSettings().WebBaseDir + "TempFiles");
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  TWindowIconSnapshot icon{folder + "/" + std::to_string(RunState().WebClientNo) + ".JPG"};
  Desktop().RunDialog(icon, 0);
  if (!panel_.HelpBtnOption) return;
  // A help file of this name in the program folder is preferred to the configured path.
  std::string name = paths::ExtractFileName(panel_.HelpFile);
  if (!name.empty() && paths::FileExists(ProgramSettings().ProgramDir + name))
    panel_.HelpFile = ProgramSettings().ProgramDir + name;
  if (panel_.HelpFile.empty() || !paths::FileExists(panel_.HelpFile)) return;
  // An existing copy is left alone, also when the help file has changed since.
  std::filesystem::copy_file(paths::ToNative(panel_.HelpFile), folder + "/" + cp1252::ToUtf8(name),
                             std::filesystem::copy_options::skip_existing, ec);
}

void TWebLinkSession::ApplyAction(int code) {
  // Split before decoding, so that an encoded "&" inside a submitted value stays in its value.
  size_t from = 0;
  // The test is <= so that an empty query still gives one empty part, and so does the end after a
  // trailing "&".
  while (from <= query_.size()) {
    size_t amp = query_.find('&', from);
    std::string part =
        query_.substr(from, amp == std::string::npos ? std::string::npos : amp - from);
    // The limit counts characters before decoding.
    if (panel_.RootDesign)
      panel_.RootDesign->DispatchWebQueryPart(UrlDecode(part.substr(0, 1000)), code);
    if (amp == std::string::npos) break;
    from = amp + 1;
  }
  ActionApplied = true;
}

void TWebLinkSession::AnswerPage() {
  THtmlLines lines;
  // A refused page is answered too, with the count 0, so the server gets a line to read either
  // way.
  if (panel_.PublishesPage(page_, query_)) {
    if (query_.empty()) WritePageHead(lines);
    panel_.BuildPanelPage(page_, query_, lines);
  }
  // The count goes first and counts entries, so an entry must stay a single line.
  std::string out = WireLine(std::to_string(lines.size()));
  for (const std::string& l : lines) out += WireLine(l);
  if (Send) Send(out);
}

void TWebLinkSession::WritePageHead(THtmlLines& lines) {
  lines.push_back("<head>");
  // The flag is used up by one page; later pages go back to WebRefreshSeconds, where 0 means no
  // refresh.
  if (ActionApplied) {
    lines.push_back("<meta http-equiv=\"refresh\" content=\"5\">");
    ActionApplied = false;
  } else if (ProgramSettings().WebRefreshSeconds > 0) {
    lines.push_back("<head><meta http-equiv=\"refresh\" content=\"" +
                    std::to_string(ProgramSettings().WebRefreshSeconds) + "\">");
  }
  lines.push_back("<meta http-equiv=\"cache-control\" content=\"no-cache\">");
  // window.name outlives a reload, so the script stores the scroll position there on unload and
  // scrolls back to it on load.
  lines.push_back("<script type=\"text/JavaScript\">");
  lines.push_back("function detectScrollbar()");
  lines.push_back(
      "{if (navigator.appName == \"Microsoft Internet Explorer\") "
      "{window.name=document.body.scrollTop;}");
  lines.push_back("else {window.name=window.pageYOffset;}}");
  lines.push_back("function doScroll()");
  lines.push_back("{if (window.name) window.scrollTo(0, window.name);}</script></head>");
  lines.push_back("<body onload=\"doScroll()\" onunload=\"detectScrollbar()\">");
}
