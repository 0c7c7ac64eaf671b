#pragma once
// Fetching files over HTTPS only (libcurl): the server's certificate is always verified and
// redirects stay on HTTPS. A plain "http:" or "ftp:" address is refused before anything is sent.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TFetchOptions {
  // A CA bundle to trust instead of the system's (a self-hosted server); empty: the system's.
  std::string CaFile;
  long ConnectTimeoutMs = 15000;
  // Called while data arrives (bytes so far, bytes expected or 0); false aborts the transfer.
  std::function<bool(int64_t received, int64_t total)> Progress;
};

enum class TFetchResult { Ok, NotHttps, NoConnection, NotFound, Truncated, Aborted, Failed };

// GET `url` into `body`. `error` holds libcurl's or the server's reason when not Ok.
TFetchResult HttpsGet(const std::string& url, std::vector<uint8_t>& body, std::string& error,
                      const TFetchOptions& options = {});

// The lower-case hexadecimal SHA-256 of `data`.
std::string Sha256Hex(const std::vector<uint8_t>& data);
