#include "webserver/WebServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <climits>
#include <optional>

#include "weblink/WebLinkKey.h"
#include "weblink/WebLinkProtocol.h"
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
    case 403: return "Forbidden";
    case 405: return "Method Not Allowed";
    case 413: return "Content Too Large";
    case 415: return "Unsupported Media Type";
    case 421: return "Misdirected Request";
    case 501: return "Not Implemented";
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
    case 405: return "Only GET, HEAD and the pages' own POST are answered.";
    case 413: return "The form is too long.";
    case 415: return "Forms are taken URL-encoded only.";
    case 501: return "Bodies are taken with a Content-Length only.";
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

// Put at the top of every page: its links to actions and its forms go by POST with the page's
// token. A link's action 1 (a snapshot) stays a plain link.
QByteArray PageScript(const QByteArray& token) {
  return "<script>(function(){var t='" + token + R"js(';
function tok(f){var i=document.createElement('input');i.type='hidden';i.name='PageToken';i.value=t;f.appendChild(i);}
function at(u,p){u=new URL(u,location.href);return u.origin===location.origin&&u.pathname.toLowerCase()===p?u:null;}
document.addEventListener('click',function(e){if(e.defaultPrevented||e.button)return;
var a=e.target.closest&&e.target.closest('a[href],area[href]');var u=a&&at(a.href,'/details');
if(!u||/(^\?|&)action=0*1(&|$)/i.test(u.search))return;e.preventDefault();
var f=document.createElement('form');f.method='post';f.action=u.href;tok(f);document.body.appendChild(f);f.submit();},true);
document.addEventListener('submit',function(e){var f=e.target;if(!at(f.action,'/submit'))return;f.method='post';tok(f);},true);
})();</script>)js";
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

// Closes at once and resets the connection: what the peer has not taken is thrown away instead
// of being kept by the system for a peer that does not read.
void Cut(QTcpSocket* s) {
  if (qintptr fd = s->socketDescriptor(); fd >= 0) {
    linger l{1, 0};
    ::setsockopt(static_cast<int>(fd), SOL_SOCKET, SO_LINGER, &l, sizeof l);
  }
  s->abort();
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
  // Out of descriptors the listener stops accepting for good: it tries again a moment later,
  // when answered connections have given theirs back.
  connect(&server_, &QTcpServer::acceptError, this,
          [this] { QTimer::singleShot(200, this, [this] { server_.resumeAccepting(); }); });
  // Each connection may hold a second descriptor for the file it sends; some stay for the
  // program's link and the process itself.
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    long room = (static_cast<long>(limit.rlim_cur) - 48) / 2;
    maxConnections_ = static_cast<int>(std::clamp<long>(room, 4, kMaxConnections));
  }
}

bool WebServer::Listen(const QHostAddress& address, quint16 port, QString* error) {
  if (server_.listen(address, port)) return true;
  if (error) *error = server_.errorString();
  return false;
}

void WebServer::OnNewConnection() {
  while (QTcpSocket* s = server_.nextPendingConnection()) {
    // Out of descriptors a connection can come without its socket set up: it would never end.
    if (s->state() != QAbstractSocket::ConnectedState) {
      s->deleteLater();
      continue;
    }
    connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    QString address = s->peerAddress().toString();
    if (connections_.size() >= maxConnections_ || perAddress_.value(address) >= kMaxPerAddress) {
      // Told why, without reading it; a peer that does not take even that is cut off.
      s->write(
          "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n"
          "Retry-After: 5\r\n\r\n");
      s->disconnectFromHost();
      QTimer::singleShot(5000, s, [s] { Cut(s); });
      continue;
    }
    Connection& c = connections_[s];
    c.address = address;
    ++perAddress_[address];
    // Qt reads no further ahead than this; the head and body are limited on top.
    s->setReadBufferSize(16 * 1024);
    connect(s, &QObject::destroyed, this, [this, s] { Forget(s); });
    connect(s, &QTcpSocket::readyRead, this, [this, s] { OnReadyRead(s); });
    connect(s, &QTcpSocket::bytesWritten, this, [this, s] { OnBytesWritten(s); });
    // A connection that never finishes its request does not hold a place for ever; the same
    // timer then bounds the wait for the browser to take its answer.
    c.timer = new QTimer(s);
    c.timer->setSingleShot(true);
    connect(c.timer, &QTimer::timeout, s, [s] { Cut(s); });
    c.timer->start(kHeadTimeoutMs);
  }
}

void WebServer::Forget(QTcpSocket* s) {
  auto it = connections_.find(s);
  if (it == connections_.end()) return;
  if (--perAddress_[it->address] <= 0) perAddress_.remove(it->address);
  connections_.erase(it);
}

void WebServer::OnReadyRead(QTcpSocket* s) {
  auto it = connections_.find(s);
  if (it == connections_.end()) return;
  Connection& c = *it;
  if (c.phase != Connection::Head && c.phase != Connection::Body) {
    s->skip(s->bytesAvailable());  // the request is being answered; anything after it is not read
    return;
  }
  qsizetype room =
      (c.phase == Connection::Head ? kMaxRequestHead : c.bodyLength) + 1 - c.bytes.size();
  c.bytes.append(s->read(std::max<qsizetype>(room, 0)));
  if (c.phase == Connection::Head) {
    ParseResult p = ParseRequestHead(c.bytes, &c.scanned);
    if (p.state == ParseResult::NeedMore) return;
    if (p.state == ParseResult::Bad) {
      c.phase = Connection::Answering;
      SendError(s, false, p.status);
      return;
    }
    c.request = p.request;
    c.bytes.remove(0, p.request.headLength);
    // Only a form comes with a body; anything else's is not read.
    std::optional<QByteArray> length = c.request.Header("Content-Length");
    int bad = 0;
    if (c.request.Header("Transfer-Encoding")) bad = 501;
    else if (c.request.HeaderCount("Content-Length") > 1) bad = 400;
    else if (length && !DecimalNumber(*length, INT_MAX)) bad = 400;
    else if (length && *DecimalNumber(*length, INT_MAX) > kMaxBody) bad = 413;
    if (bad) {
      c.phase = Connection::Answering;
      SendError(s, false, bad);
      return;
    }
    c.bodyLength = c.request.method == "POST" && length ? *DecimalNumber(*length, INT_MAX) : 0;
    if (c.request.method != "POST") c.bytes.clear();
    c.phase = Connection::Body;
  }
  if (c.bytes.size() < c.bodyLength) {
    if (s->bytesAvailable()) OnReadyRead(s);
    return;
  }
  c.bytes.truncate(c.bodyLength);
  c.phase = Connection::Answering;
  c.timer->stop();
  QByteArray body = std::move(c.bytes);
  c.bytes.clear();
  HttpRequest r = c.request;
  Handle(s, r, body);
}

// The answer's bytes go out as the browser takes them: a file a chunk at a time, and the
// connection is closed once all is written, or when the browser takes nothing for a while.
void WebServer::OnBytesWritten(QTcpSocket* s) {
  auto it = connections_.find(s);
  if (it == connections_.end() || it->phase != Connection::Writing) return;
  it->timer->start(writeTimeoutMs_);
  if (it->file) SendFileChunk(s);
}

void WebServer::StartAnswer(QTcpSocket* s, const QByteArray& bytes) {
  auto it = connections_.find(s);
  s->write(bytes);
  if (it == connections_.end()) {
    s->disconnectFromHost();
    return;
  }
  it->phase = Connection::Writing;
  it->timer->start(writeTimeoutMs_);
  if (it->file) SendFileChunk(s);
  else s->disconnectFromHost();
}

void WebServer::SendFileChunk(QTcpSocket* s) {
  constexpr qint64 kChunk = 64 * 1024;
  Connection& c = connections_[s];
  while (c.fileLeft > 0 && s->bytesToWrite() < kChunk) {
    QByteArray part = c.file->read(std::min(kChunk, c.fileLeft));
    if (part.isEmpty()) {
      // Cut shorter than its length said while it was sent: the browser must not take the
      // answer as complete.
      Cut(s);
      return;
    }
    c.fileLeft -= part.size();
    s->write(part);
  }
  if (c.fileLeft > 0) return;
  c.file.reset();
  s->disconnectFromHost();
}

QByteArray WebServer::NewToken() {
  QByteArray t = weblink::NewSecret().left(32);
  tokens_.insert(t);
  tokenOrder_.push_back(t);
  if (tokenOrder_.size() > static_cast<size_t>(kPageTokens)) {
    tokens_.remove(tokenOrder_.front());
    tokenOrder_.pop_front();
  }
  return t;
}

bool WebServer::Admitted(QTcpSocket* s, const HttpRequest& r, bool head) {
  // The Host the browser asked for must be this server as the connection reached it: a name
  // that another site had resolved to this address is not.
  QHostAddress local = s->localAddress();
  bool mapped = false;
  if (quint32 v4 = local.toIPv4Address(&mapped); mapped) local = QHostAddress(v4);
  QByteArray port = QByteArray::number(s->localPort());
  QByteArray literal = local.protocol() == QAbstractSocket::IPv6Protocol
                           ? "[" + local.toString().toLatin1() + "]"
                           : local.toString().toLatin1();
  QList<QByteArray> names{literal};
  if (local.isLoopback()) names.append("localhost");
  std::optional<QByteArray> host = r.Header("Host");
  bool hostOk = false;
  for (const QByteArray& n : names) {
    if (!host) break;
    if (host->compare(n + ":" + port, Qt::CaseInsensitive) == 0) hostOk = true;
    if (port == "80" && host->compare(n, Qt::CaseInsensitive) == 0) hostOk = true;
  }
  if (!hostOk) {
    SendError(
        s, head, 421,
        "This server answers only requests addressed to http://" + literal + ":" + port + "/.");
    return false;
  }
  // A request that one site's page sends to another.
  std::optional<QByteArray> origin = r.Header("Origin");
  std::optional<QByteArray> site = r.Header("Sec-Fetch-Site");
  bool crossSite = (origin && origin->compare("http://" + *host, Qt::CaseInsensitive) != 0) ||
                   (site && *site != "same-origin" && *site != "none");
  if (crossSite) {
    SendError(s, head, 403, "Requests from the pages of other sites are not answered.");
    return false;
  }
  return true;
}

void WebServer::Handle(QTcpSocket* s, const HttpRequest& r, const QByteArray& body) {
  bool head = r.method == "HEAD";
  bool post = r.method == "POST";
  if (r.method != "GET" && !head && !post) {
    Response resp;
    resp.status = 405;
    resp.headers.append(qMakePair(QByteArray("Allow"), QByteArray("GET, HEAD, POST")));
    resp.body = "<html><body><h1>405 " + ReasonPhrase(405) + "</h1><p>" + ErrorExplanation(405) +
                "</p></body></html>\r\n";
    Send(s, false, resp);
    return;
  }
  if (!Admitted(s, r, head)) return;
  std::optional<QByteArray> path = PercentDecode(r.path, false);
  std::optional<Fields> fields = QueryFields(r.query);
  if (!path || !fields) {
    SendError(s, head, 400);
    return;
  }
  // The pages link their pictures as "\TempFiles\name.jpg".
  path->replace('\\', '/');
  bool details = path->compare("/Details", Qt::CaseInsensitive) == 0;
  bool submit = path->compare("/Submit", Qt::CaseInsensitive) == 0;
  if (post && !details && !submit) {
    Response resp;
    resp.status = 405;
    resp.headers.append(qMakePair(QByteArray("Allow"), QByteArray("GET, HEAD")));
    Send(s, false, resp);
    return;
  }
  // An action changes the panel: it comes by POST from a page of this server, whose token it
  // carries. Action 1 only takes a new snapshot and shows the element's page (which reloads
  // itself), so it may come by GET.
  QByteArray query = r.query;
  if (details || submit) {
    std::optional<int> action = NumberField(*fields, "Action", 255);
    bool safe = details && action == weblink::kActionRefresh && !head;
    if (!post && !safe) {
      Response resp;
      resp.status = 405;
      resp.headers.append(qMakePair(QByteArray("Allow"), QByteArray("POST")));
      resp.body = "<html><body><h1>405 " + ReasonPhrase(405) +
                  "</h1><p>Actions are sent by the panel page's own links and forms.</p>"
                  "</body></html>\r\n";
      Send(s, head, resp);
      return;
    }
    if (post) {
      std::optional<QByteArray> type = r.Header("Content-Type");
      if (!body.isEmpty() &&
          (!type || !type->toLower().startsWith("application/x-www-form-urlencoded"))) {
        SendError(s, false, 415);
        return;
      }
      // The token is taken out; the other fields are the form's, as a query would hold them.
      QList<QByteArray> kept;
      QByteArray token;
      for (const QByteArray& part : body.split('&')) {
        if (part.isEmpty()) continue;
        qsizetype eq = part.indexOf('=');
        if (part.left(eq) == kTokenField) token = part.mid(eq + 1);
        else kept.append(part);
      }
      if (token.isEmpty() || !tokens_.contains(token)) {
        SendError(s, false, 403,
                  "The page this came from is not one this server served: load the panel's "
                  "page again.");
        return;
      }
      if (submit) {
        query = kept.join('&');
        fields = QueryFields(query);
        if (!fields) {
          SendError(s, false, 400);
          return;
        }
      }
    }
  }
  if (*path == "/") {
    int client = nextClient_;
    nextClient_ = nextClient_ == INT_MAX ? 1 : nextClient_ + 1;
    SendRedirect(s, head, FrontLink(client, 0));
  } else if (path->compare("/Front", Qt::CaseInsensitive) == 0) {
    Front(s, head, *fields);
  } else if (details) {
    Details(s, head, query, *fields);
  } else if (submit) {
    Submit(s, query, *fields);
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

void WebServer::Details(QTcpSocket* s, bool head, const QByteArray& query, const Fields& fields) {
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
               {LinkStep::Action, weblink::kActionRefresh, query},
               {LinkStep::Page, *panel, *control}},
              [this, p, head, what](const LinkResult& res) {
                SendPage(p, head, res.error, res.lines, res.pageSent, what);
              });
    return;
  }
  // After any other action the panel page is shown under its own address, so that the
  // browser's refresh of it does not apply the action again.
  QByteArray back = FrontLink(*client, *panel);
  link_.Run({{LinkStep::Name, *client}, {LinkStep::Action, *action, query}},
            [this, p, head, back](const LinkResult& res) {
              if (!p) return;
              if (res.error) SendError(p, head, res.error);
              else SendRedirect(p, head, back);
            });
}

void WebServer::Submit(QTcpSocket* s, const QByteArray& query, const Fields& fields) {
  const bool head = false;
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
  link_.Run({{LinkStep::Name, *client}, {LinkStep::Action, weblink::kActionSubmit, query}},
            [this, p = QPointer<QTcpSocket>(s), head, back](const LinkResult& res) {
              if (!p) return;
              if (res.error) SendError(p, head, res.error);
              else SendRedirect(p, head, back);
            });
}

void WebServer::TempFile(QTcpSocket* s, bool head, const QByteArray& name) {
  QString path = FindServedFile(tempFilesDir_, name);
  auto f = std::make_unique<QFile>(path);
  if (path.isEmpty() || f->size() > kMaxServedFile || !f->open(QIODevice::ReadOnly)) {
    SendError(s, head, 404);
    return;
  }
  // Sent as the browser takes it, not read whole first.
  Response r;
  r.contentType = ContentType(path);
  QByteArray out = "HTTP/1.1 200 OK\r\nContent-Type: " + r.contentType +
                   "\r\nContent-Length: " + QByteArray::number(f->size()) +
                   "\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n";
  auto it = connections_.find(s);
  if (!head && it != connections_.end()) {
    it->fileLeft = f->size();
    it->file = std::move(f);
  }
  StartAnswer(s, out);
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
  r.body = "<html>\r\n" + PageScript(NewToken()) + "\r\n" + lines.join("\r\n") + "\r\n</html>\r\n";
  // The program links its pictures and help file as "\TempFiles\name": browsers that take a
  // backslash for a slash still find them, every other client gets a plain address.
  r.body.replace("\\TempFiles\\", "/TempFiles/");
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
  StartAnswer(s, out);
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
