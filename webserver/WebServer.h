#pragma once
// The browsers' side: a small HTTP/1.1 server that answers every request on its own connection
// (one request per connection). Panel pages, element pages, actions and form submissions go
// through the program link; snapshots and the other files the program writes are served from
// the "TempFiles" folder.
//
//   /                                                   a new client number: to its panel 0
//   /Front?ClientNo=C&FPLNo=P                           the page of panel P for client C
//   /Details?ClientNo=C&FPLNo=P&Control=W&Action=A      action A on element W; action 1 (a new
//                                                       snapshot) shows the element's own page,
//                                                       any other goes back to the panel page
//   POST /Submit, body Client<C>.FPL<P>.<W>=<value>&... a form of panel P: code 12, then the
//                                                       panel page
//   /TempFiles/<file>                                   a file the program wrote (names match
//                                                       whatever their case)
//
// Only this computer's browsers, or those on the network it listens on, may drive the panel,
// not the pages they happen to show: a request must name this server's address and port as its
// Host (a page of another site that had its name resolved to this address gets nothing), a
// request one site sends to another (Origin, Sec-Fetch-Site) is refused, and what changes the
// panel (an action other than 1, a form) comes by POST with the token of a page this server
// served. The pages carry a script that sends their links' actions and their forms that way.
#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <deque>
#include <memory>

#include "webserver/HttpRequest.h"

namespace web {

class ProgramLink;

// The file of `folder` named `name` whatever the case of its letters (an exact match first);
// empty when there is none, or when the name is not a plain file name.
QString FindServedFile(const QString& folder, const QByteArray& name);

class WebServer : public QObject {
  Q_OBJECT
public:
  WebServer(ProgramLink& link, QString tempFilesDir, QObject* parent = nullptr);
  bool Listen(const QHostAddress& address, quint16 port, QString* error);
  quint16 Port() const { return server_.serverPort(); }

  // Connections held at once, until the last byte of their answer is written; more are answered
  // 503 and closed. Fewer when the process may open few descriptors (MaxConnections()).
  static constexpr int kMaxConnections = 256;
  // Connections of one address held at once: one client does not lock the others out.
  static constexpr int kMaxPerAddress = 32;
  // A connection that has not sent its request head (and body) in this time is closed.
  static constexpr int kHeadTimeoutMs = 30'000;
  // A connection that takes no byte of its answer in this time is closed (SetWriteTimeout).
  static constexpr int kWriteTimeoutMs = 30'000;
  // The largest form body taken.
  static constexpr qsizetype kMaxBody = 64 * 1024;
  // Page tokens kept: a form or link of one of the pages last served is taken.
  static constexpr int kPageTokens = 4096;
  // The name of the form field that carries the page's token.
  static constexpr const char* kTokenField = "PageToken";

  int MaxConnections() const { return maxConnections_; }
  void SetWriteTimeout(int ms) { writeTimeoutMs_ = ms; }

private:
  struct Response {
    int status = 200;
    QByteArray contentType = "text/html; charset=windows-1252";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
  };
  // What one connection holds until it is closed.
  struct Connection {
    enum Phase { Head, Body, Answering, Writing } phase = Head;
    QByteArray bytes;       // the head (and body) as far as it has come
    qsizetype scanned = 0;  // bytes of `bytes` searched for the end of the head
    HttpRequest request;
    qsizetype bodyLength = 0;
    QString address;              // the peer's, for the limit per address
    std::shared_ptr<QFile> file;  // a file being sent
    qint64 fileLeft = 0;
    QTimer* timer = nullptr;  // the head's, then the write's time-out; owned by the socket
  };

  void OnNewConnection();
  void OnReadyRead(QTcpSocket* s);
  void OnBytesWritten(QTcpSocket* s);
  void Forget(QTcpSocket* s);
  void Handle(QTcpSocket* s, const HttpRequest& r, const QByteArray& body);
  // Whether the request is one this server may answer; else it is answered with the refusal.
  bool Admitted(QTcpSocket* s, const HttpRequest& r, bool head);
  void Front(QTcpSocket* s, bool head, const QList<QPair<QByteArray, QByteArray>>& fields);
  void Details(QTcpSocket* s, bool head, const QByteArray& query,
               const QList<QPair<QByteArray, QByteArray>>& fields);
  void Submit(QTcpSocket* s, const QByteArray& query,
              const QList<QPair<QByteArray, QByteArray>>& fields);
  void TempFile(QTcpSocket* s, bool head, const QByteArray& name);
  // The page of a finished conversation, or the error it ended with.
  void SendPage(QPointer<QTcpSocket> s, bool head, int error, const QList<QByteArray>& lines,
                bool pageSent, const QByteArray& what);
  void Send(QTcpSocket* s, bool head, const Response& r);
  void SendError(QTcpSocket* s, bool head, int status, const QByteArray& detail = {});
  void SendRedirect(QTcpSocket* s, bool head, const QByteArray& location);
  // The head of an answer; the connection then waits for its last byte to be taken.
  void StartAnswer(QTcpSocket* s, const QByteArray& bytes);
  void SendFileChunk(QTcpSocket* s);
  // A new token for a page, kept among the last kPageTokens.
  QByteArray NewToken();

  ProgramLink& link_;
  QString tempFilesDir_;
  QTcpServer server_;
  QHash<QTcpSocket*, Connection> connections_;
  QHash<QString, int> perAddress_;
  int maxConnections_ = kMaxConnections;
  int writeTimeoutMs_ = kWriteTimeoutMs;
  QSet<QByteArray> tokens_;
  std::deque<QByteArray> tokenOrder_;
  int nextClient_ = 1;
};

}  // namespace web
