#include "app/WebLinkClient.h"

#include <QHostAddress>

#include "panel/framework/FrontplModel.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "services/Globals.h"

using namespace weblink;

TWebLinkClient::TWebLinkClient(TFrontplatteModel& panel, QObject* parent)
    : QObject(parent), panel_(panel), session_(panel) {
  StartServer = [](const std::string& path) { return process::SpawnDetached({path}); };
  session_.Send = [this](const std::string& bytes) {
    if (Connected()) socket_.write(bytes.data(), (qint64)bytes.size());
  };
  readTimer_.setSingleShot(true);
  readTimer_.setInterval(kWebLinkReadTimeoutMs);
  retryTimer_.setSingleShot(true);
  retryTimer_.setInterval(1000);
  connect(&readTimer_, &QTimer::timeout, this, [this] { Handle(session_.TimedOut()); });
  connect(&retryTimer_, &QTimer::timeout, this, [this] { Connect(); });
  connect(&socket_, &QTcpSocket::readyRead, this, &TWebLinkClient::ReadLines);
  connect(&socket_, &QTcpSocket::errorOccurred, this, &TWebLinkClient::ConnectFailed);
  connect(&socket_, &QTcpSocket::connected, this, [this] { panel_.WebLinkUp = true; });
  connect(&socket_, &QTcpSocket::disconnected, this, [this] {
    panel_.WebLinkUp = false;
    readTimer_.stop();
    splitter_.Clear();
    session_.Reset();
  });
}

TWebLinkClient::~TWebLinkClient() {
  // No signal of the dying socket may reach the half-destroyed client.
  socket_.disconnect(this);
  socket_.abort();
  panel_.WebLinkUp = false;
}

std::string TWebLinkClient::ServerProgram() {
  if (!WebServerPath.empty() && paths::FileExists(WebServerPath)) return paths::ToNative(WebServerPath);
  std::string beside = ProgramDir + "quandrel-webserver";
  if (!paths::FileExists(beside)) return {};
  WebServerPath = beside;
  return paths::ToNative(beside);
}

void TWebLinkClient::Start() {
  if (panel_.WebPublishMode == 0) return;
  Stop();
  wanted_ = true;
  serverStarted_ = false;
  Connect();
}

void TWebLinkClient::Stop() {
  wanted_ = false;
  panel_.WebLinkUp = false;
  retryTimer_.stop();
  readTimer_.stop();
  socket_.abort();
  splitter_.Clear();
  session_.Reset();
}

void TWebLinkClient::FollowPublishMode() {
  switch (panel_.WebPublishMode) {
    case 0: Stop(); break;
    case 1: panel_.RunMode ? Start() : Stop(); break;
    case 2: Start(); break;
    default: break;
  }
}

void TWebLinkClient::Check(bool simRunning) {
  if (Connected() || socket_.state() == QAbstractSocket::ConnectingState || retryTimer_.isActive()) return;
  if (panel_.WebPublishMode == 2 || (panel_.WebPublishMode == 1 && simRunning)) Start();
}

void TWebLinkClient::Connect() {
  if (!wanted_) return;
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

void TWebLinkClient::ReadLines() {
  QByteArray bytes = socket_.readAll();
  splitter_.Feed(std::string_view(bytes.constData(), (size_t)bytes.size()));
  while (splitter_.HasLine() && Connected()) Handle(session_.Line(splitter_.TakeLine()));
}

void TWebLinkClient::Handle(TWebLinkSession::TResult result) {
  switch (result) {
    case TWebLinkSession::TResult::Going:
      if (session_.AwaitsOptionalLine()) {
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
