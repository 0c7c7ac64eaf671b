#include "webserver/WebServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include <climits>
#include <optional>

#include "panel/framework/WebLinkProtocol.h"
#include "webserver/ProgramLink.h"

namespace web {
namespace {

using Fields = QList<QPair<QByteArray, QByteArray>>;

// The largest file served from TempFiles (snapshots are far smaller).
constexpr qint64 kMaxServedFile = 64 << 20;

QByteArray ReasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 303: return "See Other";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 414: return "URI Too Long";
    case 431: return "Request Header Fields Too Large";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    default: return "Error";
  }
}

QByteArray ErrorExplanation(int status) {
  switch (status) {
    case 400: return "The request is not one this server understands.";
    case 404: return "There is no such page.";
    case 405: return "Only GET and HEAD are answered.";
    case 414: return "The address is too long.";
    case 431: return "The request head is too long.";
    case 502: return "The program's answer did not follow the web link's protocol.";
    case 503: return "No program is connected: start a project that publishes its front panel.";
    case 504: return "The program did not answer in time.";
    case 505: return "Only HTTP/1.0 and HTTP/1.1 are answered.";
    default: return {};
  }
}

std::optional<QByteArray> Field(const Fields& fields, const char* name) {
  for (const auto& [k, v] : fields)
    if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
  return std::nullopt;
}

std::optional<int> NumberField(const Fields& fields, const char* name, int max) {
  std::optional<QByteArray> v = Field(fields, name);
  if (!v) return std::nullopt;
  return DecimalNumber(v->trimmed(), max);
}

QByteArray FrontLink(int client, int panel) {
  return "/Front?ClientNo=" + QByteArray::number(client) + "&FPLNo=" + QByteArray::number(panel);
}

QByteArray ContentType(const QString& file) {
  QString ext = QFileInfo(file).suffix().toLower();
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "png") return "image/png";
  if (ext == "gif") return "image/gif";
  if (ext == "htm" || ext == "html") return "text/html";
  if (ext == "txt") return "text/plain";
  return "application/octet-stream";
}

}  // namespace

QString FindServedFile(const QString& folder, const QByteArray& name) {
  if (name.isEmpty() || name == "." || name == ".." || name.contains('/') || name.contains('\\') ||
      name.contains('\0'))
    return {};
  QString wanted = QString::fromUtf8(name);
  QDir dir(folder);
  const QStringList files = dir.entryList(QDir::Files | QDir::NoSymLinks | QDir::Hidden);
  if (files.contains(wanted)) return dir.filePath(wanted);
  for (const QString& f : files)
    if (f.compare(wanted, Qt::CaseInsensitive) == 0) return dir.filePath(f);
  return {};
}

WebServer::WebServer(ProgramLink& link, QString tempFilesDir, QObject* parent)
    : QObject(parent), link_(link), tempFilesDir_(std::move(tempFilesDir)) {
  connect(&server_, &QTcpServer::newConnection, this, &WebServer::OnNewConnection);
}

bool WebServer::Listen(const QHostAddress& address, quint16 port, QString* error) {
  if (server_.listen(address, port)) return true;
  if (error) *error = server_.errorString();
  return false;
}

void WebServer::OnNewConnection() {
  while (QTcpSocket* s = server_.nextPendingConnection()) {
    connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    connect(s, &QObject::destroyed, this, [this, s] { buffers_.remove(s); });
    if (buffers_.size() >= kMaxConnections) {
      SendError(s, false, 503, "Too many connections.");
      continue;
    }
    buffers_.insert(s, {});
    connect(s, &QTcpSocket::readyRead, this, [this, s] { OnReadyRead(s); });
    // A connection that never finishes its request head does not hold a place for ever.
    QTimer::singleShot(kHeadTimeoutMs, s, [this, s] {
      if (buffers_.contains(s)) {
        buffers_.remove(s);
        s->abort();
      }
    });
  }
}

void WebServer::OnReadyRead(QTcpSocket* s) {
  auto it = buffers_.find(s);
  if (it == buffers_.end()) {
    s->readAll();  // the request is being answered; anything after it is not read
    return;
  }
  it->append(s->readAll());
  ParseResult p = ParseRequestHead(*it);
  if (p.state == ParseResult::NeedMore) return;
  buffers_.remove(s);
  if (p.state == ParseResult::Bad) {
    SendError(s, false, p.status);
    return;
  }
  Handle(s, p.request);
}

void WebServer::Handle(QTcpSocket* s, const HttpRequest& r) {
  bool head = r.method == "HEAD";
  if (r.method != "GET" && !head) {
    Response resp;
    resp.status = 405;
    resp.headers.append(qMakePair(QByteArray("Allow"), QByteArray("GET, HEAD")));
    resp.body = "<html><body><h1>405 " + ReasonPhrase(405) + "</h1><p>" + ErrorExplanation(405) +
                "</p></body></html>\r\n";
    Send(s, false, resp);
    return;
  }
  std::optional<QByteArray> path = PercentDecode(r.path, false);
  std::optional<Fields> fields = QueryFields(r.query);
  if (!path || !fields) {
    SendError(s, head, 400);
    return;
  }
  // The pages link their pictures as "\TempFiles\name.jpg".
  path->replace('\\', '/');
  if (*path == "/") {
    int client = nextClient_;
    nextClient_ = nextClient_ == INT_MAX ? 1 : nextClient_ + 1;
    SendRedirect(s, head, FrontLink(client, 0));
  } else if (path->compare("/Front", Qt::CaseInsensitive) == 0) {
    Front(s, head, *fields);
  } else if (head && (path->compare("/Details", Qt::CaseInsensitive) == 0 ||
                      path->compare("/Submit", Qt::CaseInsensitive) == 0)) {
    // These act on the panel; a HEAD request must change nothing.
    Response resp;
    resp.status = 405;
    resp.headers.append(qMakePair(QByteArray("Allow"), QByteArray("GET")));
    Send(s, true, resp);
  } else if (path->compare("/Details", Qt::CaseInsensitive) == 0) {
    Details(s, head, r, *fields);
  } else if (path->compare("/Submit", Qt::CaseInsensitive) == 0) {
    Submit(s, head, r, *fields);
  } else if (path->startsWith("/TempFiles/") || path->toLower().startsWith("/tempfiles/")) {
    TempFile(s, head, path->mid(11));
  } else {
    SendError(s, head, 404);
  }
}

void WebServer::Front(QTcpSocket* s, bool head, const Fields& fields) {
  std::optional<int> client = NumberField(fields, "ClientNo", INT_MAX);
  std::optional<int> panel = NumberField(fields, "FPLNo", INT_MAX);
  if (!client || !panel) {
    SendError(s, head, 400, "A panel page needs ClientNo and FPLNo.");
    return;
  }
  QByteArray what = "panel " + QByteArray::number(*panel);
  link_.Run({{LinkStep::Name, *client}, {LinkStep::Page, *panel}},
            [this, p = QPointer<QTcpSocket>(s), head, what](const LinkResult& res) {
              SendPage(p, head, res.error, res.lines, res.pageSent, what);
            });
}

void WebServer::Details(QTcpSocket* s, bool head, const HttpRequest& r, const Fields& fields) {
  std::optional<int> client = NumberField(fields, "ClientNo", INT_MAX);
  std::optional<int> panel = NumberField(fields, "FPLNo", INT_MAX);
  std::optional<int> action = NumberField(fields, "Action", 255);
  std::optional<QByteArray> control = Field(fields, "Control");
  if (!client || !panel || !action || !control || control->isEmpty()) {
    SendError(s, head, 400, "An element's page needs ClientNo, FPLNo, Control and Action.");
    return;
  }
  QPointer<QTcpSocket> p(s);
  if (*action == weblink::kActionRefresh) {
    QByteArray what = "element " + *control;
    link_.Run({{LinkStep::Name, *client},
               {LinkStep::Action, weblink::kActionRefresh, r.query},
               {LinkStep::Page, *panel, *control}},
              [this, p, head, what](const LinkResult& res) {
                SendPage(p, head, res.error, res.lines, res.pageSent, what);
              });
    return;
  }
  // After any other action the panel page is shown under its own address, so that the
  // browser's refresh of it does not apply the action again.
  QByteArray back = FrontLink(*client, *panel);
  link_.Run({{LinkStep::Name, *client}, {LinkStep::Action, *action, r.query}},
            [this, p, head, back](const LinkResult& res) {
              if (!p) return;
              if (res.error) SendError(p, head, res.error);
              else SendRedirect(p, head, back);
            });
}

void WebServer::Submit(QTcpSocket* s, bool head, const HttpRequest& r, const Fields& fields) {
  // Form fields are named "Client" + client + ".FPL" + panel + "." + the element's web name.
  static const QRegularExpression name("^Client(\\d{1,10})\\.FPL(\\d{1,10})\\.",
                                       QRegularExpression::CaseInsensitiveOption);
  std::optional<int> client, panel;
  for (const auto& [k, v] : fields) {
    QRegularExpressionMatch m = name.match(QString::fromLatin1(k));
    if (!m.hasMatch()) continue;
    client = DecimalNumber(m.captured(1).toLatin1(), INT_MAX);
    panel = DecimalNumber(m.captured(2).toLatin1(), INT_MAX);
    break;
  }
  if (!client || !panel) {
    SendError(s, head, 400, "A form's fields name their client and panel.");
    return;
  }
  QByteArray back = FrontLink(*client, *panel);
  link_.Run({{LinkStep::Name, *client}, {LinkStep::Action, weblink::kActionSubmit, r.query}},
            [this, p = QPointer<QTcpSocket>(s), head, back](const LinkResult& res) {
              if (!p) return;
              if (res.error) SendError(p, head, res.error);
              else SendRedirect(p, head, back);
            });
}

void WebServer::TempFile(QTcpSocket* s, bool head, const QByteArray& name) {
  QString path = FindServedFile(tempFilesDir_, name);
  QFile f(path);
  if (path.isEmpty() || f.size() > kMaxServedFile || !f.open(QIODevice::ReadOnly)) {
    SendError(s, head, 404);
    return;
  }
  Response r;
  r.contentType = ContentType(path);
  r.body = f.readAll();
  Send(s, head, r);
}

void WebServer::SendPage(QPointer<QTcpSocket> s, bool head, int error,
                         const QList<QByteArray>& lines, bool pageSent, const QByteArray& what) {
  if (!s) return;  // the browser has gone
  if (error) {
    SendError(s, head, error);
    return;
  }
  // The program answers an unknown panel or element with no lines at all.
  if (!pageSent || lines.isEmpty()) {
    SendError(s, head, 404, "The program has no " + what + ".");
    return;
  }
  Response r;
  r.body = "<html>\r\n" + lines.join("\r\n") + "\r\n</html>\r\n";
  Send(s, head, r);
}

void WebServer::Send(QTcpSocket* s, bool head, const Response& r) {
  QByteArray out =
      "HTTP/1.1 " + QByteArray::number(r.status) + " " + ReasonPhrase(r.status) + "\r\n";
  out += "Content-Type: " + r.contentType + "\r\n";
  out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
  out += "Cache-Control: no-cache\r\nConnection: close\r\n";
  for (const auto& [k, v] : r.headers) out += k + ": " + v + "\r\n";
  out += "\r\n";
  if (!head) out += r.body;
  s->write(out);
  s->disconnectFromHost();
}

void WebServer::SendError(QTcpSocket* s, bool head, int status, const QByteArray& detail) {
  Response r;
  r.status = status;
  QByteArray text = detail.isEmpty() ? ErrorExplanation(status) : detail;
  r.body = "<html><head><title>" + QByteArray::number(status) + " " + ReasonPhrase(status) +
           "</title></head><body><h1>" + QByteArray::number(status) + " " + ReasonPhrase(status) +
           "</h1><p>" + HtmlEscape(text) + "</p></body></html>\r\n";
  Send(s, head, r);
}

void WebServer::SendRedirect(QTcpSocket* s, bool head, const QByteArray& location) {
  Response r;
  r.status = 303;
  r.headers.append(qMakePair(QByteArray("Location"), location));
  r.body = "<html><body><a href=\"" + HtmlEscape(location) + "\">" + HtmlEscape(location) +
           "</a></body></html>\r\n";
  Send(s, head, r);
}

}  // namespace web
