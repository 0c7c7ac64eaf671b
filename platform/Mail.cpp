/*
 * Composes a MIME message in memory and sends it through libcurl's SMTP client. Send checks the
 * account and recipients, builds the whole text, then lets libcurl pull it piece by piece through
 * ReadBody while Progress reports a cancel request. Header values taken from the message are
 * forced onto one line, and body text gets uniform line ends, before either is joined to the
 * output. Mailer hands out the installed sender or, when none is installed, the curl one.
 */
#include "platform/Mail.h"

#include <curl/curl.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>

namespace mail {

namespace {

// Packs three bytes into 24 bits and cuts them into four 6-bit indexes; missing bytes count as
// zero and their places become '='. A single "M" (0x4D) gives indexes 19 and 16, so "TQ==".
std::string Base64(const std::string& in, bool wrap) {
  static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t col = 0;
  for (size_t i = 0; i < in.size(); i += 3) {
    uint32_t v = (uint8_t)in[i] << 16;
    if (i + 1 < in.size()) v |= (uint8_t)in[i + 1] << 8;
    if (i + 2 < in.size()) v |= (uint8_t)in[i + 2];
    out.push_back(k[(v >> 18) & 63]);
    out.push_back(k[(v >> 12) & 63]);
    out.push_back(i + 1 < in.size() ? k[(v >> 6) & 63] : '=');
    out.push_back(i + 2 < in.size() ? k[v & 63] : '=');
    col += 4;
    // 19 groups of four fill the 76 characters MIME allows on an encoded line.
    if (wrap && col >= 76) {
      out += "\r\n";
      col = 0;
    }
  }
  // Ends a partly filled last line; after a full one `col` is 0, so no blank line is added.
  if (wrap && col) out += "\r\n";
  return out;
}

// Control characters fail as well, so a text holding a tab goes out encoded. An empty string
// passes.
bool Ascii(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80 || c < 0x20) return false;
  return true;
}

// A header text: as it is when plain ASCII, else as one encoded word.
std::string HeaderText(const std::string& s) {
  return Ascii(s) ? s : "=?UTF-8?B?" + Base64(s, false) + "?=";
}

// CR and LF would start a header of their own.
std::string OneLine(std::string s) {
  for (char& c : s)
    if (c == '\r' || c == '\n') c = ' ';
  return s;
}

// Every CR, LF and CR LF of `s` as CR LF (the data's dot-stuffing sees only those).
std::string WithCrLf(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\r' || c == '\n') {
      out += "\r\n";
      // A CR LF pair is one line end, so its LF is skipped; LF CR stays two.
      if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string BaseName(const std::string& path) {
  size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string QuotedName(const std::string& name) {
  std::string q;
  for (char c : OneLine(name)) {
    if (c == '"' || c == '\\') q.push_back('\\');
    q.push_back(c);
  }
  // The non-ASCII branch starts again from the unescaped name, since backslashes added for quoting
  // would become part of the encoded text.
  return Ascii(q) ? "\"" + q + "\"" : HeaderText(OneLine(name));
}

}  // namespace

std::string ComposeMessage(const TMailMessage& m, const std::string& boundary) {
  std::string out;
  out += "From: " + (m.FromName.empty() ? "" : QuotedName(m.FromName) + " ") + "<" +
         OneLine(m.FromAddress) + ">\r\n";
  std::string to;
  for (const auto& r : m.To) to += (to.empty() ? "" : ", ") + OneLine(r);
  out += "To: " + to + "\r\n";
  out += "Subject: " + HeaderText(OneLine(m.Subject)) + "\r\n";
  char date[64];
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  // UTC, to match the fixed +0000 in the format below.
  gmtime_r(&now, &tm);
  std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", &tm);
  out += std::string("Date: ") + date + "\r\n";
  out += "MIME-Version: 1.0\r\n";
  std::string text;
  // Each entry is closed with CR LF, so a boundary line that follows the text starts on a line of
  // its own.
  for (const auto& line : m.Body) text += WithCrLf(line) + "\r\n";
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& path : m.Attachments) {
    std::ifstream f(path, std::ios::binary);
    // An unreadable attachment is left out without an error; if none can be read, the message goes
    // out as plain text.
    if (!f) continue;
    files.emplace_back(BaseName(path), std::string(std::istreambuf_iterator<char>(f), {}));
  }
  const std::string plain =
      "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n";
  // The extra CR LF is the blank line that ends the headers.
  if (files.empty()) return out + plain + "\r\n" + text;
  out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
  out += "--" + boundary + "\r\n" + plain + "\r\n" + text;
  for (const auto& [name, data] : files) {
    out += "--" + boundary + "\r\n";
    out += "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n";
    out += "Content-Disposition: attachment; filename=" + QuotedName(name) + "\r\n\r\n";
    // Wrapped output ends in CR LF, which puts the next boundary at the start of a line. An empty
    // file adds nothing, and the blank line above does that job.
    out += Base64(data, true);
  }
  // The trailing "--" marks the end of the last part.
  out += "--" + boundary + "--\r\n";
  return out;
}

namespace {
// Read position in a body it does not own; the string must outlive the transfer.
struct TUpload {
  const std::string* Data;
  size_t Pos = 0;
};

// A nonzero result makes libcurl abort the transfer, which Send then reports as a failure.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* cancel = static_cast<const std::atomic<bool>*>(user);
  return cancel && cancel->load() ? 1 : 0;
}

// Hands out the next piece, at most the buffer's size. With 100 bytes and room for 64 the calls
// return 64, 36 and then 0, which libcurl takes as the end of the upload.
size_t ReadBody(char* buffer, size_t size, size_t count, void* user) {
  auto* u = static_cast<TUpload*>(user);
  size_t n = std::min(size * count, u->Data->size() - u->Pos);
  std::memcpy(buffer, u->Data->data() + u->Pos, n);
  u->Pos += n;
  return n;
}
}  // namespace

bool TCurlMailer::Send(const TSmtpAccount& account, const TMailMessage& message,
                       std::string& error) {
  if (account.Host.empty()) {
    error = "no SMTP server";
    return false;
  }
  if (message.To.empty()) {
    error = "no recipient";
    return false;
  }
  static std::once_flag once;
  // Global setup must precede the first handle and run once, even when two threads send at the
  // same time.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* curl = curl_easy_init();
  if (!curl) {
    error = "no SMTP client";
    return false;
  }
  std::mt19937_64 rng(std::random_device{}());
  // Base64 data cannot contain '_', so just the text could clash with the boundary, and a fresh
  // random number per send makes that improbable.
  const std::string boundary = "=_qd_" + std::to_string(rng());
  const std::string body = ComposeMessage(message, boundary);
  TUpload upload{&body};
  const std::string url = "smtp://" + account.Host + ":" + std::to_string(account.Port);
  const std::string from = "<" + OneLine(message.FromAddress) + ">";
  curl_slist* rcpt = nullptr;
  // libcurl copies each string into the list, so the temporaries may go; the list itself must stay
  // until the transfer is over.
  for (const auto& r : message.To) rcpt = curl_slist_append(rcpt, ("<" + OneLine(r) + ">").c_str());
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp");
  // TLS when the server offers STARTTLS; a plain session otherwise.
  curl_easy_setopt(curl, CURLOPT_USE_SSL, (long)CURLUSESSL_TRY);
  if (!account.Login.empty()) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, account.Login.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, account.Password.c_str());
    curl_easy_setopt(curl, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
  }
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, &ReadBody);
  curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, account.TimeoutMs);
  // This option counts whole seconds, so the value is rounded up: 1500 ms becomes 2 s, not 1.
  curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, (account.TimeoutMs + 999) / 1000);
  // Limit for the whole transfer: 120 s with the default of 30000 ms.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, account.TimeoutMs * 4);
  curl_easy_setopt(curl, CURLOPT_VERBOSE, 0L);
  if (account.Cancel) {
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(account.Cancel));
    // libcurl calls the progress function only when this is switched off.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  }
  CURLcode rc = curl_easy_perform(curl);
  // On success `error` keeps whatever the caller had in it.
  if (rc != CURLE_OK) error = curl_easy_strerror(rc);
  curl_slist_free_all(rcpt);
  curl_easy_cleanup(curl);
  return rc == CURLE_OK;
}

namespace {
TCurlMailer curlMailer;
TMailer* currentMailer = nullptr;
}  // namespace

TMailer& Mailer() { return currentMailer ? *currentMailer : curlMailer; }

TMailer* SetMailer(TMailer* m) {
  // The caller keeps ownership of `m`, which must live as long as it is installed; the returned
  // pointer lets it restore the former state.
  TMailer* old = currentMailer;
  currentMailer = m;
  return old;
}

}  // namespace mail
