#include "webserver/ProgramLink.h"

#include <QHostAddress>

#include "weblink/WebLinkKey.h"
#include "weblink/WebLinkProtocol.h"
#include "webserver/HttpRequest.h"

namespace web {
namespace {

QByteArray Bytes(std::string_view v) {
  return QByteArray(v.data(), static_cast<qsizetype>(v.size()));
}

}  // namespace

ProgramLink::ProgramLink(QByteArray baseDir, int answerTimeoutMs, QByteArray key, QObject* parent)
    : QObject(parent),
      key_(std::move(key)),
      baseDir_(std::move(baseDir)),
      timeoutMs_(answerTimeoutMs) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &ProgramLink::OnTimeout);
  connect(&server_, &QTcpServer::newConnection, this, &ProgramLink::OnNewConnection);
  // Out of descriptors the server stops accepting for good; it tries again a moment later.
  connect(&server_, &QTcpServer::acceptError, this,
          [this] { QTimer::singleShot(200, this, [this] { server_.resumeAccepting(); }); });
}

ProgramLink::~ProgramLink() {
  if (socket_) socket_->disconnect(this);
  for (QTcpSocket* s : opening_.keys()) s->disconnect(this);
}

bool ProgramLink::Listen(quint16 port, QString* error) {
  if (server_.listen(QHostAddress::LocalHost, port)) return true;
  if (error) *error = server_.errorString();
  return false;
}

bool ProgramLink::Connected() const {
  return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

void ProgramLink::Run(QList<LinkStep> steps, Done done) {
  // A line break inside a request line would make the rest of it a request of its own.
  for (const LinkStep& s : steps) {
    if (s.text.contains('\n') || s.text.contains('\r') || s.text.contains('\0')) {
      done(LinkResult{.error = 400});
      return;
    }
  }
  if (!Connected() || jobs_.size() >= kMaxWaiting) {
    done(LinkResult{.error = 503});
    return;
  }
  jobs_.push_back(Job{std::move(steps), std::move(done)});
  StartNext();
}

void ProgramLink::SendShutDown() {
  if (!Connected()) return;
  socket_->write(Bytes(weblink::kRequestShutDown) + "\r\n");
  socket_->waitForBytesWritten(1000);
  Drop(503);
}

void ProgramLink::OnNewConnection() {
  while (QTcpSocket* s = server_.nextPendingConnection()) {
    if (s->state() != QAbstractSocket::ConnectedState) {
      s->deleteLater();
      continue;
    }
    connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    if (opening_.size() >= kMaxOpening) {
      s->abort();
      continue;
    }
    // Anyone on this computer can connect here: a connection is the program only once it has
    // proved that it holds the key. Until then it takes nothing from the program it replaces.
    Opening& o = opening_[s];
    o.challenge = weblink::NewSecret();
    s->setReadBufferSize(1024);
    connect(s, &QObject::destroyed, this, [this, s] { opening_.remove(s); });
    connect(s, &QTcpSocket::readyRead, this, [this, s] {
      while (opening_.contains(s) && s->canReadLine()) {
        QByteArray line = s->readLine(512);
        if (!line.endsWith('\n')) {  // longer than any proof
          s->abort();
          return;
        }
        OpeningLine(s, line.trimmed());
      }
      if (opening_.contains(s) && s->bytesAvailable() >= 512) s->abort();
    });
    QTimer::singleShot(weblink::kWebLinkOpenTimeoutMs, s, [this, s] {
      if (opening_.contains(s)) s->abort();
    });
    s->write(Bytes(weblink::kRequestKey) + "\r\n" + o.challenge + "\r\n");
    s->flush();  // out before anything the peer sends can end the connection
  }
}

void ProgramLink::OpeningLine(QTcpSocket* s, const QByteArray& line) {
  Opening& o = opening_[s];
  if (line.isEmpty()) return;
  if (o.buffer.isEmpty()) {
    // The program's proof first; its own challenge follows.
    if (!weblink::SameProof(line, weblink::Proof(key_, "program", o.challenge))) {
      s->abort();
      return;
    }
    o.buffer = line;
    return;
  }
  if (line.size() != 64) {
    s->abort();
    return;
  }
  s->write(weblink::Proof(key_, "server", line) + "\r\n");
  Adopt(s);
}

void ProgramLink::Adopt(QTcpSocket* s) {
  opening_.remove(s);
  s->disconnect(this);
  s->setReadBufferSize(0);
  // A newer connection that holds the key is the program linking again; the older one belonged
  // to a link it has given up.
  if (socket_) Drop(502);
  socket_ = s;
  buffer_.clear();
  servedClient_ = -1;
  connect(s, &QTcpSocket::readyRead, this, &ProgramLink::OnReadyRead);
  connect(s, &QTcpSocket::disconnected, this, [this, s] { OnDisconnected(s); });
  emit ProgramConnected();
  StartNext();
  if (s->bytesAvailable()) OnReadyRead();
}

void ProgramLink::OnDisconnected(QTcpSocket* s) {
  if (s != socket_) return;
  Drop(502);
}

void ProgramLink::OnReadyRead() {
  if (!socket_) return;
  buffer_.append(socket_->readAll());
  while (socket_) {
    qsizetype lf = buffer_.indexOf('\n');
    if (lf < 0) {
      if (buffer_.size() > kMaxLine) Drop(502);
      return;
    }
    QByteArray line = buffer_.left(lf);
    buffer_.remove(0, lf + 1);
    if (line.endsWith('\r')) line.chop(1);
    if (line.size() > kMaxLine) {
      Drop(502);
      return;
    }
    Feed(line);
  }
}

void ProgramLink::OnTimeout() {
  // The program may still answer later; its lines would then be taken for the next request's.
  // Only a new connection puts both sides in step again.
  Drop(504);
}

void ProgramLink::StartNext() {
  if (running_ || jobs_.empty() || !Connected()) return;
  running_ = true;
  Advance();
}

void ProgramLink::Advance() {
  Job& job = jobs_.front();
  while (job.step < job.steps.size()) {
    const LinkStep& s = job.steps[job.step];
    switch (s.kind) {
      case LinkStep::Name:
        if (s.number == servedClient_) break;
        WriteLine(Bytes(weblink::kRequestName));
        WriteLine(baseDir_);
        expect_ = Expect::Caption;
        timer_.start(timeoutMs_);
        return;
      case LinkStep::Action:
        WriteLine(Bytes(weblink::kRequestAction));
        WriteLine(s.text);
        WriteLine(QByteArray::number(s.number));
        break;
      case LinkStep::Page:
        WriteLine(Bytes(weblink::kRequestPage) + QByteArray::number(s.number));
        WriteLine(s.text);
        job.result.lines.clear();
        job.result.pageSent = false;
        expect_ = Expect::Count;
        timer_.start(timeoutMs_);
        return;
    }
    ++job.step;
  }
  Finish(0);
}

void ProgramLink::Feed(const QByteArray& line) {
  if (!running_ || expect_ == Expect::Nothing) return;  // nothing was asked: not an answer
  timer_.start(timeoutMs_);
  Job& job = jobs_.front();
  switch (expect_) {
    case Expect::Nothing: return;
    case Expect::Caption:
      caption_ = line;
      expect_ = Expect::OldClient;
      return;
    case Expect::OldClient:
      servedClient_ = job.steps[job.step].number;
      WriteLine(QByteArray::number(servedClient_));
      break;
    case Expect::Count: {
      if (line.trimmed().isEmpty()) return;  // a required line: empty ones are skipped
      std::optional<int> n = DecimalNumber(line.trimmed(), kMaxPageLines);
      if (!n) {
        Drop(502);
        return;
      }
      remaining_ = *n;
      pageBytes_ = 0;
      if (remaining_ > 0) {
        expect_ = Expect::PageLine;
        return;
      }
      WriteLine(Bytes(weblink::kWebLinkPageAck));
      job.result.pageSent = true;
      break;
    }
    case Expect::PageLine:
      pageBytes_ += line.size() + 2;
      if (pageBytes_ > kMaxPageBytes) {
        Drop(502);
        return;
      }
      job.result.lines.append(line);
      if (--remaining_ > 0) return;
      WriteLine(Bytes(weblink::kWebLinkPageAck));
      job.result.pageSent = true;
      break;
  }
  expect_ = Expect::Nothing;
  timer_.stop();
  ++job.step;
  Advance();
}

void ProgramLink::WriteLine(const QByteArray& line) {
  if (socket_) socket_->write(line + "\r\n");
}

void ProgramLink::Finish(int error) {
  timer_.stop();
  expect_ = Expect::Nothing;
  running_ = false;
  Job job = std::move(jobs_.front());
  jobs_.pop_front();
  job.result.error = error;
  job.done(job.result);
  StartNext();
}

void ProgramLink::Drop(int error) {
  timer_.stop();
  expect_ = Expect::Nothing;
  bool wasRunning = running_;
  running_ = false;
  if (QTcpSocket* s = socket_) {
    socket_ = nullptr;
    s->disconnect(this);
    s->abort();
    s->deleteLater();
    emit ProgramDisconnected();
  }
  buffer_.clear();
  servedClient_ = -1;
  std::deque<Job> failed;
  failed.swap(jobs_);
  bool first = true;
  for (Job& j : failed) {
    j.result.error = first && wasRunning ? error : 503;
    first = false;
    j.done(j.result);
  }
}

}  // namespace web
