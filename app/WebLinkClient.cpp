/*
 * Keeps one TCP link to the web-server program and drives it entirely by Qt signals and two
 * timers. Received bytes go through the line splitter; OpeningLine takes the lines until both ends
 * have proved the key, after which the session takes them and Handle acts on its verdict. The
 * session's answers come back through Send. wanted_ tells whether a link is desired at all,
 * opening_ how far the current connection has got, and serverStarted_ whether this start has
 * already used its one launch. Stop puts all of this back, and both failures and the owner's
 * requests end there.
 */
#include "app/WebLinkClient.h"

#include <QHostAddress>

#include <cstdlib>

#include "panel/framework/FrontplModel.h"
#include "weblink/WebLinkKey.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "services/Globals.h"

using namespace weblink;

TWebLinkClient::TWebLinkClient(TFrontplatteModel& panel, QObject* parent)
    : QObject(parent), panel_(panel), session_(panel) {
  StartServer = [this](const std::string& path) {
    std::vector<std::string> args{path};
    // The port is handed over only when it differs from the default. It is read at launch time, so
    // a Port set after construction still counts.
    if (Port != kWebLinkPort) args.insert(args.end(), {"--link-port", std::to_string(Port)});
    return process::SpawnDetached(args);
  };
  session_.Send = [this](const std::string& bytes) { Send(bytes); };
  readTimer_.setSingleShot(true);
  readTimer_.setInterval(kWebLinkReadTimeoutMs);
  retryTimer_.setSingleShot(true);
  retryTimer_.setInterval(1000);
  // One timer serves two purposes: before the link is open it limits the whole opening, afterwards
  // it limits the wait for a line that may not come.
  connect(&readTimer_, &QTimer::timeout, this, [this] {
    if (opening_ != TOpening::Open) Stop();  // the server did not prove itself in time
    else Handle(session_.TimedOut());
  });
  // A new connection must not inherit half a line, a session state or a passed proof from the
  // previous one.
  connect(&socket_, &QTcpSocket::connected, this, [this] {
    splitter_.Clear();
    session_.Reset();
    opening_ = TOpening::KeyRequest;
    readTimer_.start(kWebLinkOpenTimeoutMs);
  });
  connect(&retryTimer_, &QTimer::timeout, this, [this] { Connect(); });
  connect(&socket_, &QTcpSocket::readyRead, this, &TWebLinkClient::ReadLines);
  connect(&socket_, &QTcpSocket::errorOccurred, this, &TWebLinkClient::ConnectFailed);
  connect(&socket_, &QTcpSocket::connected, this, [this] { panel_.WebLinkUp = true; });
  // wanted_ stays set when the server hangs up. Nothing reconnects here; the next Check does it
  // through Start.
  connect(&socket_, &QTcpSocket::disconnected, this, [this] {
    panel_.WebLinkUp = false;
    readTimer_.stop();
    splitter_.Clear();
    session_.Reset();
    opening_ = TOpening::KeyRequest;
  });
}

TWebLinkClient::~TWebLinkClient() {
  // No signal of the dying socket may reach the half-destroyed client.
  socket_.disconnect(this);
  socket_.abort();
  // The model is written to here, so the panel must outlive the client.
  panel_.WebLinkUp = false;
}

// The configured path wins as long as its file exists; otherwise the program beside this one is
// taken and stored in the settings, so the next call finds it at once.
std::string TWebLinkClient::ServerProgram() {
  if (!ProgramSettings().WebServerPath.empty() &&
      paths::FileExists(ProgramSettings().WebServerPath))
    return paths::ToNative(ProgramSettings().WebServerPath);
  std::string beside = ProgramSettings().ProgramDir + "quandrel-webserver";
  if (!paths::FileExists(beside)) return {};
  ProgramSettings().WebServerPath = beside;
  return paths::ToNative(beside);
}

uint16_t TWebLinkClient::DefaultPort() {
  const char* v = std::getenv("QUANDREL_WEBLINK_PORT");
  std::optional<int> n = v ? ParseDecimal(v) : std::nullopt;
  // Values outside 1 to 65535 fall back: "8080" gives 8080, while "0" and "70000" give
  // kWebLinkPort.
  return n && *n > 0 && *n <= 65535 ? static_cast<uint16_t>(*n) : kWebLinkPort;
}

void TWebLinkClient::Start() {
  if (panel_.WebPublishMode == 0) return;
  // Dropping a link that is up would cut off the request the server is putting through (the
  // browser got 502 at every simulation start).
  if (wanted_ && (Connected() || Trying())) return;
  // Stop clears wanted_, so it has to come before the flag is set. Clearing serverStarted_ allows
  // this start one launch of its own.
  Stop();
  wanted_ = true;
  serverStarted_ = false;
  Connect();
}

void TWebLinkClient::Stop() {
  // Cleared before the abort, so that ConnectFailed or Connect, should they still run, return
  // without launching or reconnecting.
  wanted_ = false;
  panel_.WebLinkUp = false;
  retryTimer_.stop();
  readTimer_.stop();
  socket_.abort();
  splitter_.Clear();
  session_.Reset();
  opening_ = TOpening::KeyRequest;
}

void TWebLinkClient::FollowPublishMode() {
  switch (panel_.WebPublishMode) {
    case 0: Stop(); break;
    case 1: panel_.RunMode ? Start() : Stop(); break;
    case 2: Start(); break;
    default: break;
  }
}

// A pending retry is left alone, as a restart would cut short the second the server was given to
// begin listening.
void TWebLinkClient::Check(bool simRunning) {
  if (Connected() || socket_.state() == QAbstractSocket::ConnectingState || retryTimer_.isActive())
    return;
  if (panel_.WebPublishMode == 2 || (panel_.WebPublishMode == 1 && simRunning)) Start();
}

void TWebLinkClient::Connect() {
  if (!wanted_) return;
  // Brings the socket back to the unconnected state, from which connectToHost may be called.
  socket_.abort();
  socket_.connectToHost(QHostAddress(QString::fromLatin1(kWebLinkHost)), Port);
}

void TWebLinkClient::ConnectFailed(QAbstractSocket::SocketError error) {
  if (!wanted_ || error != QAbstractSocket::ConnectionRefusedError || serverStarted_) return;
  // Nothing listens: start the server program once, then try again when it had time to listen.
  serverStarted_ = true;
  std::string program = ServerProgram();
  if (program.empty() || !StartServer || !StartServer(program)) return;
  retryTimer_.start();
}

void TWebLinkClient::Send(const std::string& bytes) {
  if (!Connected()) return;
  // Counts what is still queued plus the new bytes; the default limit of 16 << 20 is 16,777,216
  // bytes.
  if (socket_.bytesToWrite() + (qint64)bytes.size() > MaxWriteQueue) {
    // The server asks and does not read what it asked for.
    Stop();
    return;
  }
  socket_.write(bytes.data(), (qint64)bytes.size());
}

// Steps through the opening one line at a time: key request, the server's challenge, the server's
// proof. Blank lines are skipped without advancing the state.
bool TWebLinkClient::OpeningLine(const std::string& line) {
  if (line.empty()) return true;
  switch (opening_) {
    case TOpening::KeyRequest:
      if (line != kRequestKey) return false;
      opening_ = TOpening::Challenge;
      return true;
    case TOpening::Challenge: {
      // Read when asked: the server writes the file when it begins to listen.
      std::optional<QByteArray> key = weblink::ReadKeyFile(weblink::KeyFilePath(Port));
      if (!key) return false;
      challenge_ = weblink::NewSecret();
      // Two lines go out together: our proof over the server's challenge, then a fresh challenge
      // of our own. The labels "program" and "server" tell the two directions apart.
      QByteArray answer = weblink::Proof(*key, "program", QByteArray::fromStdString(line)) +
                          "\r\n" + challenge_ + "\r\n";
      Send(answer.toStdString());
      opening_ = TOpening::ServerProof;
      // Send may have called Stop. The false result then makes ReadLines stop again, which also
      // takes opening_ back from ServerProof.
      return Connected();
    }
    case TOpening::ServerProof: {
      std::optional<QByteArray> key = weblink::ReadKeyFile(weblink::KeyFilePath(Port));
      if (!key || !weblink::SameProof(QByteArray::fromStdString(line),
                                      weblink::Proof(*key, "server", challenge_)))
        return false;
      opening_ = TOpening::Open;
      readTimer_.stop();
      // start() with a time has replaced the timer's interval by the opening limit; the session's
      // read time-out needs its own value back.
      readTimer_.setInterval(kWebLinkReadTimeoutMs);
      return true;
    }
    case TOpening::Open: break;
  }
  return true;
}

void TWebLinkClient::ReadLines() {
  QByteArray bytes = socket_.readAll();
  splitter_.Feed(std::string_view(bytes.constData(), (size_t)bytes.size()));
  // Handling a line can end the link, so the connection is tested before each one. opening_ is
  // looked at per line too, because one read may hold both the server's proof and its first
  // request.
  while (splitter_.HasLine() && Connected()) {
    std::string line = splitter_.TakeLine();
    if (opening_ == TOpening::Open) {
      Handle(session_.Line(line));
    } else if (!OpeningLine(line)) {
      // Not the server, or not one that holds the key: nothing it says is taken.
      Stop();
    }
  }
}

void TWebLinkClient::Handle(TWebLinkSession::TResult result) {
  switch (result) {
    case TWebLinkSession::TResult::Going:
      if (session_.AwaitsOptionalLine()) {
        // A timer already running is not restarted, so further lines cannot extend the wait.
        if (!readTimer_.isActive()) readTimer_.start();
      } else {
        readTimer_.stop();
      }
      break;
    case TWebLinkSession::TResult::ShutDown:
    case TWebLinkSession::TResult::Failed:
      // The link stays down until it is started again (by the ten-second check, for one).
      Stop();
      break;
  }
}
