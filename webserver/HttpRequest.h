#pragma once
// The browser side of the web server: one HTTP/1.x request head read from the bytes a
// connection has sent so far, and the pieces of a URL the routes need. Plain QtCore, so the
// rules on what is a bad request are tested without sockets.
#include <QByteArray>
#include <QList>
#include <QPair>

#include <optional>

namespace web {

// The longest request head taken, empty lines before the request line included; a longer one
// is answered 431.
inline constexpr qsizetype kMaxRequestHead = 16 * 1024;

struct HttpRequest {
  QByteArray method;         // as sent, "GET"
  QByteArray path;           // the target before "?", still percent-encoded
  QByteArray query;          // the target after "?", still percent-encoded; empty without one
  QByteArray version;        // "HTTP/1.1"
  qsizetype headLength = 0;  // bytes of the head, the empty line included
  QList<QPair<QByteArray, QByteArray>> headers;  // names as sent, values without outer blanks

  // The value of the header named `name` (whatever its case); nothing when it is missing.
  std::optional<QByteArray> Header(const char* name) const;
  // How many headers are named `name`.
  int HeaderCount(const char* name) const;
};

struct ParseResult {
  enum State { NeedMore, Complete, Bad } state = NeedMore;
  HttpRequest request;  // when Complete
  int status = 0;       // when Bad: the status to answer with (400, 414, 431, 505)
};

// Reads the request head at the start of `bytes`. A head with a bare LF as line end is taken;
// anything else that does not follow the grammar is Bad. With `scanned`, the bytes before it
// are known to hold no end of the head, and it is moved on over the bytes searched now: the
// caller that appends what arrives searches every byte once.
ParseResult ParseRequestHead(const QByteArray& bytes, qsizetype* scanned = nullptr);

// %XX decoded; with `plusIsBlank` a "+" becomes a blank (query strings). Nothing when a "%" is
// not followed by two hex digits.
std::optional<QByteArray> PercentDecode(const QByteArray& text, bool plusIsBlank);

// The query's fields in order, names and values decoded; nothing when one does not decode.
std::optional<QList<QPair<QByteArray, QByteArray>>> QueryFields(const QByteArray& query);

// A decimal number without sign in 0..max; nothing otherwise.
std::optional<int> DecimalNumber(const QByteArray& text, int max);

// "&", "<", ">", '"' and "'" as character references.
QByteArray HtmlEscape(const QByteArray& text);

}  // namespace web
