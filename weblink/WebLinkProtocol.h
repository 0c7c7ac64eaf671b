#pragma once
// The line protocol between the program and the web-server program (`quandrel-webserver`).
//
// Header only, standard C++ only: the web-server program includes it without linking any of the
// program's libraries. Both sides use the same constants and the same line splitter.
//
// ---- Roles and connection --------------------------------------------------------------------
// The web server listens on kWebLinkHost:kWebLinkPort (loopback only) and takes one program
// connection at a time. The program connects as the client, then only answers what the server
// asks; it never sends anything unasked. The exchange is strictly one request at a time: the
// server sends the next request only after the previous one is complete (for "FPL=" after its
// acknowledgement), so it serialises its browsers' requests on the link. When the connection drops, the program connects again
// on its ten-second timer while publishing is on (and the server is started from the program's
// `WebServerPath` setting when nothing listens there, detached, with no arguments but
// "--link-port" when the program uses another port than kWebLinkPort). Starting the link while
// it is up keeps the connection: a browser's request in progress is not cut off.
//
// ---- Opening ---------------------------------------------------------------------------------
// Anyone on this computer can connect to a loopback port, so both ends first prove that they
// hold the key the server wrote when it began to listen: 64 hex digits in KeyFilePath(port)
// (WebLinkKey.h), a file only the user can read. The server speaks first on every connection:
// "Key?" and its challenge (64 hex digits, new for each connection). The program answers two
// lines: Proof(key, "program", the server's challenge) and a challenge of its own. The server
// answers one line: Proof(key, "server", the program's challenge). Only then is the connection
// the program's link and do the requests below begin. A wrong proof, or none within
// kWebLinkOpenTimeoutMs, ends the connection on either side: a connection that has not proved
// itself never takes the link from the program, and the program takes no base folder (it
// writes there) and answers no request from a server that has not proved itself. Once proved,
// a newer connection of the program replaces an older one (a link the program has given up).
//
// ---- Lines -----------------------------------------------------------------------------------
// A line ends with LF; a CR right before the LF is not part of the line. The program writes
// CR LF; the server may write LF or CR LF. A line longer than kWebLinkMaxLine bytes is split
// after kWebLinkMaxLine bytes (the rest is the next line). Texts are the program's 8-bit text
// (Windows-1252): the HTML lines, captions and form values; the server serves pages with
// "charset=windows-1252" so that browsers send form values back in the same bytes. The one
// exception is the base folder of "Name?", a path of this machine in UTF-8.
// Answer lines never contain CR or LF (they are removed from every text the program sends).
//
// "Reading a required line" means reading lines until a non-empty one arrives.
//
// ---- Requests (server -> program), recognised in this order ------------------------------------
//  "ShutDown!"   nothing follows, nothing is answered. The program stops its link (closes the
//                connection) and connects again only when publishing is started anew or its
//                ten-second timer finds the link down.
//  "Action!"     the server sends two more lines: the query (the browser's query text as it
//                came, still URL-encoded, without "?"; may be empty) and the action code in
//                decimal (a required line). Nothing is answered. The program splits the query at
//                "&", URL-decodes each part ("+" is a blank, %XX a byte) and hands it to the
//                elements: the part "MainModul.X" (text from "MainModul" on, before "=") names
//                the element with the web name "MainModul.X".
//                  /Details?ClientNo=C&FPLNo=P&Control=NAME&Action=A  -> query as it is, code A
//                  /Submit?FIELD=VALUE&...                             -> query as it is, code 12
//                (form fields are named "Client" C ".FPL" P "." NAME). After an action or a
//                submission the next whole-panel page head asks the browser to refresh after 5 s.
//  "Name?"       the server sends its base folder (one line, an absolute path, with or without a
//                trailing "/"). The program answers two lines: its front panel's caption and its
//                current client number in decimal. The server then sends the new client number
//                (a required line, decimal, 0..2147483647); the program uses it in every link it
//                writes from then on. The program then writes its icon as
//                BASE/TempFiles/<client number>.JPG and, with the panel's help option, copies the
//                help file to BASE/TempFiles/<its file name> (an existing copy is kept). The
//                program creates BASE/TempFiles when it is missing.
//                The server sends "Name?" once after each connection, before its first page
//                request, and again whenever it wants another client number in the links.
//  ""            an empty line is ignored.
//  "FPL=" P      P = panel (tab) number in decimal, from the 5th character (at most 20 digits).
//                The server sends one more line: the web name of one element ("MainModul.SW1",
//                the Control value of a /Details link) or an empty line for the whole panel.
//                The program answers the number of HTML lines N in decimal, then the N lines.
//                Then the server must send one acknowledgement line (required, content unused:
//                send kWebLinkPageAck) before its next request.
//                  whole panel: the page head (<head>... <body ...>), the panel's page header
//                               (title, tab links "/Front?ClientNo=C&FPLNo=P") and its elements;
//                  one element: the page header and that element's detail page, no page head.
//                N = 0 (no lines follow) means the panel or the element does not exist or is
//                not published: the server answers the browser with 404.
// Any other line is ignored.
//
// A request whose further lines do not come (the connection closes, or nothing arrives within
// kWebLinkReadTimeoutMs) or whose number does not convert ends the program's side of the link:
// it closes the connection and connects again on its timer. A time-out while waiting for a
// request is nothing: the program goes on waiting.
//
// ---- Files in BASE/TempFiles (written by the program, served by the server) ---------------------
// Element snapshots "<snapshot name>.JPG" (the web name with ":" made a blank; may hold blanks and
// other characters), the icon "<client number>.JPG", the copied help file. The pages link them as
// "\TempFiles\<name>.jpg" or "/TempFiles/<name>.jpg": the server takes "\" as "/", percent-decodes
// the path and finds the file in TempFiles case-insensitively (the program writes ".JPG", the
// pages say ".jpg"). Snapshots are rewritten while pages are built; serve them with "no-cache".
//
// ---- HTTP paths the pages link (served by the server) -----------------------------------------
//  /Front?ClientNo=C&FPLNo=P      the whole panel P ("FPL=P", empty name)
//  /Details?...&Control=NAME&Action=A   "Action!" with the query and code A; for code 1 then the
//                                       detail page of NAME on panel FPLNo ("FPL=P", NAME), for
//                                       any other code a redirect to the whole panel (a refresh
//                                       of that page does not apply the action again)
//  /Submit?...                    "Action!" with the query and code 12, then a redirect to the
//                                 whole panel its fields name
//  /                              a new client number, redirected to its panel 0
//  /TempFiles/<file>              a file of BASE/TempFiles
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace weblink {

inline constexpr const char* kWebLinkHost = "127.0.0.1";
inline constexpr uint16_t kWebLinkPort = 31234;
inline constexpr int kWebLinkReadTimeoutMs = 8000;
inline constexpr int kWebLinkOpenTimeoutMs = 5000;
inline constexpr size_t kWebLinkMaxLine = 100000;

inline constexpr std::string_view kRequestKey = "Key?";
inline constexpr std::string_view kRequestShutDown = "ShutDown!";
inline constexpr std::string_view kRequestAction = "Action!";
inline constexpr std::string_view kRequestName = "Name?";
inline constexpr std::string_view kRequestPage = "FPL=";
inline constexpr std::string_view kWebLinkPageAck = "OK";
// The action code of form submissions; 1 refreshes an element's snapshot.
inline constexpr int kActionSubmit = 12;
inline constexpr int kActionRefresh = 1;

enum class TWebRequest { None, ShutDown, Action, Name, Page, Other };

// Which request a line is, in the order the program tests them.
inline TWebRequest ClassifyRequest(std::string_view line) {
  if (line == kRequestShutDown) return TWebRequest::ShutDown;
  if (line == kRequestAction) return TWebRequest::Action;
  if (line == kRequestName) return TWebRequest::Name;
  if (line.empty()) return TWebRequest::None;
  if (line.substr(0, kRequestPage.size()) == kRequestPage) return TWebRequest::Page;
  return TWebRequest::Other;
}

// A decimal number as the protocol sends it (optional sign, digits only, fits an int).
inline std::optional<int> ParseDecimal(std::string_view s) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  if (i == s.size()) return std::nullopt;
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
    if (v > 2147483648LL) return std::nullopt;
  }
  if (negative) v = -v;
  if (v > 2147483647LL) return std::nullopt;
  return static_cast<int>(v);
}

// The panel number of a "FPL=" request: the text from the 5th character, at most 20 characters.
inline std::optional<int> PagePanelNumber(std::string_view line) {
  if (line.size() < kRequestPage.size()) return std::nullopt;
  return ParseDecimal(line.substr(kRequestPage.size(), 20));
}

// A line as written on the wire: CR and LF taken out of the text, CR LF appended.
inline std::string WireLine(std::string_view text) {
  std::string s;
  s.reserve(text.size() + 2);
  for (char c : text)
    if (c != '\r' && c != '\n') s += c;
  s += "\r\n";
  return s;
}

// Splits received bytes into lines: LF ends a line, a CR before it is dropped, a line longer than
// kWebLinkMaxLine is cut there. Bytes of an unfinished line wait for the next Feed.
class TLineSplitter {
public:
  void Feed(std::string_view bytes) {
    for (char c : bytes) {
      if (c == '\n') {
        if (!partial_.empty() && partial_.back() == '\r') partial_.pop_back();
        lines_.push_back(std::move(partial_));
        partial_.clear();
        continue;
      }
      partial_ += c;
      if (partial_.size() == kWebLinkMaxLine) {
        lines_.push_back(std::move(partial_));
        partial_.clear();
      }
    }
  }
  bool HasLine() const { return next_ < lines_.size(); }
  // The next complete line; call only when HasLine().
  std::string TakeLine() {
    std::string s = std::move(lines_[next_++]);
    if (next_ == lines_.size()) {
      lines_.clear();
      next_ = 0;
    }
    return s;
  }
  void Clear() {
    lines_.clear();
    partial_.clear();
    next_ = 0;
  }

private:
  std::vector<std::string> lines_;
  size_t next_ = 0;
  std::string partial_;
};

// URL-decoding of one query part: "+" is a blank, "%XX" the byte XX; a "%" without two hex digits
// stays as it is.
inline std::string UrlDecode(std::string_view s) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace weblink
