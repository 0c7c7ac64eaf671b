/*
 * Turns raw bytes from a browser into a checked request, and holds the small text conversions used
 * on URLs and pages. ParseRequestHead finds the end of the head first and only then splits and
 * checks its lines; WebServer calls it again as bytes arrive until the result is no longer
 * NeedMore. QueryFields builds on PercentDecode. Nothing here keeps state between calls except the
 * caller's `scanned`.
 */
#include "webserver/HttpRequest.h"

#include <QList>

#include <algorithm>
#include <cctype>

namespace web {
namespace {

bool IsTokenChar(char c) {
  if (c >= '0' && c <= '9') return true;
  // Setting bit 0x20 folds upper case onto lower: 'A' (0x41) becomes 0x61. The neighbours '@' and
  // '[' become 0x60 and 0x7B, just outside the range.
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return QByteArray("!#$%&'*+-.^_`|~").contains(c);
}

bool IsToken(const QByteArray& s) {
  if (s.isEmpty()) return false;
  for (char c : s)
    if (!IsTokenChar(c)) return false;
  return true;
}

// Visible ASCII only: no blank, no control character, nothing above 0x7E.
bool IsVisible(const QByteArray& s) {
  for (char c : s) {
    auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7F) return false;
  }
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Starts from a fresh result, so a half-filled request never leaves with an error.
ParseResult Bad(int status) {
  ParseResult r;
  r.state = ParseResult::Bad;
  r.status = status;
  return r;
}

}  // namespace

ParseResult ParseRequestHead(const QByteArray& bytes, qsizetype* scanned) {
  // Empty lines before the request line are skipped, but they count into the head's limit: a
  // peer sending nothing else fills no more than one head.
  qsizetype start = 0;
  while (start < bytes.size() && (bytes[start] == '\r' || bytes[start] == '\n')) ++start;
  qsizetype end = -1, endLength = 0;
  // The end "\n\n" or "\n\r\n" may have begun in the last two bytes searched before.
  qsizetype from = std::max(start, scanned ? *scanned - 2 : 0);
  for (qsizetype i = from; i < bytes.size(); ++i) {
    if (bytes[i] != '\n') continue;
    if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      end = i, endLength = 2;
      break;
    }
    // `end` is the LF closing the last line. "GET / HTTP/1.0\r\n\r\n" gives end 15 and endLength
    // 3, a head of 18 bytes.
    if (i + 2 < bytes.size() && bytes[i + 1] == '\r' && bytes[i + 2] == '\n') {
      end = i, endLength = 3;
      break;
    }
  }
  if (end < 0) {
    if (scanned) *scanned = bytes.size();
    // Exactly the limit may still be waiting for more; WebServer reads up to one byte past it,
    // which is what triggers the error.
    if (bytes.size() <= kMaxRequestHead) return {};
    if (start == bytes.size()) return Bad(400);  // nothing but empty lines
    // Without any LF the request line alone overflowed (414); otherwise the headers did (431).
    return Bad(bytes.indexOf('\n', start) < 0 ? 414 : 431);
  }
  if (end + endLength > kMaxRequestHead) return Bad(431);

  QList<QByteArray> lines = bytes.mid(start, end - start).split('\n');
  for (QByteArray& l : lines)
    if (l.endsWith('\r')) l.chop(1);

  QList<QByteArray> parts = lines[0].split(' ');
  // Each single blank splits, so a doubled blank yields a fourth, empty part and is refused.
  if (parts.size() != 3) return Bad(400);
  ParseResult r;
  HttpRequest& q = r.request;
  q.method = parts[0];
  QByteArray target = parts[1];
  q.version = parts[2];
  // The empty test must precede target[0]. Absolute URLs and "*" are refused too.
  if (!IsToken(q.method) || target.isEmpty() || target[0] != '/' || !IsVisible(target))
    return Bad(400);
  // The size test guards the indexes 5 to 7 used after it.
  if (!q.version.startsWith("HTTP/") || q.version.size() != 8 || q.version[6] != '.' ||
      !std::isdigit(static_cast<unsigned char>(q.version[5])) ||
      !std::isdigit(static_cast<unsigned char>(q.version[7])))
    return Bad(400);
  if (q.version[5] != '1') return Bad(505);
  qsizetype mark = target.indexOf('?');
  q.path = mark < 0 ? target : target.left(mark);
  q.query = mark < 0 ? QByteArray() : target.mid(mark + 1);
  // A fragment is never sent; one in the target is cut off.
  if (qsizetype hash = q.query.indexOf('#'); hash >= 0) q.query.truncate(hash);
  if (qsizetype hash = q.path.indexOf('#'); hash >= 0) q.path.truncate(hash);

  int hosts = 0;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray& l = lines[i];
    if (l.isEmpty() || l[0] == ' ' || l[0] == '\t') return Bad(400);  // folded header lines
    qsizetype colon = l.indexOf(':');
    // Refuses a missing colon, an empty name, and a blank before the colon.
    if (colon <= 0 || !IsToken(l.left(colon))) return Bad(400);
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and be refused
    // as control characters.
    for (char c : l)
      if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) return Bad(400);
    if (l.left(colon).compare("host", Qt::CaseInsensitive) == 0) ++hosts;
    q.headers.append({l.left(colon), l.mid(colon + 1).trimmed()});
  }
  if (q.version == "HTTP/1.1" && hosts != 1) return Bad(400);
  if (q.version != "HTTP/1.1" && hosts > 1) return Bad(400);
  // Counted from the start of `bytes`, skipped empty lines included, so the caller can remove
  // exactly this many to reach the body.
  q.headLength = end + endLength;
  r.state = ParseResult::Complete;
  return r;
}

// The first match wins; where duplicates matter, ask HeaderCount as well.
std::optional<QByteArray> HttpRequest::Header(const char* name) const {
  for (const auto& [k, v] : headers)
    if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
  return std::nullopt;
}

int HttpRequest::HeaderCount(const char* name) const {
  int n = 0;
  for (const auto& h : headers)
    if (h.first.compare(name, Qt::CaseInsensitive) == 0) ++n;
  return n;
}

std::optional<QByteArray> PercentDecode(const QByteArray& text, bool plusIsBlank) {
  QByteArray out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // Both digits must exist: "%4" has size 2, and 0 + 2 >= 2 fails it.
      if (i + 2 >= text.size()) return std::nullopt;
      int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      // Decoded output is not looked at again: "%2541" becomes "%41", not "A". "%00" yields a NUL
      // byte, which callers must expect.
      out.append(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else if (c == '+' && plusIsBlank) {
      out.append(' ');
    } else {
      out.append(c);
    }
  }
  return out;
}

std::optional<QList<QPair<QByteArray, QByteArray>>> QueryFields(const QByteArray& query) {
  QList<QPair<QByteArray, QByteArray>> fields;
  if (query.isEmpty()) return fields;
  // Splitting comes before decoding, so an encoded "%26" or "%3D" stays inside its name or value.
  for (const QByteArray& part : query.split('&')) {
    if (part.isEmpty()) continue;
    qsizetype eq = part.indexOf('=');
    // Only the first "=" separates: "a=b=c" has the value "b=c", and "a" alone an empty one.
    // Repeated names are all kept.
    auto name = PercentDecode(eq < 0 ? part : part.left(eq), true);
    auto value = PercentDecode(eq < 0 ? QByteArray() : part.mid(eq + 1), true);
    if (!name || !value) return std::nullopt;
    fields.append({*name, *value});
  }
  return fields;
}

std::optional<int> DecimalNumber(const QByteArray& text, int max) {
  // Ten digits reach at most 9999999999, which fits long long, so the sum cannot overflow before
  // the test against `max`. Leading zeros count towards the ten.
  if (text.isEmpty() || text.size() > 10) return std::nullopt;
  long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v > max) return std::nullopt;
  return static_cast<int>(v);
}

// One pass over the input, so the "&" of an added reference is not escaped again.
QByteArray HtmlEscape(const QByteArray& text) {
  QByteArray out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out.append("&amp;"); break;
      case '<': out.append("&lt;"); break;
      case '>': out.append("&gt;"); break;
      case '"': out.append("&quot;"); break;
      case '\'': out.append("&#39;"); break;
      default: out.append(c);
    }
  }
  return out;
}

}  // namespace web
