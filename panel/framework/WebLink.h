#pragma once
// The program's side of the web link: answers the web-server program's requests line by line
// (weblink/WebLinkProtocol.h has the protocol). The session knows nothing of sockets: its
// owner feeds it the lines that arrive and sends what it writes, on the GUI thread, so pages are
// built and actions applied between the steps of the simulation, never during one.
#include <functional>
#include <string>

#include "panel/framework/WebPublish.h"

class TFrontplatteModel;

// A request to the desktop: write the front-panel window's icon (the panel's own icon, else the
// application's) as a JPEG file at the native path. The front-panel window takes it as a dialog
// of the desktop; headless no icon picture is written.
struct TWindowIconSnapshot {
  std::string NativePath;
};

class TWebLinkSession {
public:
  enum class TState { Request, NameBase, NameClient, ActionQuery, ActionCode, PageName, PageAck };
  enum class TResult {
    Going,     // the line was taken
    ShutDown,  // the server asked the program to stop the link
    Failed     // a number did not convert: the link ends
  };

  explicit TWebLinkSession(TFrontplatteModel& panel);

  // Bytes to send to the server (whole lines, CR LF each). Set by the owner.
  std::function<void(const std::string& bytes)> Send;

  // One line received from the server.
  TResult Line(const std::string& line);
  // Nothing arrived within the read time-out: a line that may be empty counts as an empty one; a
  // required line or a request is waited for further.
  TResult TimedOut();
  // Whether a line that may be empty is expected now (the owner runs its read time-out then).
  bool AwaitsOptionalLine() const;
  TState State() const { return state_; }
  // Back to waiting for a request (a new connection).
  void Reset();

  // The page head of a whole-panel page: refresh, no caching, the scroll keeper script, the body.
  void WritePageHead(THtmlLines& lines);
  // An action or submission was applied: the next page head refreshes after 5 s.
  bool ActionApplied = false;

private:
  void SendLine(const std::string& text);
  void AnswerName();
  void FinishName();
  void ApplyAction(int code);
  void AnswerPage();

  TFrontplatteModel& panel_;
  TState state_ = TState::Request;
  std::string base_, query_;
  int page_ = 0;
};
