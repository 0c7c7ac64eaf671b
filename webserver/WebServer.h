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
//   /Submit?Client<C>.FPL<P>.<W>=<value>&...            a form of panel P: code 12, then the
//                                                       panel page
//   /TempFiles/<file>                                   a file the program wrote (names match
//                                                       whatever their case)
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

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

  // Connections held at once; more are answered 503 and closed.
  static constexpr int kMaxConnections = 256;
  // A connection that has not sent its request head in this time is closed.
  static constexpr int kHeadTimeoutMs = 30'000;

private:
  struct Response {
    int status = 200;
    QByteArray contentType = "text/html; charset=windows-1252";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
  };

  void OnNewConnection();
  void OnReadyRead(QTcpSocket* s);
  void Handle(QTcpSocket* s, const HttpRequest& r);
  void Front(QTcpSocket* s, bool head, const QList<QPair<QByteArray, QByteArray>>& fields);
  void Details(QTcpSocket* s, bool head, const HttpRequest& r,
               const QList<QPair<QByteArray, QByteArray>>& fields);
  void Submit(QTcpSocket* s, bool head, const HttpRequest& r,
              const QList<QPair<QByteArray, QByteArray>>& fields);
  void TempFile(QTcpSocket* s, bool head, const QByteArray& name);
  // The page of a finished conversation, or the error it ended with.
  void SendPage(QPointer<QTcpSocket> s, bool head, int error, const QList<QByteArray>& lines,
                bool pageSent, const QByteArray& what);
  void Send(QTcpSocket* s, bool head, const Response& r);
  void SendError(QTcpSocket* s, bool head, int status, const QByteArray& detail = {});
  void SendRedirect(QTcpSocket* s, bool head, const QByteArray& location);

  ProgramLink& link_;
  QString tempFilesDir_;
  QTcpServer server_;
  QHash<QTcpSocket*, QByteArray> buffers_;  // what each connection has sent before its head ended
  int nextClient_ = 1;
};

}  // namespace web
