// What the web server takes as a request, and how it reads the parts of an address.
#include "webserver/HttpRequest.h"

#include <gtest/gtest.h>

namespace {

using web::ParseResult;

// One row of the table below. The fields after the state count only for the state they belong to:
// a NeedMore row checks the state alone, and its zero and empty strings are fillers.
struct HeadCase {
  const char* name;
  QByteArray bytes;
  ParseResult::State state;
  int status;        // when Bad
  const char* path;  // when Complete
  const char* query;
};

TEST(HttpRequestHead, Table) {
  const HeadCase cases[] = {
      {"plain GET", "GET /Front?ClientNo=1&FPLNo=0 HTTP/1.1\r\nHost: x\r\n\r\n",
       ParseResult::Complete, 0, "/Front", "ClientNo=1&FPLNo=0"},
      {"bare line feeds", "GET / HTTP/1.1\nHost: x\n\n", ParseResult::Complete, 0, "/", ""},
      {"empty lines before it", "\r\n\r\nGET /a HTTP/1.0\r\n\r\n", ParseResult::Complete, 0, "/a",
       ""},
      {"HTTP/1.0 needs no host", "HEAD /x HTTP/1.0\r\n\r\n", ParseResult::Complete, 0, "/x", ""},
      {"fragment cut off", "GET /a?b=1#top HTTP/1.1\r\nHost: x\r\n\r\n", ParseResult::Complete, 0,
       "/a", "b=1"},
      {"head not ended yet", "GET / HTTP/1.1\r\nHost: x\r\n", ParseResult::NeedMore, 0, "", ""},
      {"nothing yet", "", ParseResult::NeedMore, 0, "", ""},
      {"HTTP/1.1 without host", "GET / HTTP/1.1\r\n\r\n", ParseResult::Bad, 400, "", ""},
      {"two hosts", "GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", ParseResult::Bad, 400, "", ""},
      {"two words", "GET /\r\n\r\n", ParseResult::Bad, 400, "", ""},
      {"target not a path", "GET http://x/ HTTP/1.1\r\nHost: x\r\n\r\n", ParseResult::Bad, 400, "",
       ""},
      {"blank in the target", "GET /a b HTTP/1.1\r\nHost: x\r\n\r\n", ParseResult::Bad, 400, "",
       ""},
      {"control byte in the target", "GET /a\x01 HTTP/1.1\r\nHost: x\r\n\r\n", ParseResult::Bad,
       400, "", ""},
      {"no version", "GET / FTP/1.1\r\n\r\n", ParseResult::Bad, 400, "", ""},
      {"HTTP/2", "GET / HTTP/2.0\r\nHost: x\r\n\r\n", ParseResult::Bad, 505, "", ""},
      {"method not a token", "G(T / HTTP/1.1\r\nHost: x\r\n\r\n", ParseResult::Bad, 400, "", ""},
      {"header without colon", "GET / HTTP/1.1\r\nHost: x\r\nJunk\r\n\r\n", ParseResult::Bad, 400,
       "", ""},
      {"folded header", "GET / HTTP/1.1\r\nHost: x\r\nA: b\r\n c\r\n\r\n", ParseResult::Bad, 400,
       "", ""},
      {"blank before colon", "GET / HTTP/1.1\r\nHost : x\r\n\r\n", ParseResult::Bad, 400, "", ""},
      {"too long, no line end", "GET /" + QByteArray(web::kMaxRequestHead + 10, 'a'),
       ParseResult::Bad, 414, "", ""},
      {"too long head",
       "GET / HTTP/1.1\r\nHost: x\r\nA: " + QByteArray(web::kMaxRequestHead + 10, 'a'),
       ParseResult::Bad, 431, "", ""},
      // A peer that sends only line ends fills one head's worth, no more.
      {"only empty lines", QByteArray("\r\n").repeated(web::kMaxRequestHead / 2 + 1),
       ParseResult::Bad, 400, "", ""},
      {"empty lines count into the limit",
       QByteArray("\r\n").repeated(web::kMaxRequestHead / 2 - 4) +
           "GET / HTTP/1.1\r\nHost: x\r\n\r\n",
       ParseResult::Bad, 431, "", ""},
  };
  for (const HeadCase& c : cases) {
    SCOPED_TRACE(c.name);
    ParseResult r = web::ParseRequestHead(c.bytes);
    // A wrong state ends the whole table, not just this row, because the fields checked next would
    // mean nothing; the trace names the row.
    ASSERT_EQ(r.state, c.state);
    if (c.state == ParseResult::Bad) {
      EXPECT_EQ(r.status, c.status);
    }
    if (c.state == ParseResult::Complete) {
      EXPECT_EQ(r.request.path, c.path);
      EXPECT_EQ(r.request.query, c.query);
    }
  }
}

// The head is 27 bytes, its closing empty line included, and the input 31: headLength is the
// offset at which a body starts.
TEST(HttpRequestHead, LengthCoversTheHeadOnly) {
  QByteArray head = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
  ParseResult r = web::ParseRequestHead(head + "BODY");
  ASSERT_EQ(r.state, ParseResult::Complete);
  EXPECT_EQ(r.request.headLength, head.size());
  EXPECT_EQ(r.request.method, "GET");
}

// Names match in any case and blanks around a value are dropped. Of repeated headers Header gives
// the first, while HeaderCount finds both "X" and "x", which lets a caller refuse duplicates.
TEST(HttpRequestHead, HeadersKeptInOrder) {
  ParseResult r = web::ParseRequestHead(
      "POST /Submit HTTP/1.1\r\nHost: 127.0.0.1:80\r\norigin:  http://a \r\nX: 1\r\nx: 2\r\n\r\n");
  ASSERT_EQ(r.state, ParseResult::Complete);
  EXPECT_EQ(r.request.Header("Host"), QByteArray("127.0.0.1:80"));
  EXPECT_EQ(r.request.Header("Origin"), QByteArray("http://a"));
  EXPECT_EQ(r.request.Header("X"), QByteArray("1"));
  EXPECT_EQ(r.request.HeaderCount("x"), 2);
  EXPECT_FALSE(r.request.Header("Content-Length"));
}

// Bytes that arrive a few at a time give what the whole gives, every byte searched once.
TEST(HttpRequestHead, SearchedOnceAsBytesArrive) {
  // The heads end in CRLF, in bare line feeds and in a mix of both. The third has nothing after
  // it, so it must be complete with its very last byte.
  const QByteArray heads[] = {"\r\n\r\nGET /a?b HTTP/1.1\r\nHost: x\r\n\r\nrest",
                              "GET /a HTTP/1.0\n\nrest", "GET /a HTTP/1.1\r\nHost: x\n\r\n"};
  for (const QByteArray& whole : heads) {
    // Small steps split the closing line ends between calls: by 2, the line feeds at offsets 15
    // and 16 of the second head arrive in separate pieces.
    for (qsizetype step : {1, 2, 3, 7}) {
      SCOPED_TRACE((whole + " by " + QByteArray::number(step)).toStdString());
      QByteArray got;
      // Carried from call to call, so it belongs to this one growing buffer and starts at 0 with
      // each new one.
      qsizetype scanned = 0;
      // The loop runs only if a fresh result says NeedMore.
      ParseResult r;
      for (qsizetype i = 0; i < whole.size() && r.state == ParseResult::NeedMore; i += step) {
        got += whole.mid(i, step);
        r = web::ParseRequestHead(got, &scanned);
        // A count beyond the bytes received would make the next call skip bytes not yet seen.
        EXPECT_LE(scanned, got.size());
      }
      ParseResult once = web::ParseRequestHead(whole);
      ASSERT_EQ(r.state, ParseResult::Complete);
      EXPECT_EQ(r.request.headLength, once.request.headLength);
      EXPECT_EQ(r.request.query, once.request.query);
    }
  }
}

// The flag decides only whether a plus is a blank. Escapes become raw bytes, a line feed among
// them, and one cut short or not hexadecimal fails the whole text.
TEST(HttpRequestParts, PercentDecoding) {
  EXPECT_EQ(web::PercentDecode("a%20b+c", true), QByteArray("a b c"));
  EXPECT_EQ(web::PercentDecode("a%20b+c", false), QByteArray("a b+c"));
  EXPECT_EQ(web::PercentDecode("%e4%C4", false), QByteArray("\xe4\xc4"));
  EXPECT_EQ(web::PercentDecode("%0A", false), QByteArray("\n"));
  for (const char* bad : {"%", "%4", "%G1", "a%2"})
    EXPECT_FALSE(web::PercentDecode(bad, true)) << bad;
}

// Each part is decoded once, after the split: "4%2B2" keeps its plus while "a+b" gets a blank. The
// empty piece between the two ampersands gives no field, a name without "=" gets an empty value,
// and one bad escape fails the whole list.
TEST(HttpRequestParts, QueryFieldsInOrder) {
  auto f = web::QueryFields("Client3.FPL0.MainModul.NE1=4%2B2&&x&y=a+b");
  ASSERT_TRUE(f);
  ASSERT_EQ(f->size(), 3);
  EXPECT_EQ((*f)[0].first, "Client3.FPL0.MainModul.NE1");
  EXPECT_EQ((*f)[0].second, "4+2");
  EXPECT_EQ((*f)[1].first, "x");
  EXPECT_EQ((*f)[1].second, "");
  EXPECT_EQ((*f)[2].second, "a b");
  EXPECT_FALSE(web::QueryFields("a=%zz"));
}

// The maximum itself is allowed. 4294967296 is 2 to the power 32 and would wrap to 0 in 32 bits,
// so the range has to hold before any narrowing.
TEST(HttpRequestParts, DecimalNumbers) {
  EXPECT_EQ(web::DecimalNumber("0", 10), 0);
  EXPECT_EQ(web::DecimalNumber("255", 255), 255);
  EXPECT_EQ(web::DecimalNumber("2147483647", 2147483647), 2147483647);
  for (const char* bad : {"", "256", "-1", "+1", "1a", " 1", "99999999999", "4294967296"})
    EXPECT_FALSE(web::DecimalNumber(bad, 255)) << bad;
}

// Ampersands that the escaping itself writes are not escaped again, and both kinds of quotes are
// replaced, so the result also fits inside a quoted attribute.
TEST(HttpRequestParts, HtmlEscape) {
  EXPECT_EQ(web::HtmlEscape("<a href=\"x\">Tom & 'Jerry'</a>"),
            "&lt;a href=&quot;x&quot;&gt;Tom &amp; &#39;Jerry&#39;&lt;/a&gt;");
}

}  // namespace
