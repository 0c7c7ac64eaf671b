#pragma once
// The front panel's connection to the web-server program: a TCP client on the GUI thread that
// feeds the web link session (panel/framework/WebLink.h) the server's lines and sends its answers.
// It starts the server program from `WebServerPath` when nothing listens yet, and is started
// again by the main window's ten-second check while publishing is on.
#include <QObject>
#include <QTcpSocket>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>

#include "panel/framework/WebLink.h"
#include "weblink/WebLinkProtocol.h"

class TFrontplatteModel;

class TWebLinkClient : public QObject {
  Q_OBJECT
public:
  explicit TWebLinkClient(TFrontplatteModel& panel, QObject* parent = nullptr);
  ~TWebLinkClient() override;

  // Starting the link: nothing while the panel's publish mode is 0, nor while the link is up or
  // being made (a browser's request in progress is not cut off); otherwise a connection is
  // made. When the connection is refused, the server program is started once and the
  // connection tried again a second later.
  void Start();
  // Disconnects; nothing happens when the link is down.
  void Stop();
  // The publish mode's rule: 0 stops, 1 starts in run mode and stops otherwise, 2 starts.
  void FollowPublishMode();
  // The main window's ten-second check: a link that is down starts again in mode 2, or in mode 1
  // while the simulation runs.
  void Check(bool simRunning);
  bool Connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
  // Connected and both ends proved that they hold the link's key: requests are answered.
  bool Opened() const { return Connected() && opening_ == TOpening::Open; }
  // A connection is being made, or tried again after the server program was started.
  bool Trying() const {
    return socket_.state() == QAbstractSocket::ConnectingState ||
           socket_.state() == QAbstractSocket::HostLookupState || retryTimer_.isActive();
  }

  TWebLinkSession& Session() { return session_; }
  // The server's port: kWebLinkPort, or the one named by $QUANDREL_WEBLINK_PORT; tests set
  // another one.
  uint16_t Port = DefaultPort();
  static uint16_t DefaultPort();
  // Answers not yet written beyond this end the link: a server that asks and never reads does
  // not make the program grow.
  qint64 MaxWriteQueue = 16 << 20;
  // Starts the server program at the native path; detached by default.
  std::function<bool(const std::string& nativePath)> StartServer;
  // The native path of the server program to start (WebServerPath, else the program beside
  // us), empty when there is none; `WebServerPath` takes a found fallback.
  static std::string ServerProgram();

private:
  void Connect();
  void ReadLines();
  void Handle(TWebLinkSession::TResult result);
  void ConnectFailed(QAbstractSocket::SocketError error);
  // A line of the opening (before the requests); false when the link ends.
  bool OpeningLine(const std::string& line);
  void Send(const std::string& bytes);

  enum class TOpening { KeyRequest, Challenge, ServerProof, Open };

  TFrontplatteModel& panel_;
  TWebLinkSession session_;
  QTcpSocket socket_;
  QTimer readTimer_;   // the read time-out of a line that may be empty
  QTimer retryTimer_;  // the second after starting the server
  weblink::TLineSplitter splitter_;
  bool serverStarted_ = false;
  bool wanted_ = false;  // started and not stopped since
  TOpening opening_ = TOpening::KeyRequest;
  QByteArray challenge_;  // ours, that the server's proof answers
};
