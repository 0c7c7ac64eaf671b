/*
 * Downloads one file over HTTPS into memory with libcurl and computes SHA-256 sums with Qt.
 * HttpsGet refuses any other scheme first, then uses a fresh handle per call. While the transfer
 * runs, libcurl calls Write to append data and Progress to report or stop, and both reach the
 * caller's objects through one Transfer. The final libcurl code is reduced to a TFetchResult.
 */
#include "app/HttpsFetch.h"

#include <curl/curl.h>

#include <QCryptographicHash>
#include <QByteArray>
#include <cctype>
#include <mutex>

namespace {

// libcurl needs its global setup before the first handle; call_once makes simultaneous first
// callers wait for it.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Borrows the caller's objects and lives on HttpsGet's stack, which spans the whole transfer.
struct Transfer {
  std::vector<uint8_t>* body;
  const TFetchOptions* options;
  bool aborted = false;
};

// Any count other than the full one would make libcurl stop with a write error.
size_t Write(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  t->body->insert(t->body->end(), data, data + size * count);
  return size * count;
}

int Progress(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  // Without a callback nothing can abort. A non-zero return makes libcurl end the transfer.
  if (t->options->Progress && !t->options->Progress((int64_t)received, (int64_t)total)) {
    t->aborted = true;
    return 1;
  }
  return 0;
}

bool StartsWithHttps(const std::string& url) {
  if (url.size() < 8) return false;
  std::string scheme;
  // The cast matters: tolower is undefined for negative char values.
  for (size_t i = 0; i < 8; ++i) scheme += (char)std::tolower((unsigned char)url[i]);
  return scheme == "https://";
}

}  // namespace

TFetchResult HttpsGet(const std::string& url, std::vector<uint8_t>& body, std::string& error,
                      const TFetchOptions& options) {
  body.clear();
  error.clear();
  if (!StartsWithHttps(url)) {
    error = "not an https address: " + url;
    return TFetchResult::NotHttps;
  }
  GlobalInit();
  CURL* curl = curl_easy_init();
  if (!curl) {
    error = "libcurl could not start";
    return TFetchResult::Failed;
  }
  Transfer t{&body, &options};
  char message[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.CaFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, options.CaFile.c_str());
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, options.ConnectTimeoutMs);
  // A stalled server ends the transfer instead of holding the dialog for ever.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // Less than one byte per second for 30 seconds ends the transfer; a slow but moving one has no
  // time limit.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 30L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // Turns a status of 400 or above into an error; otherwise the server's error page would count as
  // the file.
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Write);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  // Progress reports are off by default, and Progress would not be called.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
  CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  // Must be read before the cleanup frees the handle.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  if (rc == CURLE_OK) return TFetchResult::Ok;
  // The buffer stays empty when libcurl has no detail to give.
  error = message[0] ? message : curl_easy_strerror(rc);
  switch (rc) {
    case CURLE_ABORTED_BY_CALLBACK: return t.aborted ? TFetchResult::Aborted : TFetchResult::Failed;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR: return TFetchResult::Truncated;
    case CURLE_HTTP_RETURNED_ERROR:
      return status == 404 ? TFetchResult::NotFound : TFetchResult::Failed;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_UNSUPPORTED_PROTOCOL: return TFetchResult::NoConnection;
    default: return TFetchResult::Failed;
  }
}

std::string Sha256Hex(const std::vector<uint8_t>& data) {
  // fromRawData does not copy, so data must stay unchanged during the call. The 32 hash bytes give
  // 64 digits.
  QByteArray hash = QCryptographicHash::hash(
      QByteArray::fromRawData(reinterpret_cast<const char*>(data.data()), (qsizetype)data.size()),
      QCryptographicHash::Sha256);
  return hash.toHex().toStdString();
}
